// Reading and writing the stored form of the player record.
#include "player/GameData.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <limits>

using namespace std::chrono;

// Cuts the system clock to UtcTicks, the precision the stored text holds, so a time taken here
// equals itself after FormatUtcIso and ParseUtcIso.
UtcTime UtcNow() {
    return time_point_cast<UtcTicks>(system_clock::now());
}

// Splits the time into a calendar day and the ticks since its midnight. The year must lie in 0 to
// 9999, because ParseUtcIso reads exactly four year digits.
std::string FormatUtcIso(UtcTime t) {
    // floor rounds towards the past, also before 1970: one tick before the epoch gives 1969-12-31
    // and 23:59:59.9999999, where a plain cast would give 1970-01-01 and a negative time of day.
    const auto day = floor<days>(t);
    const year_month_day ymd{sys_days(day)};
    std::int64_t ticks = (t - day).count(); // within the day, never negative
    constexpr std::int64_t perSecond = 10'000'000;
    const std::int64_t secondsOfDay = ticks / perSecond;
    std::int64_t fraction = ticks % perSecond;

    std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                  secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60);
    if (fraction != 0) {
        // The padding keeps leading zeros: 500,000 ticks become "0500000" and then "05", while an
        // unpadded "5" would read back as half a second.
        std::string digits = fmt::format("{:07}", fraction);
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        out += '.';
        out += digits;
    }
    out += 'Z';
    return out;
}

namespace {

// Reads exactly `n` digits at `pos`.
bool Digits(std::string_view s, std::size_t& pos, int n, int& value) {
    // pos moves only when all n digits were read; value may be left partly built on failure.
    if (pos + static_cast<std::size_t>(n) > s.size()) return false;
    value = 0;
    for (int i = 0; i < n; ++i) {
        const char c = s[pos + static_cast<std::size_t>(i)];
        // isdigit is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes.
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    pos += static_cast<std::size_t>(n);
    return true;
}

bool Expect(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

} // namespace

// Reads left to right with one shared position; the first mismatch ends the parse with nullopt.
// The result can fall outside MinUtcTime to MaxUtcTime, since year 0000 is accepted and an offset
// can cross a year's end, so callers that need that range check it.
std::optional<UtcTime> ParseUtcIso(std::string_view s) {
    std::size_t pos = 0;
    int y, mo, d, h, mi, sec;
    // The chain stops at the first failure, so the numbers are used only once all six are set.
    if (!Digits(s, pos, 4, y) || !Expect(s, pos, '-') || !Digits(s, pos, 2, mo) || !Expect(s, pos, '-') ||
        !Digits(s, pos, 2, d) || !Expect(s, pos, 'T') || !Digits(s, pos, 2, h) || !Expect(s, pos, ':') ||
        !Digits(s, pos, 2, mi) || !Expect(s, pos, ':') || !Digits(s, pos, 2, sec))
        return std::nullopt;
    const year_month_day ymd{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    // ok() knows month lengths and leap years, so 2023-02-29 is refused. So are hour 24 and a leap
    // second written as 60.
    if (!ymd.ok() || h > 23 || mi > 59 || sec > 59) return std::nullopt;

    std::int64_t fraction = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        int count = 0;
        while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
            // Digits after the seventh are counted but not added, which truncates instead of
            // rounding and keeps a long fraction from overflowing.
            if (count < 7) fraction = fraction * 10 + (s[pos] - '0');
            ++count;
            ++pos;
        }
        if (count == 0) return std::nullopt;
        // Scales a short fraction up to ticks: ".5" gives 5 with count 1, and six more steps make
        // 5,000,000.
        for (int i = count; i < 7; ++i)
            fraction *= 10;
    }

    minutes offset{0};
    if (pos < s.size()) {
        if (s[pos] == 'Z') {
            ++pos;
        } else if (s[pos] == '+' || s[pos] == '-') {
            const int sign = s[pos] == '-' ? -1 : 1;
            ++pos;
            int oh, om;
            if (!Digits(s, pos, 2, oh) || !Expect(s, pos, ':') || !Digits(s, pos, 2, om) || oh > 23 ||
                om > 59)
                return std::nullopt;
            // The sign covers hours and minutes together, so -05:30 is -330 minutes.
            offset = minutes(sign * (oh * 60 + om));
        } else {
            return std::nullopt;
        }
    }
    // Text left over after the suffix makes the whole input invalid.
    if (pos != s.size()) return std::nullopt;

    const UtcTime local =
        time_point_cast<UtcTicks>(sys_days(ymd)) + hours(h) + minutes(mi) + seconds(sec) + UtcTicks(fraction);
    // The offset is how far local time is ahead of UTC, so it is subtracted: 12:00+01:00 becomes
    // 11:00 UTC.
    return local - offset;
}

GameData GameData::New(UtcTime now) {
    GameData g;
    g.lifeCnt = MaxLife;
    g.lifeDate = now;
    return g;
}

// ordered_json keeps the order of the assignments below; the plain json type would sort the
// members by name. The names must match those ReadGameData looks up.
std::string ToJson(const GameData& g) {
    nlohmann::ordered_json j;
    j["isSfxMute"] = g.isSfxMute;
    j["isBgmMute"] = g.isBgmMute;
    j["isHapticOff"] = g.isHapticOff;
    j["lifeCnt"] = g.lifeCnt;
    j["lifeDate"] = FormatUtcIso(g.lifeDate);
    j["blitzRank"] = g.blitzRank;
    j["coinCnt"] = g.coinCnt;
    return j.dump();
}

namespace {

// One member: read when present and readable, a problem noted otherwise.
class MemberReader {
public:
    // Keeps references only, so the parsed JSON and the result must outlive the reader.
    MemberReader(const nlohmann::json& j, GameDataRead& out) : _j(j), _out(out) {}

