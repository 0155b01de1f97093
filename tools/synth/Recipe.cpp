// Gemtide sound synthesiser: reads the recipe text format into Songs.
// The format is line based; a line whose first word is not a keyword continues the statement
// above it, so long note lists can wrap. The grammar is described in assets/sound/recipes/README.md.
#include "Recipe.hpp"

#include "Dsp.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace synth {
namespace {

// ---------------------------------------------------------------- expressions

class ExprParser {
public:
    // A recursive descent evaluator that computes while it reads and builds no tree. Each
    // precedence level is a method calling the next tighter one: Sum, Product, Power, Unary,
    // Primary, and back to Sum inside parentheses and arguments. They share the position _i, which
    // only moves forward, so one object evaluates its text once.
    ExprParser(const std::string& text, const std::map<std::string, double>& vars) : _s(text), _vars(vars) {}

    double Parse() {
        double v = Sum();
        Skip();
        // Sum stops quietly at the first character it cannot use, so leftovers are caught here: "2
        // 3" fails instead of giving 2.
        if (_i != _s.size()) Fail("unexpected '" + _s.substr(_i) + "'");
        return v;
    }

private:
    [[noreturn]] void Fail(const std::string& why) const {
        throw RecipeError("expression \"" + _s + "\": " + why);
    }
    void Skip() {
        while (_i < _s.size() && std::isspace(static_cast<unsigned char>(_s[_i])))
            ++_i;
    }
    // Skips blanks first, then consumes c only if it is next; on false just the blanks are gone,
    // so callers can try one operator after another.
    bool Eat(char c) {
        Skip();
        if (_i < _s.size() && _s[_i] == c) {
            ++_i;
            return true;
        }
        return false;
    }
    // Looping instead of recursing makes the operators group to the left: 10-3-2 is (10-3)-2 = 5.
    double Sum() {
        double v = Product();
        for (;;) {
            if (Eat('+'))
                v += Product();
            else if (Eat('-'))
                v -= Product();
            else
                return v;
        }
    }
    double Product() {
        double v = Power();
        for (;;) {
            if (Eat('*'))
                v *= Power();
            else if (Eat('/'))
                v /= Power();
            else if (Eat('%'))
                v = std::fmod(v, Power());
            else
                return v;
        }
    }
    double Power() {
        double v = Unary();
        // Recursion on the right side groups to the right: 2^3^2 is 2^9 = 512. The left side is a
        // Unary, so a leading minus binds tighter than the power and -2^2 gives 4.
        if (Eat('^')) v = std::pow(v, Power());
        return v;
    }
    double Unary() {
        if (Eat('-')) return -Unary();
        if (Eat('+')) return Unary();
        return Primary();
    }
    double Primary() {
        Skip();
        if (Eat('(')) {
            double v = Sum();
            if (!Eat(')')) Fail("missing ')'");
            return v;
        }
        // A number is recognised by its first character and stod then takes the longest match, so
        // "2e3" is read as 2000. The sign has already been handled by Unary.
        if (_i < _s.size() && (std::isdigit(static_cast<unsigned char>(_s[_i])) || _s[_i] == '.')) {
            size_t used = 0;
            double v = std::stod(_s.substr(_i), &used);
            _i += used;
            return v;
        }
        std::string id;
        while (_i < _s.size() && (std::isalnum(static_cast<unsigned char>(_s[_i])) || _s[_i] == '_'))
            id += _s[_i++];
        if (id.empty()) Fail("expected a value");
        // A name followed by '(' is a function call, even with blanks between; any other name is
        // looked up as a variable. The two can therefore share a name without clashing.
        if (Eat('(')) {
            std::vector<double> args;
            // An empty argument list is accepted here; Call decides whether the function allows
            // it.
            if (!Eat(')')) {
                do
                    args.push_back(Sum());
                while (Eat(','));
                if (!Eat(')')) Fail("missing ')' after arguments of " + id);
            }
            return Call(id, args);
        }
        auto it = _vars.find(id);
        if (it == _vars.end()) Fail("unknown variable " + id);
        return it->second;
    }
    double Call(const std::string& f, const std::vector<double>& a) {
        auto need = [&](size_t n) {
            if (a.size() != n) Fail(f + " takes " + std::to_string(n) + " arguments");
        };
        // With no arguments this test fails and the call drops through to the unknown function
        // error, so min_element never sees an empty range.
        if (f == "min" && !a.empty()) return *std::min_element(a.begin(), a.end());
        if (f == "max" && !a.empty()) return *std::max_element(a.begin(), a.end());
        if (f == "pick") { // pick(i, v1, v2, ...): 1-based, clamped
            if (a.size() < 2) Fail("pick needs an index and values");
            long i = std::lround(a[0]);
            // Index 0 of the list is the selector itself, so the values sit at 1 to size-1:
            // pick(2, 5, 7, 9) returns 7, and pick(8, 5, 7, 9) is clamped to the last value, 9.
            i = std::clamp<long>(i, 1, static_cast<long>(a.size()) - 1);
            return a[static_cast<size_t>(i)];
        }
        if (f == "lerp") {
            need(3);
            // The third argument is not clamped: lerp(10, 20, 0.25) is 12.5, and 1.5 would run
            // past the end to 25.
            return a[0] + (a[1] - a[0]) * a[2];
        }
        if (f == "pow") {
            need(2);
            return std::pow(a[0], a[1]);
        }
        if (f == "floor") {
            need(1);
            return std::floor(a[0]);
        }
        if (f == "round") {
            need(1);
            return std::round(a[0]);
        }
        if (f == "abs") {
            need(1);
            return std::fabs(a[0]);
        }
        if (f == "db") { // decibels to a linear factor
            need(1);
            return std::pow(10.0, a[0] / 20.0);
        }
        Fail("unknown function " + f);
    }

