// Writing and strictly reading the replay text: one header line per field,
// then one event a line; every number range-checked, the order of steps and
// turns checked, the ending last.
#include "replay/ReplayFile.hpp"

#include <array>
#include <charconv>
#include <cstdio>

namespace replay {
namespace {

// In the order of gt::Key.
constexpr std::array<std::string_view, static_cast<int>(gt::Key::Count)> kKeyNames = {
    "back", "1", "2", "3", "4",     "5",     "6",    "7",     "8",  "9",    "b",   "i",       "h",        "m",
    "n",    "r", "f", "p", "space", "enter", "left", "right", "up", "down", "tab", "backtab", "backspace"};
// The array takes its size from Key::Count, so a key added to gt::Key without a name here leaves
// an empty view at the end. The check turns that into a build error. Otherwise Write would print a
// key line whose last word is empty, and Read would refuse it or take it for the wrong key.
constexpr bool EveryKeyNamed() {
    for (std::string_view n : kKeyNames)
        if (n.empty()) return false;
    return true;
}
static_assert(EveryKeyNamed(), "a key without a name in replays");

// Must follow the order of Event::Kind: KindName indexes the array by the enum's value and
// KindNamed casts the position back. Changing a word makes replays already written with it
// unreadable.
constexpr std::array<std::string_view, 10> kKindNames = {"press",  "move",   "release", "key", "focus-lost",
                                                         "answer", "arrive", "turn",    "end", "left"};

std::string_view KindName(Event::Kind k) {
    return kKindNames[static_cast<std::size_t>(k)];
}

std::optional<Event::Kind> KindNamed(std::string_view s) {
    for (std::size_t i = 0; i < kKindNames.size(); ++i)
        if (kKindNames[i] == s) return static_cast<Event::Kind>(i);
    return std::nullopt;
}

std::optional<gt::Key> KeyNamed(std::string_view s) {
    for (std::size_t i = 0; i < kKeyNames.size(); ++i)
        if (kKeyNames[i] == s) return static_cast<gt::Key>(i);
    return std::nullopt;
}

// The words of one line, split at single spaces; the text holds no tabs and no
// doubled or trailing spaces, so a file has one spelling.
struct Words {
    // The longest line the format knows has four words, so the spare slots let a slightly long
    // line reach the word count checks in Read and get the message for its own field or event.
    std::array<std::string_view, 6> w{};
    std::size_t n = 0;
    bool tooMany = false;
};

// Splits without copying: the words are views into the line, which has to outlive them. A doubled
// or trailing space yields an empty word, so "5  press" becomes "5", "" and "press" and fails
// later as an unknown event. An empty line still counts as one empty word, which is why Read tests
// for it separately.
Words Split(std::string_view line) {
    Words out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t sp = line.find(' ', start);
        const std::string_view word = line.substr(start, sp == std::string_view::npos ? sp : sp - start);
        // Tested before the word is stored: six words fill the array, and a seventh sets tooMany
        // instead of being written past its end.
        if (out.n == out.w.size()) {
            out.tooMany = true;
            return out;
        }
        out.w[out.n++] = word;
        if (sp == std::string_view::npos) return out;
        start = sp + 1;
    }
}

// The limit of 20 characters fits the longest 64-bit values, 18446744073709551615 and
// -9223372036854775808. Of the spellings of zero, "0" passes while "00" and "-0" do not.
template <typename T> bool Number(std::string_view s, T& v) {
    if (s.empty() || s.size() > 20) return false;
    // One spelling per value: no sign on positives, no leading zeros.
    if (s[0] == '+' || (s.size() > 1 && s[0] == '0') || (s.size() > 1 && s[0] == '-' && s[1] == '0'))
        return false;
    // The whole word has to be used up, so "12x" fails, and a number too large for T is an error
    // rather than being wrapped. For an unsigned T, from_chars refuses a minus sign as well.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size();
}

// Accepts exactly what AppendHex prints. The loop is needed because from_chars would also take
// upper-case digits, which would give one hash two spellings.
bool Hex64(std::string_view s, std::uint64_t& v) {
    if (s.size() != 16) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    return ec == std::errc() && end == s.data() + s.size();
}

// The range test is written as a negation so that "nan", which from_chars can parse, fails it too:
// every comparison with NaN is false.
bool Seconds(std::string_view s, float& v) {
    if (s.empty() || s.size() > 16) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !(v > 0.0f && v <= 3600.0f)) return false;
    // The shortest spelling only, the one Write gives.
    char buf[32];
    // Prints the parsed value again and compares the texts: "60.0" reads as 60, prints as "60",
    // and is refused.
    const auto [out, ec2] = std::to_chars(buf, buf + sizeof buf, v);
    return ec2 == std::errc() && std::string_view(buf, static_cast<std::size_t>(out - buf)) == s;
}

// Uses to_chars because it ignores the locale and gives floats their shortest text that reads back
// to the same value; Seconds relies on that same spelling. The buffer has room for any 64-bit
// integer and any shortest float.
template <typename T> void Append(std::string& out, T v) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<std::size_t>(end - buf));
}