    void Bool(const char* name, bool& field, bool fresh) {
        const nlohmann::json* v = Find(name);
        if (!v) return;
        if (v->is_boolean())
            field = v->get<bool>();
        else
            Reset(name, "not true or false", field, fresh);
    }

    void Int(const char* name, std::int32_t& field, std::int32_t fresh) {
        const nlohmann::json* v = Find(name);
        if (!v) return;
        constexpr auto lo = std::numeric_limits<std::int32_t>::min();
        constexpr auto hi = std::numeric_limits<std::int32_t>::max();
        // Unsigned comes first because is_number_integer is also true for unsigned values. Read as
        // signed, 18446744073709551615 would turn into -1 and pass the range check.
        if (v->is_number_unsigned()) {
            const auto u = v->get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(hi)) return Reset(name, "beyond 32 bits", field, fresh);
            field = static_cast<std::int32_t>(u);
        } else if (v->is_number_integer()) {
            const auto i = v->get<std::int64_t>();
            if (i < lo || i > hi) return Reset(name, "beyond 32 bits", field, fresh);
            field = static_cast<std::int32_t>(i);
        } else {
            Reset(name, "not a whole number", field, fresh);
        }
    }

    void Date(const char* name, UtcTime& field, UtcTime fresh) {
        const nlohmann::json* v = Find(name);
        if (!v) return;
        // get_ref throws on a type mismatch, so the string check has to come before it.
        if (!v->is_string()) return Reset(name, "not a text", field, fresh);
        const auto t = ParseUtcIso(v->get_ref<const std::string&>());
        // An offset can carry a date past the years the stored form writes.
        if (!t || *t < MinUtcTime || *t > MaxUtcTime) return Reset(name, "not a date", field, fresh);
        field = *t;
    }

    void Clamp(const char* name, std::int32_t& field, std::int32_t lo, std::int32_t hi) {
        const std::int32_t v = std::clamp(field, lo, hi);
        if (v == field) return;
        // The note is written before the field changes, as it shows both values.
        _out.clamped.push_back(fmt::format("{} {} -> {}", name, field, v));
        field = v;
    }

private:
    // Returns null only for an absent member, which leaves the field at its default. A member
    // holding JSON null is found, and so ends in Reset.
    const nlohmann::json* Find(const char* name) const {
        auto it = _j.find(name);
        return it == _j.end() ? nullptr : &*it;
    }
    template <typename T> void Reset(const char* name, const char* why, T& field, T fresh) {
        _out.reset.push_back(fmt::format("{} ({})", name, why));
        field = fresh;
    }

    const nlohmann::json& _j;
    GameDataRead& _out;
};

} // namespace

GameDataRead ReadGameData(std::string_view text, UtcTime now) {
    GameDataRead r;
    const GameData fresh = GameData::New(now);
    // With exceptions turned off, bad text yields a discarded value, tested next.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        r.data = fresh;
        r.reset.emplace_back(j.is_discarded() ? "everything (not JSON)" : "everything (not a JSON object)");
        return r;
    }
    r.isObject = true;
    GameData& g = r.data; // zero values for whatever is missing
    MemberReader m(j, r);
    m.Bool("isSfxMute", g.isSfxMute, fresh.isSfxMute);
    m.Bool("isBgmMute", g.isBgmMute, fresh.isBgmMute);
    m.Bool("isHapticOff", g.isHapticOff, fresh.isHapticOff);
    m.Int("lifeCnt", g.lifeCnt, fresh.lifeCnt);
    m.Date("lifeDate", g.lifeDate, fresh.lifeDate);
    m.Int("blitzRank", g.blitzRank, fresh.blitzRank);
    m.Int("coinCnt", g.coinCnt, fresh.coinCnt);
    // Lives never exceed the cap, but below zero is what the rules store; coins and ranks are never negative.
    m.Clamp("lifeCnt", g.lifeCnt, std::numeric_limits<std::int32_t>::min(), GameData::MaxLife);
    // Clamping follows the reads. A member that was reset holds a new record's value, already in
    // range, so it is not reported a second time.
    m.Clamp("blitzRank", g.blitzRank, 0, std::numeric_limits<std::int32_t>::max());
    m.Clamp("coinCnt", g.coinCnt, 0, std::numeric_limits<std::int32_t>::max());
    return r;
}

// The time passed as now cannot reach the caller: it is used only for values that are reset, and
// any reset makes the read fail.
std::optional<GameData> GameDataFromJson(std::string_view text, std::string* why) {
    GameDataRead r = ReadGameData(text, MinUtcTime);
    if (r.Whole()) return r.data;
    // One of the lists has an entry here, since text that is not an object also adds a reset note.
    // Resets are reported before clamps.
    if (why) *why = !r.reset.empty() ? r.reset.front() : r.clamped.front();
    return std::nullopt;
}