    // Both members are references, so the text and the variables must outlive the parser.
    // Substitute and EvalExpr use it as a temporary within one expression, which keeps even a
    // substr argument alive long enough.
    const std::string& _s;
    const std::map<std::string, double>& _vars;
    size_t _i = 0;
};

// Whole values are written without a decimal part, so {n} in a name gives "3" and integer-looking
// fields stay integers. Other values keep ten significant digits, which hides rounding noise:
// 0.1+0.2 comes out as 0.3. The size limit keeps llround within its range.
std::string FormatNumber(double v) {
    if (std::fabs(v - std::round(v)) < 1e-9 && std::fabs(v) < 1e12) return std::to_string(std::llround(v));
    std::ostringstream o;
    o.precision(10);
    o << v;
    return o.str();
}

// ---------------------------------------------------------------- source lines

struct SourceLine {
    std::string text;
    std::string where; // "file:line" for messages
};

// These words decide where a statement starts. A new statement needs an entry here as well as a
// branch in SongBuilder::Run; without the entry its line would be glued to the statement above it.
const std::set<std::string> kKeywords = {"each",      "set",      "include", "tempo", "length", "loop",
                                         "normalize", "loudness", "fadeout", "inst",  "layer",  "fx",
                                         "bus",       "play",     "seq",     "arp",   "drums"};

// '#' opens a comment only at the start of a word, so sharps such as C#5 survive.
std::string StripComment(const std::string& line) {
    size_t hash = std::string::npos;
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
            hash = i;
            break;
        }
    std::string s = hash == std::string::npos ? line : line.substr(0, hash);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    return s;
}

// Leading blanks are skipped, so indented keywords count too; a blank line yields an empty string.
std::string FirstWord(const std::string& s) {
    std::istringstream in(s);
    std::string w;
    in >> w;
    return w;
}

// Flattens a file and its includes into one list, each include replaced in place by the lines of
// the file it names. Every line keeps the name and number of the file it came from, so messages
// point at the real source.
void ReadLines(const std::filesystem::path& file, const std::filesystem::path& root,
               std::vector<SourceLine>& out, int depth) {
    // Also ends an include cycle, which would otherwise recurse without limit.
    if (depth > 8) throw RecipeError(file.string() + ": includes nest too deep");
    std::ifstream in(file);
    if (!in) throw RecipeError("cannot open " + file.string());
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        // Files with Windows line ends would otherwise leave a carriage return on each line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string s = StripComment(line);
        if (FirstWord(s) == "include") {
            std::istringstream words(s);
            std::string kw, path;
            words >> kw >> path;
            // Paths are taken from root, not from the including file's folder. Includes are
            // resolved before any {expression} is evaluated, so a path cannot contain variables.
            ReadLines(root / path, root, out, depth + 1);
            continue;
        }
        out.push_back({s, file.filename().string() + ":" + std::to_string(n)});
    }
}

// Replaces each {expression} by its value as text and copies the rest. It runs before the text is
// split into words, so an expression may contain spaces and still end up as part of one word.
std::string Substitute(const std::string& s, const std::map<std::string, double>& vars) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '{') {
            out += s[i++];
            continue;
        }
        // The nearest '}' closes the expression; braces do not nest.
        auto close = s.find('}', i);
        if (close == std::string::npos) throw RecipeError("unclosed '{'");
        out += FormatNumber(ExprParser(s.substr(i + 1, close - i - 1), vars).Parse());
        i = close + 1;
    }
    return out;
}

// ---------------------------------------------------------------- statements

struct Statement {
    std::string keyword;
    std::vector<std::string> args;         // bare words before ':'
    std::map<std::string, std::string> kv; // key=value words before ':'
    std::vector<std::string> pattern;      // words after ':'
    std::string raw;                       // the whole statement, for "set NAME = expression"
    std::string where;
};

// Splits on whitespace, so a key=value word cannot contain blanks. A repeated key keeps its last
// value.
Statement Tokenise(const std::string& text, const std::string& where) {
    Statement st;
    st.where = where;
    st.raw = text;
    std::istringstream in(text);
    std::string w;
    in >> st.keyword;
    bool inPattern = false;
    while (in >> w) {
        if (inPattern) {
            st.pattern.push_back(w);
        } else if (w == ":") {
            inPattern = true;
        } else if (auto eq = w.find('='); eq != std::string::npos && eq > 0) {
            st.kv[w.substr(0, eq)] = w.substr(eq + 1);
        } else {
            st.args.push_back(w);
        }
    }
    return st;
}

// The entire string must be consumed. The invalid_argument thrown for leftovers is caught just
// below, together with the exceptions of stod, so callers see one RecipeError that names the
// field.
double ParseNumber(const std::string& s, const std::string& what) {
    try {
        size_t used = 0;
        double v = std::stod(s, &used);
        if (used != s.size()) throw std::invalid_argument(s);
        return v;
    } catch (const std::exception&) {
        throw RecipeError("bad number '" + s + "' for " + what);
    }
}