// Pads with zeros to the fixed width Hex64 demands, so 255 becomes 00000000000000ff. The 17th byte
// holds the terminator of snprintf and is not appended.
void AppendHex(std::string& out, std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    out.append(buf, 16);
}

bool Fail(std::string* error, std::size_t line, std::string_view what) {
    if (error) *error = "line " + std::to_string(line) + ": " + std::string(what);
    return false;
}

} // namespace

std::string_view ModeName(Mode m) {
    return m == Mode::Endless ? "endless" : "blitz";
}

// These characters exclude spaces and line ends, so a valid name stays a single word in the file.
bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > 32) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

// Looks a name up and adds it if it is new, so events store a small index and a repeated name gets
// the same one. A name already in the table is found even when the table is full. Indices stay
// valid as long as names is only appended to, and MaxNames must not exceed 256 for them to fit the
// return type.
std::optional<std::uint8_t> Replay::NameIndex(std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<std::uint8_t>(i);
    if (names.size() >= MaxNames || !ValidName(name)) return std::nullopt;
    names.emplace_back(name);
    return static_cast<std::uint8_t>(names.size() - 1);
}

// Looks at the last event alone, relying on an ending being the final one. The pointer goes into
// events and is invalid once that vector grows.
const Event* Replay::Ending() const {
    if (events.empty()) return nullptr;
    const Event& e = events.back();
    return e.kind == Event::Kind::End || e.kind == Event::Kind::Left ? &e : nullptr;
}

int Replay::Turns() const {
    int n = 0;
    for (const Event& e : events)
        n += e.kind == Event::Kind::Turn;
    return n;
}

// The header lines must keep the order of the Field enum in Read, which accepts them in no other.
std::string Write(const Replay& r) {
    std::string out;
    out.reserve(128 + r.events.size() * 20);
    out += "gemtide-replay ";
    Append(out, FormatVersion);
    out += "\nrules ";
    Append(out, r.rules);
    out += "\nmode ";
    out += ModeName(r.mode);
    out += "\nseed ";
    Append(out, r.seed);
    out += "\nset blitz-seconds ";
    Append(out, r.settings.blitzSeconds);
    out += "\nscreen ";
    Append(out, r.screenWidth);
    out += ' ';
    Append(out, r.screenHeight);
    out += '\n';
    for (const Event& e : r.events) {
        Append(out, e.step);
        out += ' ';
        out += KindName(e.kind);
        switch (e.kind) {
        case Event::Kind::Press:
        case Event::Kind::Move:
        case Event::Kind::Release:
            out += ' ';
            Append(out, e.x);
            out += ' ';
            Append(out, e.y);
            break;
        case Event::Kind::Key:
            out += ' ';
            out += kKeyNames[static_cast<std::size_t>(e.key)];
            break;
        case Event::Kind::Answer:
        case Event::Kind::Arrive:
            out += ' ';
            // The fallback passes ValidName, so an index outside the table still gives a line of
            // the right shape.
            out += e.name < r.names.size() ? r.names[e.name] : std::string("unnamed");
            out += ' ';
            Append(out, e.value);
            break;
        case Event::Kind::Turn:
            out += ' ';
            Append(out, e.value);
            out += ' ';
            AppendHex(out, e.hash);
            break;
        case Event::Kind::End:
        case Event::Kind::Left:
            out += ' ';
            Append(out, e.value);
            break;
        case Event::Kind::FocusLost:
            break;
        }
        out += '\n';
    }
    return out;
}