// Note names: C4 is MIDI 60 (middle C), A4 = 440 Hz; "m64" gives a MIDI number directly.
bool ParseNote(const std::string& s, double& midi) {
    if (s.size() >= 2 && s[0] == 'm' && std::isdigit(static_cast<unsigned char>(s[1]))) {
        midi = std::stod(s.substr(1));
        return true;
    }
    // Semitones above C, indexed by letter from A, which is why the list starts at 9.
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    if (s.empty() || s[0] < 'A' || s[0] > 'G') return false;
    int semis = base[s[0] - 'A'];
    // Accidentals may be repeated: each '#' adds a semitone and each 'b' takes one away.
    size_t i = 1;
    while (i < s.size() && (s[i] == '#' || s[i] == 'b'))
        semis += s[i++] == '#' ? 1 : -1;
    // The octave is mandatory; "C" alone is not a note.
    if (i >= s.size()) return false;
    // A minus is allowed only as the octave's first character, so C-1 is valid and comes out as
    // MIDI 0.
    for (size_t j = i; j < s.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(s[j])) && !(j == i && s[j] == '-')) return false;
    int octave = std::stoi(s.substr(i));
    // Bb3 gives (3 + 1) * 12 + 11 - 1 = 58, and F#4 gives 60 + 5 + 1 = 66.
    midi = (octave + 1) * 12 + semis;
    return true;
}

// Equal temperament around A4: twelve steps double the frequency, so MIDI 57 is 220 Hz. Fractions
// are meaningful and carry pitch jitter and notes given by frequency.
double MidiToFreq(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

// A chord symbol such as C, F#m7, Bbmaj7, Gsus4, Am/E: pitch classes (C = 0) and an optional bass.
struct Chord {
    // Root plus interval, not reduced to 0..11: F#m7 is stored as 6, 9, 13, 16. VoiceChord moves
    // the tones into their octave.
    std::vector<int> tones;
    // -1 stands for no slash bass.
    int bass = -1;
};

Chord ParseChord(const std::string& sym) {
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};
    // Reads a letter and its accidentals from the start of s and leaves i behind them. The same
    // reader serves the root and the slash bass.
    auto pitchClass = [&](const std::string& s, size_t& i) {
        if (s.empty() || s[0] < 'A' || s[0] > 'G') throw RecipeError("bad chord " + sym);
        int pc = base[s[0] - 'A'];
        i = 1;
        while (i < s.size() && (s[i] == '#' || s[i] == 'b'))
            pc += s[i++] == '#' ? 1 : -1;
        return pc;
    };
    size_t i = 0;
    int root = pitchClass(sym, i);
    std::string rest = sym.substr(i);
    Chord chord;
    // The bass is cut off first, since the quality must match a table entry exactly.
    if (auto slash = rest.find('/'); slash != std::string::npos) {
        size_t j = 0;
        std::string b = rest.substr(slash + 1);
        chord.bass = pitchClass(b, j);
        // The bass is a bare pitch, so Am/E7 is refused.
        if (j != b.size()) throw RecipeError("bad bass in chord " + sym);
        rest = rest.substr(0, slash);
    }
    static const std::map<std::string, std::vector<int>> qualities = {
        {"", {0, 4, 7}},           {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},
        {"m7", {0, 3, 7, 10}},     {"maj7", {0, 4, 7, 11}},  {"6", {0, 4, 7, 9}},
        {"m6", {0, 3, 7, 9}},      {"sus2", {0, 2, 7}},      {"sus4", {0, 5, 7}},
        {"dim", {0, 3, 6}},        {"aug", {0, 4, 8}},       {"add9", {0, 4, 7, 14}},
        {"madd9", {0, 3, 7, 14}},  {"9", {0, 4, 7, 10, 14}}, {"maj9", {0, 4, 7, 11, 14}},
        {"m9", {0, 3, 7, 10, 14}}, {"7sus4", {0, 5, 7, 10}}, {"5", {0, 7}}};
    // What remains after the root selects the intervals: "F#m7" leaves "m7", and a plain "C"
    // leaves the empty string, which is the major triad.
    auto q = qualities.find(rest);
    if (q == qualities.end()) throw RecipeError("unknown chord quality in " + sym);
    for (int iv : q->second)
        chord.tones.push_back(root + iv);
    return chord;
}

// Places chord tones within a fifth of `center` (a MIDI note) so that successive chords move
// smoothly. Struck together (`struck`, not arpeggiated), four-note chords open up and a slash
// bass goes under the voicing.
std::vector<double> VoiceChord(const Chord& chord, double center, bool struck) {
    std::vector<double> notes;
    for (int pc : chord.tones) {
        double n = pc;
        // The two loops bring each tone into the twelve semitones from center-6 up to but not
        // including center+6. With center 66 the window is 60 to 71, so C major becomes 60, 64, 67
        // and A minor becomes 60, 64, 69.
        while (n < center - 6)
            n += 12;
        while (n >= center + 6)
            n -= 12;
        notes.push_back(n);
    }
    // The next steps take the front as the lowest note and count voices from the back, so the
    // order matters.
    std::sort(notes.begin(), notes.end());
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    if (struck && notes.size() >= 4) {
        // drop-2: a close four-note chord piles seconds together; lowering the second voice
        // from the top by an octave opens it up the way a pianist would play it
        double second = notes[notes.size() - 2];
        // C7 around 66 is 60, 64, 67, 70; the 67 moves to 55, giving 55, 60, 64, 70. All notes lay
        // within one octave, so the lowered one is below the rest and inserting it at the front
        // keeps the list sorted.
        notes.erase(notes.end() - 2);
        notes.insert(notes.begin(), second - 12);
    }
    if (struck && chord.bass >= 0) {
        double b = chord.bass;
        // Puts the bass in the octave directly under the lowest voice. For Am/E the voicing starts
        // at 60 and pitch class 4 climbs to 52. This comes after the drop-2 step because that step
        // can change the lowest voice.
        while (b < notes.front() - 12)
            b += 12;
        while (b >= notes.front())
            b -= 12;
        notes.insert(notes.begin(), b);
    }
    return notes;
}

// Each byte is mixed in by xor and then a multiplication, so the order of the characters counts.
// The arithmetic is unsigned and simply wraps on overflow.
uint64_t HashName(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// Humanised timing jitter is seeded by the recipe's name, so every build agrees.
uint64_t JitterSeed(const std::string& name) {
    const uint64_t h = HashName(name);
    return h ? h : 0x9E3779B97F4A7C15ull;
}

class SongBuilder {
public:
    // The song's name must be set before construction, as it seeds the random generator. The song
    // is held by reference and filled in place, so it must outlive the builder. The master bus is
    // added first and therefore has index 0.
    SongBuilder(Song& song) : _song(song), _rng(JitterSeed(song.name)) {
        _song.buses.push_back({"master", 1.0, {}});
    }

    // Applies one complete statement to the song. Statements act in the order given and depend on
    // earlier ones: tempo affects only times read after it, a layer joins the latest instrument,
    // and notes need an instrument that already exists.
    void Run(const Statement& st) {
        const std::string& k = st.keyword;
        if (k == "each") return; // handled by the caller
        if (k == "set") {        // set NAME = expression (the expression may contain spaces)
            // Works on the raw text because tokenising would break "x = n * 2" into separate
            // words. The first '=' ends the name, and blanks around the name are removed.
            std::string body = st.raw.substr(st.raw.find("set") + 3);
            auto eq = body.find('=');
            if (eq == std::string::npos) throw RecipeError("set wants NAME = expression");
            std::string name = body.substr(0, eq);
            name.erase(
                std::remove_if(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c); }),
                name.end());
            if (name.empty()) throw RecipeError("set wants NAME = expression");
            // Setting an existing name overwrites it, and the right side is evaluated first, so
            // "set x = x + 1" counts up.
            vars[name] = EvalExpr(body.substr(eq + 1), vars);
            return;
        }
        if (k == "tempo") return void(_song.tempo = ParseNumber(Arg(st, 0), "tempo"));
        if (k == "length") return void(_song.length = Time(Arg(st, 0)));
        if (k == "loop") return void(_song.loop = true);
        if (k == "normalize") return void(_song.normalize = ParseNumber(Arg(st, 0), "normalize"));
        if (k == "loudness") return void(_song.loudness = ParseNumber(Arg(st, 0), "loudness"));
        if (k == "fadeout") return void(_song.fadeOut = Time(Arg(st, 0)));
        if (k == "inst") return Inst(st);
        if (k == "layer") return LayerStmt(st);
        if (k == "bus") return BusStmt(st);
        if (k == "fx") return Fx(st);
        // the keys each note statement understands; a typo fails the build instead of being ignored
        static const std::map<std::string, std::set<std::string>> noteKeys = {
            {"play", {"at", "note", "freq", "len", "vel", "bus", "times", "every", "transpose"}},
            {"seq",
             {"at", "step", "legato", "vel", "oct", "center", "transpose", "humanize", "vjitter", "pjitter",
              "swing", "bus", "times", "every"}},
            {"arp",
             {"at", "step", "span", "legato", "vel", "accent", "oct", "transpose", "humanize", "bus", "times",
              "every", "pattern"}},
            {"drums",
             {"at", "step", "vel", "len", "humanize", "vjitter", "swing", "note", "bus", "times", "every"}}};
        if (auto keys = noteKeys.find(k); keys != noteKeys.end()) {
            // These checks precede the dispatch, so a key that Play, Seq, Arp or Drums starts to
            // read must also be added to the table above, or recipes using it are rejected.
            for (auto& [key, value] : st.kv)
                if (!keys->second.count(key)) throw RecipeError(k + ": unknown key '" + key + "'");
            if (k == "play") return Play(st);
            if (k == "seq") return Seq(st);
            if (k == "arp") return Arp(st);
            return Drums(st);
        }
        throw RecipeError("unknown statement '" + k + "'");
    }

    std::map<std::string, double> vars;