// A single pass that stops at the first error and reports its line. On success `error` is left
// untouched.
std::optional<Replay> Read(std::string_view text, std::string* error) {
    if (text.size() > MaxFileBytes) {
        Fail(error, 0, "larger than " + std::to_string(MaxFileBytes >> 20) + " MB");
        return std::nullopt;
    }
    Replay r;
    // Header fields in their order; a field seen is ticked off.
    enum Field { Format, Rules, ModeField, Seed, BlitzSeconds, Screen, Body };
    int next = Format;
    std::uint64_t lastStep = 0;
    std::int64_t turns = 0;
    bool ended = false;
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        ++lineNo;
        // Insisting on the final line end exposes a file cut inside its last line: "120 end 5000"
        // cut to "120 end 50" would otherwise pass as a score of 50.
        const std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            Fail(error, lineNo, "the last line has no line end");
            return std::nullopt;
        }
        const std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        const Words ws = Split(line);
        const auto& w = ws.w;
        if (ws.tooMany || line.empty()) {
            Fail(error, lineNo, ws.tooMany ? "too many words" : "empty line");
            return std::nullopt;
        }
        if (ended) {
            Fail(error, lineNo, "text after the game's end");
            return std::nullopt;
        }
        // The comma drops the false from Fail, so a case can report and return an empty result in
        // one statement.
        const auto bad = [&](std::string_view what) { return Fail(error, lineNo, what), std::nullopt; };

        if (next < Body) {
            switch (next) {
            case Format: {
                int version = 0;
                if (ws.n != 2 || w[0] != "gemtide-replay" || !Number(w[1], version))
                    return bad("not a replay");
                // Kept apart from the test above so that a replay of another format is named as
                // such, before any of its later lines is judged by this format's rules.
                if (version != FormatVersion)
                    return bad("replay format " + std::string(w[1]) + " (this game reads format " +
                               std::to_string(FormatVersion) + ")");
                break;
            }
            // Any number from 1 up is accepted; it is not compared with RulesVersion here.
            case Rules:
                if (ws.n != 2 || w[0] != "rules" || !Number(w[1], r.rules) || r.rules < 1)
                    return bad("expected 'rules <n>'");
                break;
            case ModeField:
                if (ws.n != 2 || w[0] != "mode" || (w[1] != "blitz" && w[1] != "endless"))
                    return bad("expected 'mode blitz|endless'");
                r.mode = w[1] == "blitz" ? Mode::Blitz : Mode::Endless;
                break;
            case Seed:
                if (ws.n != 2 || w[0] != "seed" || !Number(w[1], r.seed)) return bad("expected 'seed <n>'");
                break;
            case BlitzSeconds:
                if (ws.n != 3 || w[0] != "set" || w[1] != "blitz-seconds" ||
                    !Seconds(w[2], r.settings.blitzSeconds))
                    return bad("expected 'set blitz-seconds <seconds>' (0 to 3600)");
                break;
            case Screen:
                if (ws.n != 3 || w[0] != "screen" || !Number(w[1], r.screenWidth) ||
                    !Number(w[2], r.screenHeight) || r.screenWidth < 1 || r.screenHeight < 1 ||
                    r.screenWidth > 16384 || r.screenHeight > 16384)
                    return bad("expected 'screen <width> <height>' (1 to 16384 pixels)");
                break;
            default:
                break;
            }
            ++next;
            continue;
        }

        Event e;
        if (ws.n < 2 || !Number(w[0], e.step) || e.step > MaxStep) return bad("expected '<step> <event>'");
        // Equal steps are allowed because one step can hold several events, such as the press and
        // release of a tap.
        if (e.step < lastStep) return bad("steps go back");
        lastStep = e.step;
        const auto kind = KindNamed(w[1]);
        if (!kind) return bad("unknown event '" + std::string(w[1].substr(0, 32)) + "'");
        e.kind = *kind;
        // Cannot wrap, since fewer than two words were refused above. The cases test this count
        // before they use the words after the kind.
        const std::size_t args = ws.n - 2;
        switch (e.kind) {
        case Event::Kind::Press:
        case Event::Kind::Move:
        case Event::Kind::Release:
            if (args != 2 || !Number(w[2], e.x) || !Number(w[3], e.y) || e.x < -MaxCoordinate ||
                e.x > MaxCoordinate || e.y < -MaxCoordinate || e.y > MaxCoordinate)
                return bad("expected '<step> " + std::string(w[1]) + " <x> <y>'");
            break;
        case Event::Kind::Key: {
            const auto key = args == 1 ? KeyNamed(w[2]) : std::nullopt;
            if (!key) return bad("expected '<step> key <name>'");
            e.key = *key;
            break;
        }
        case Event::Kind::FocusLost:
            if (args != 0) return bad("expected '<step> " + std::string(w[1]) + "'");
            break;
        case Event::Kind::Answer:
        case Event::Kind::Arrive: {
            // Reading into 32 bits makes a larger number an error.
            std::int32_t v = 0;
            if (args != 2 || !ValidName(w[2]) || !Number(w[3], v))
                return bad("expected '<step> " + std::string(w[1]) + " <name> <value>'");
            // The name has already passed ValidName, so an empty result can only mean that the
            // table is full.
            const auto index = r.NameIndex(w[2]);
            if (!index) return bad("more than " + std::to_string(MaxNames) + " names");
            e.name = *index;
            e.value = v;
            break;
        }
        case Event::Kind::Turn:
            if (args != 2 || !Number(w[2], e.value) || !Hex64(w[3], e.hash))
                return bad("expected '<step> turn <n> <16 hex digits>'");
            // Turns count from 1 without gaps: after turn 3 only turn 4 is accepted, so a lost or
            // repeated turn line is caught here.
            if (e.value != turns + 1) return bad("turn " + std::to_string(turns + 1) + " expected");
            turns = e.value;
            break;
        case Event::Kind::End:
        case Event::Kind::Left: {
            std::int32_t score = 0;
            if (args != 1 || !Number(w[2], score) || score < 0)
                return bad("expected '<step> " + std::string(w[1]) + " <score>'");
            e.value = score;
            ended = true;
            break;
        }
        }
        r.events.push_back(e);
    }
    if (next < Body) {
        Fail(error, lineNo, "the header is cut short");
        return std::nullopt;
    }
    // Catches a file cut exactly between two lines, which the line end test cannot notice.
    if (!ended) {
        Fail(error, lineNo, "no end: the file is cut short");
        return std::nullopt;
    }
    return r;
}

} // namespace replay