private:
    static const std::string& Arg(const Statement& st, size_t i) {
        if (st.args.size() <= i) throw RecipeError(st.keyword + ": missing argument");
        return st.args[i];
    }

    // Times: plain seconds, or beats ("1.5b"), bars of four beats ("2bar") or 16th steps ("3st").
    double Time(const std::string& s) const {
        auto ends = [&](const std::string& suf) {
            // The word must be longer than the suffix, so a bare "b" is not taken as a time and
            // fails as a number instead.
            return s.size() > suf.size() && s.compare(s.size() - suf.size(), suf.size(), suf) == 0;
        };
        // Read on each call, so a tempo change does not rescale times already converted. At tempo
        // 120 a beat is 0.5 s: "1.5b" is 0.75 s, "2bar" is 4 s and "3st" is 0.375 s.
        double beat = 60.0 / _song.tempo;
        if (ends("bar")) return ParseNumber(s.substr(0, s.size() - 3), "time") * 4 * beat;
        if (ends("st")) return ParseNumber(s.substr(0, s.size() - 2), "time") * beat / 4;
        if (ends("b")) return ParseNumber(s.substr(0, s.size() - 1), "time") * beat;
        if (ends("s")) return ParseNumber(s.substr(0, s.size() - 1), "time");
        return ParseNumber(s, "time");
    }
    double Num(const Statement& st, const std::string& key, double def) const {
        auto it = st.kv.find(key);
        return it == st.kv.end() ? def : ParseNumber(it->second, key);
    }
    // The default is already in seconds and is returned as it is; only a written value goes
    // through the unit suffixes.
    double TimeKey(const Statement& st, const std::string& key, double def) const {
        auto it = st.kv.find(key);
        return it == st.kv.end() ? def : Time(it->second);
    }
    std::string Str(const Statement& st, const std::string& key, const std::string& def) const {
        auto it = st.kv.find(key);
        return it == st.kv.end() ? def : it->second;
    }
    // Recipes give gain in decibels, while the result and def are linear factors: gain=-6 returns
    // about 0.5.
    double Gain(const Statement& st, double def) const {
        auto it = st.kv.find("gain");
        return it == st.kv.end() ? def : std::pow(10.0, ParseNumber(it->second, "gain") / 20.0);
    }

    void Inst(const Statement& st) {
        const std::string& name = Arg(st, 0);
        // Notes refer to instruments by name, so a second definition would be ambiguous.
        for (auto& i : _song.instruments)
            if (i.name == name) throw RecipeError("instrument " + name + " defined twice");
        _song.instruments.push_back({name, {}});
        // Stored as an index because a pointer into the vector would dangle once it grows.
        _current = static_cast<int>(_song.instruments.size()) - 1;
    }

    void LayerStmt(const Statement& st) {
        // The index is -1 until the first inst statement.
        if (_current < 0) throw RecipeError("layer outside an instrument");
        static const std::set<std::string> known = {
            "wave", "duty",   "mul",    "semi",  "oct",   "cents",  "freq", "glide",  "gtime",  "gcurve",
            "vib",  "vrate",  "vdelay", "a",     "h",     "d",      "s",    "r",      "bursts", "bgap",
            "lp",   "hp",     "bp",     "hpf",   "q",     "fenv",   "fdec", "ktrack", "drive",  "gain",
            "at",   "voices", "spread", "ratio", "index", "index2", "idec", "bright", "max"};
        // Checked before any value is read. A key that is read below but not listed here would be
        // refused as a typo.
        for (auto& [key, value] : st.kv)
            if (!known.count(key)) throw RecipeError("layer: unknown key '" + key + "'");
        Layer L;
        static const std::map<std::string, Wave> waves = {
            {"sine", Wave::Sine},     {"tri", Wave::Triangle}, {"saw", Wave::Saw},
            {"square", Wave::Square}, {"noise", Wave::Noise},  {"pink", Wave::Pink},
            {"brown", Wave::Brown},   {"fm", Wave::Fm},        {"pluck", Wave::Pluck}};
        std::string w = Str(st, "wave", "sine");
        auto wi = waves.find(w);
        if (wi == waves.end()) throw RecipeError("unknown wave " + w);
        L.wave = wi->second;
        L.duty = Num(st, "duty", L.duty);
        L.mul = Num(st, "mul", L.mul);
        // Three units add up to one offset in semitones: oct=1 semi=-5 cents=50 gives 12 - 5 + 0.5
        // = 7.5.
        L.semi = Num(st, "oct", 0) * 12 + Num(st, "semi", 0) + Num(st, "cents", 0) / 100.0;
        L.freq = Num(st, "freq", 0);
        L.glide = Num(st, "glide", 0);
        L.glideTime = TimeKey(st, "gtime", L.glideTime);
        L.glideLinear = Str(st, "gcurve", "exp") == "lin";
        L.vib = Num(st, "vib", 0);
        L.vibRate = Num(st, "vrate", L.vibRate);
        L.vibDelay = TimeKey(st, "vdelay", 0);
        L.a = std::max(0.0, TimeKey(st, "a", L.a));
        L.h = TimeKey(st, "h", L.h);
        // Decay and release get a floor above zero, so neither can have zero length.
        L.d = std::max(1e-4, TimeKey(st, "d", L.d));
        L.s = Num(st, "s", L.s);
        L.r = std::max(1e-3, TimeKey(st, "r", L.r));
        // Fractions are cut off and anything below one becomes one.
        L.bursts = std::max(1, static_cast<int>(Num(st, "bursts", 1)));
        L.burstGap = TimeKey(st, "bgap", L.burstGap);
        // These three share a single filter slot. If a layer names several, the later test wins:
        // bp over hp over lp. The key hpf is stored separately and combines with any of them.
        if (st.kv.count("lp")) L.filter = FilterType::LowPass, L.cutoff = Num(st, "lp", 1000);
        if (st.kv.count("hp")) L.filter = FilterType::HighPass, L.cutoff = Num(st, "hp", 1000);
        if (st.kv.count("bp")) L.filter = FilterType::BandPass, L.cutoff = Num(st, "bp", 1000);
        L.hp = Num(st, "hpf", 0);
        L.q = Num(st, "q", L.q);
        L.fenv = Num(st, "fenv", 0);
        L.fdec = TimeKey(st, "fdec", L.fdec);
        L.ktrack = Num(st, "ktrack", 0);
        L.drive = Num(st, "drive", 0);
        L.gain = Gain(st, 1.0);
        L.at = TimeKey(st, "at", 0);
        L.voices = std::max(1, static_cast<int>(Num(st, "voices", 1)));
        L.spread = Num(st, "spread", 0);
        L.ratio = Num(st, "ratio", 1);
        L.index = Num(st, "index", 0);
        L.index2 = Num(st, "index2", 0);
        L.idec = TimeKey(st, "idec", L.idec);
        L.bright = Num(st, "bright", L.bright);
        L.maxLen = TimeKey(st, "max", L.maxLen);
        _song.instruments[static_cast<size_t>(_current)].layers.push_back(L);
    }

    // Finds a bus or creates it at unit gain, so fx, bus and note statements may come in any
    // order. A name not seen before makes a new bus and raises no error. Buses are only ever
    // appended, which keeps the indices stored in events valid.
    int BusIndex(const std::string& name) {
        for (size_t i = 0; i < _song.buses.size(); ++i)
            if (_song.buses[i].name == name) return static_cast<int>(i);
        _song.buses.push_back({name, 1.0, {}});
        return static_cast<int>(_song.buses.size()) - 1;
    }

    void BusStmt(const Statement& st) {
        int b = BusIndex(Arg(st, 0));
        _song.buses[static_cast<size_t>(b)].gain = Gain(st, 1.0);
    }

    void Fx(const Statement& st) {
        int b = BusIndex(Arg(st, 0));
        FxSetup fx;
        // Effects are appended in the order of their statements. Keys that are not written stay
        // out of fx.p, so it holds only what the recipe states.
        fx.type = Arg(st, 1);
        static const std::map<std::string, std::set<std::string>> keys = {
            {"reverb", {"room", "damp", "mix", "predelay", "lowcut", "highcut"}},
            {"delay", {"time", "fb", "mix", "lp"}},
            {"comp", {"thresh", "ratio", "attack", "release", "makeup"}},
            {"lp", {"f", "q"}},
            {"hp", {"f", "q"}},
            {"pump", {"period", "depth", "release", "offset"}},
            {"drive", {"amount"}},
            {"gain", {"db"}}};
        auto known = keys.find(fx.type);
        if (known == keys.end()) throw RecipeError("unknown effect " + fx.type);
        for (auto& [key, value] : st.kv)
            if (!known->second.count(key)) throw RecipeError(fx.type + ": unknown key '" + key + "'");
        for (auto& [key, value] : st.kv) {
            // times given in beats are turned into seconds here; the renderer sees seconds only
            bool isTime = key == "time" || key == "period" || key == "predelay" || key == "release" ||
                          key == "attack" || key == "offset";
            fx.p[key] = isTime ? Time(value) : ParseNumber(value, key);
        }
        _song.buses[static_cast<size_t>(b)].fx.push_back(fx);
    }

    int InstIndex(const std::string& name) const {
        for (size_t i = 0; i < _song.instruments.size(); ++i)
            if (_song.instruments[i].name == name) return static_cast<int>(i);
        throw RecipeError("unknown instrument " + name);
    }

    // The single point where notes enter the song. The jitter is in seconds and pitchJitter in
    // semitones, each reaching to both sides of the nominal value.
    void Emit(int inst, double t, double dur, double midi, double vel, int bus, double jitter,
              double pitchJitter = 0) {
        NoteEvent e;
        e.inst = inst;
        // Both random draws happen even when the jitter is zero, so turning one kind on does not
        // shift the numbers used by the other or by later notes. Notes pushed before the start are
        // held at zero.
        e.time = std::max(0.0, t + jitter * _rng.Signed());
        e.dur = std::max(0.005, dur);
        e.freq = MidiToFreq(midi + pitchJitter * _rng.Signed());
        e.vel = vel;
        e.bus = bus;
        _song.events.push_back(e);
    }

    void Play(const Statement& st) {
        int inst = InstIndex(Arg(st, 0));
        double midi = 60;
        if (st.kv.count("note") && !ParseNote(st.kv.at("note"), midi)) throw RecipeError("bad note");
        // Turns a frequency into a fractional MIDI number so that transpose works on it too: 880
        // Hz becomes 69 + 12 = 81, which Emit turns back into 880. It overrides note when both are
        // given.
        if (st.kv.count("freq")) midi = 69 + 12 * std::log2(Num(st, "freq", 440) / 440.0);
        int times = static_cast<int>(Num(st, "times", 1));
        double every = TimeKey(st, "every", 0);
        for (int k = 0; k < times; ++k)
            Emit(inst, TimeKey(st, "at", 0) + k * every, TimeKey(st, "len", 0.1),
                 midi + Num(st, "transpose", 0), Num(st, "vel", 1), BusIndex(Str(st, "bus", "main")), 0);
    }

    // seq INST at= step= legato= vel= oct= transpose= times= every= humanize= : tokens
    // token: NOTE | NOTE+NOTE | [Chord] | r, each optionally ":mult" and "@vel"; "_" holds the last note.
    void Seq(const Statement& st) {
        int inst = InstIndex(Arg(st, 0));
        double at = TimeKey(st, "at", 0), step = TimeKey(st, "step", Time("0.25b"));
        double legato = Num(st, "legato", 0.92), vel = Num(st, "vel", 0.8);
        // The middle of the window for chord voicing. Octave 4 gives 48 + 12 + 6 = 66, so chords
        // fall between C4 and B4. Named notes carry their own octave and ignore this.
        double center = Num(st, "oct", 4) * 12 + 12 + 6 + Num(st, "center", 0);
        // humanize is written in milliseconds and used in seconds: 10 means up to 0.01 s early or
        // late.
        double transpose = Num(st, "transpose", 0), jitter = Num(st, "humanize", 0) / 1000.0;
        double velJitter = Num(st, "vjitter", 0), pitchJitter = Num(st, "pjitter", 0);
        double swing = Num(st, "swing", 0);
        int bus = BusIndex(Str(st, "bus", "main"));
        int times = static_cast<int>(Num(st, "times", 1));

        struct Tok {
            std::vector<double> notes;
            // Start and length count steps, not seconds; the conversion waits until the notes are
            // emitted.
            double start, len, vel;
        };
        std::vector<Tok> toks;
        double t = 0;
        for (const std::string& raw : st.pattern) {
            std::string w = raw;
            double mult = 1, v = vel;
            if (auto atp = w.find('@'); atp != std::string::npos) {
                v = ParseNumber(w.substr(atp + 1), "velocity");
                w = w.substr(0, atp);
            }
            if (auto colon = w.rfind(':'); colon != std::string::npos && colon + 1 < w.size()) {
                mult = ParseNumber(w.substr(colon + 1), "length");
                w = w.substr(0, colon);
            }
            if (w == "r") {
                t += mult;
                continue;
            }
            if (w == "_") {
                if (toks.empty()) throw RecipeError("'_' with no note to hold");
                // Lengthens the note and also moves the position on, so "C4 _ _ D4" gives C4 three
                // steps and starts D4 at step 3.
                toks.back().len += mult;
                t += mult;
                continue;
            }
            Tok tok{{}, t, mult, v};
            if (w.size() > 2 && w.front() == '[' && w.back() == ']') {
                tok.notes = VoiceChord(ParseChord(w.substr(1, w.size() - 2)), center, true);
            } else {
                std::istringstream parts(w);
                std::string part;
                // Notes joined with '+' share one start, length and velocity.
                while (std::getline(parts, part, '+')) {
                    double m;
                    if (!ParseNote(part, m)) throw RecipeError("bad note '" + part + "'");
                    tok.notes.push_back(m);
                }
            }
            toks.push_back(tok);
            t += mult;
        }
        // By default a repeat starts where the pattern ends, trailing rests included. This has to
        // wait until the tokens have been read, since only then is t the full length.
        double every = TimeKey(st, "every", t * step);
        for (int k = 0; k < times; ++k)
            for (auto& tok : toks)
                for (double m : tok.notes) {
                    double vv = tok.vel * (1 + velJitter * _rng.Signed());
                    // swing pushes the off-steps late, the way a drummer lays back
                    bool offStep = std::fmod(tok.start, 2.0) == 1.0;
                    // Swing is a fraction of a step. With a step of 0.125 s and swing 0.2, the
                    // note at step 3 starts at 3.2 * 0.125 = 0.4 s.
                    double start = tok.start + (offStep ? swing : 0.0);
                    Emit(inst, at + k * every + start * step, tok.len * step * legato, m + transpose, vv, bus,
                         jitter, pitchJitter);
                }
    }

    // arp INST at= step= span= oct= pattern=0,1,2,1 vel= accent= : [Chord]:mult ...
    void Arp(const Statement& st) {
        int inst = InstIndex(Arg(st, 0));
        double at = TimeKey(st, "at", 0), step = TimeKey(st, "step", Time("0.25b"));
        // span is the time one chord lasts, and ":2" after a chord doubles it. Here the multiplier
        // counts spans, while in seq it counts steps.
        double span = TimeKey(st, "span", Time("4b")), legato = Num(st, "legato", 0.8);
        double vel = Num(st, "vel", 0.7), accent = Num(st, "accent", 1.0);
        double center = Num(st, "oct", 4) * 12 + 12 + 6, transpose = Num(st, "transpose", 0);
        double jitter = Num(st, "humanize", 0) / 1000.0;
        int bus = BusIndex(Str(st, "bus", "main"));
        int times = static_cast<int>(Num(st, "times", 1));
        std::vector<int> pattern;
        {
            // Each entry picks a chord tone counted from the lowest, starting at 0. Values past
            // the top or below zero move into neighbouring octaves.
            std::istringstream p(Str(st, "pattern", "0,1,2,3"));
            std::string n;
            while (std::getline(p, n, ','))
                pattern.push_back(static_cast<int>(ParseNumber(n, "pattern")));
        }
        if (pattern.empty()) throw RecipeError("arp: empty pattern");
        double t = 0;
        struct Span {
            std::vector<double> notes;
            // Unlike the tokens of seq, these are already seconds.
            double start, len;
        };
        std::vector<Span> spans;
        for (const std::string& raw : st.pattern) {
            std::string w = raw;
            double mult = 1;
            if (auto colon = w.rfind(':'); colon != std::string::npos && w.back() != ']') {
                mult = ParseNumber(w.substr(colon + 1), "length");
                w = w.substr(0, colon);
            }
            if (w == "r") {
                t += mult * span;
                continue;
            }
            if (w.size() < 3 || w.front() != '[' || w.back() != ']')
                throw RecipeError("arp wants [Chord] tokens");
            spans.push_back(
                {VoiceChord(ParseChord(w.substr(1, w.size() - 2)), center, false), t, mult * span});
            t += mult * span;
        }
        // Without every, the next repeat begins right after the last chord or rest.
        double every = TimeKey(st, "every", t);
        for (int k = 0; k < times; ++k)
            for (auto& sp : spans) {
                int n = static_cast<int>(sp.notes.size());
                // The small addition guards against a quotient that falls just short of a whole
                // number, such as 15.9999999 for sixteen steps, which floor would turn into 15.
                int count = static_cast<int>(std::floor(sp.len / step + 1e-6));
                for (int i = 0; i < count; ++i) {
                    // The count i restarts with each chord, so the pattern and the accent both
                    // begin again on every change.
                    int idx = pattern[static_cast<size_t>(i) % pattern.size()];
                    // Floor division, written out because C++ rounds toward zero. With three
                    // tones, index 4 is octave 1 tone 1, and index -1 is octave -1 tone 2. The
                    // tone therefore lands within 0 to n-1 for negative indices too.
                    int oct = idx >= 0 ? idx / n : -((-idx + n - 1) / n);
                    int tone = idx - oct * n;
                    double m = sp.notes[static_cast<size_t>(tone)] + 12 * oct + transpose;
                    // The accent falls on every fourth step, beginning with a chord's first.
                    double v = (i % 4 == 0) ? vel * accent : vel;
                    Emit(inst, at + k * every + sp.start + i * step, step * legato, m, v, bus, jitter);
                }
            }
    }

    // drums INST at= step= note= vel= times= every= : x...X...o... (| and spaces ignored)
    void Drums(const Statement& st) {
        int inst = InstIndex(Arg(st, 0));
        double at = TimeKey(st, "at", 0), step = TimeKey(st, "step", Time("0.25b"));
        double vel = Num(st, "vel", 0.8), len = TimeKey(st, "len", step);
        double jitter = Num(st, "humanize", 0) / 1000.0, velJitter = Num(st, "vjitter", 0);
        double swing = Num(st, "swing", 0);
        double midi = 60;
        if (st.kv.count("note") && !ParseNote(st.kv.at("note"), midi)) throw RecipeError("bad note");
        int bus = BusIndex(Str(st, "bus", "main"));
        int times = static_cast<int>(Num(st, "times", 1));
        // Words are joined into one row of steps, so spacing and bar lines serve only the reader
        // and do not count as time.
        std::string grid;
        for (auto& w : st.pattern)
            for (char c : w)
                if (c != '|') grid += c;
        // A row of 16 steps at the default quarter beat repeats after 4 beats.
        double every = TimeKey(st, "every", grid.size() * step);
        for (int k = 0; k < times; ++k)
            for (size_t i = 0; i < grid.size(); ++i) {
                char c = grid[i];
                // A capital hit is full strength whatever vel says, 'x' uses vel, and 'o' is half
                // of it: 0.4 at the default 0.8. The rests '.' and '-' give zero.
                double v = c == 'X' ? 1.0 : c == 'x' ? vel : c == 'o' ? vel * 0.5 : 0.0;
                if (c != '.' && c != '-' && v == 0.0)
                    throw RecipeError(std::string("bad drum step '") + c + "'");
                // Every second step is moved late by the swing, a fraction of a step.
                double start = static_cast<double>(i) + (i % 2 == 1 ? swing : 0.0);
                if (v > 0)
                    Emit(inst, at + k * every + start * step, len, midi, v * (1 + velJitter * _rng.Signed()),
                         bus, jitter);
            }
    }

    Song& _song;
    int _current = -1;
    Random _rng;
};

Song BuildSong(const std::vector<SourceLine>& lines, const std::string& name,
               std::map<std::string, double> vars, const std::filesystem::path& file) {
    Song song;
    // Set before the builder is created, whose constructor derives the jitter seed from it.
    song.name = name;
    song.source = file;
    SongBuilder b(song);
    // The builder owns its copy of the variables, so "set" statements in one song do not reach
    // another member of the family.
    b.vars = std::move(vars);
    // Join continuation lines into statements, substituting {expressions} as each line is reached so
    // that "set" values defined above are visible.
    std::string text, where;
    // Runs the collected statement, if there is one, and empties the buffer. Errors from inside
    // carry no position, so the statement's first line is put in front of the message.
    auto flush = [&]() {
        if (text.empty()) return;
        try {
            b.Run(Tokenise(text, where));
        } catch (const RecipeError& e) {
            throw RecipeError(where + ": " + e.what());
        }
        text.clear();
    };
    for (const SourceLine& l : lines) {
        // Blank and comment-only lines are passed over without ending a statement, so a long list
        // may have gaps.
        if (l.text.find_first_not_of(" \t") == std::string::npos) continue;
        std::string s;
        try {
            s = Substitute(l.text, b.vars);
        } catch (const RecipeError& e) {
            throw RecipeError(l.where + ": " + e.what());
        }
        // The first word alone tells a new statement from a continuation, which is why a wrapped
        // line must not begin with a keyword.
        std::string first = FirstWord(s);
        if (kKeywords.count(first)) {
            flush();
            text = s;
            where = l.where;
            // Running it now also means that a set expression has to fit on one line; a
            // continuation would find no open statement.
            if (first == "set") flush(); // later lines may use the value at once
        } else {
            if (text.empty()) throw RecipeError(l.where + ": text outside any statement: " + s);
            text += " " + s;
        }
    }
    // No keyword follows the last statement, so it has to be run here.
    flush();
    return song;
}

} // namespace

double EvalExpr(const std::string& text, const std::map<std::string, double>& vars) {
    return ExprParser(text, vars).Parse();
}

// Reads the source once, then builds one song or a family from the same lines. Without an each
// line the song is named after the file.
std::vector<Song> LoadRecipe(const std::filesystem::path& file, const std::filesystem::path& root) {
    std::vector<SourceLine> lines;
    ReadLines(file, root, lines, 0);

    // A family ("each n=1..10 name=Jelly_crash_{n}") renders the whole file once per value.
    std::string var, namePattern = file.stem().string();
    long from = 0, to = 0;
    bool family = false;
    for (const SourceLine& l : lines) {
        if (FirstWord(l.text) != "each") continue;
        // Tokenised from the unsubstituted line, so {n} in the name survives until a value is
        // known. Only this one line is looked at, so each cannot wrap.
        Statement st = Tokenise(l.text, l.where);
        if (st.kv.size() < 1) throw RecipeError(l.where + ": each wants VAR=FROM..TO");
        for (auto& [k, v] : st.kv) {
            if (k == "name") {
                namePattern = v;
                continue;
            }
            auto dots = v.find("..");
            if (dots == std::string::npos) throw RecipeError(l.where + ": each wants VAR=FROM..TO");
            var = k;
            from = std::stol(v.substr(0, dots));
            to = std::stol(v.substr(dots + 2));
        }
        family = true;
        // Only the first each line counts.
        break;
    }
    std::vector<Song> songs;
    if (!family) {
        songs.push_back(BuildSong(lines, namePattern, {}, file));
        return songs;
    }
    // Both ends are included: 1..10 builds ten songs, and a start above the end builds none.
    for (long n = from; n <= to; ++n) {
        std::map<std::string, double> vars{{var, static_cast<double>(n)}};
        // The name seeds the jitter, so members whose names differ by {n} normally get different
        // timing, while rebuilding the same member repeats it.
        songs.push_back(BuildSong(lines, Substitute(namePattern, vars), vars, file));
    }
    return songs;
}

} // namespace synth
