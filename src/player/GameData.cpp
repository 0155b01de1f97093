// Reading and writing the stored form of the player record.
#include "player/GameData.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <limits>

using namespace std::chrono;

UtcTime UtcNow() {
    return time_point_cast<UtcTicks>(system_clock::now());
}

std::string FormatUtcIso(UtcTime t) {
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
    if (pos + static_cast<std::size_t>(n) > s.size()) return false;
    value = 0;
    for (int i = 0; i < n; ++i) {
        const char c = s[pos + static_cast<std::size_t>(i)];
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

std::optional<UtcTime> ParseUtcIso(std::string_view s) {
    std::size_t pos = 0;
    int y, mo, d, h, mi, sec;
    if (!Digits(s, pos, 4, y) || !Expect(s, pos, '-') || !Digits(s, pos, 2, mo) || !Expect(s, pos, '-') ||
        !Digits(s, pos, 2, d) || !Expect(s, pos, 'T') || !Digits(s, pos, 2, h) || !Expect(s, pos, ':') ||
        !Digits(s, pos, 2, mi) || !Expect(s, pos, ':') || !Digits(s, pos, 2, sec))
        return std::nullopt;
    const year_month_day ymd{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    if (!ymd.ok() || h > 23 || mi > 59 || sec > 59) return std::nullopt;

    std::int64_t fraction = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        int count = 0;
        while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
            if (count < 7) fraction = fraction * 10 + (s[pos] - '0');
            ++count;
            ++pos;
        }
        if (count == 0) return std::nullopt;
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
            offset = minutes(sign * (oh * 60 + om));
        } else {
            return std::nullopt;
        }
    }
    if (pos != s.size()) return std::nullopt;

    const UtcTime local =
        time_point_cast<UtcTicks>(sys_days(ymd)) + hours(h) + minutes(mi) + seconds(sec) + UtcTicks(fraction);
    return local - offset;
}

GameData GameData::New(UtcTime now) {
    GameData g;
    g.lifeCnt = MaxLife;
    g.lifeDate = now;
    return g;
}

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

void Say(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

bool ReadBool(const nlohmann::json& j, const char* name, bool& out, std::string* why) {
    auto it = j.find(name);
    if (it == j.end()) return true;
    if (!it->is_boolean()) {
        Say(why, fmt::format("\"{}\" is not true or false", name));
        return false;
    }
    out = it->get<bool>();
    return true;
}

bool ReadInt(const nlohmann::json& j, const char* name, std::int32_t& out, std::string* why) {
    auto it = j.find(name);
    if (it == j.end()) return true;
    bool fits = false;
    if (it->is_number_unsigned()) {
        fits =
            it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    } else if (it->is_number_integer()) {
        const auto v = it->get<std::int64_t>();
        fits = v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
    } else {
        Say(why, fmt::format("\"{}\" is not a whole number", name));
        return false;
    }
    if (!fits) {
        Say(why, fmt::format("\"{}\" does not fit 32 bits", name));
        return false;
    }
    out = static_cast<std::int32_t>(it->get<std::int64_t>());
    return true;
}

bool ReadDate(const nlohmann::json& j, const char* name, UtcTime& out, std::string* why) {
    auto it = j.find(name);
    if (it == j.end()) return true;
    if (!it->is_string()) {
        Say(why, fmt::format("\"{}\" is not a text", name));
        return false;
    }
    const auto t = ParseUtcIso(it->get_ref<const std::string&>());
    if (!t) {
        Say(why, fmt::format("\"{}\" is not a date", name));
        return false;
    }
    out = *t;
    return true;
}

} // namespace

std::optional<GameData> GameDataFromJson(std::string_view text, std::string* why) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        Say(why, "not JSON");
        return std::nullopt;
    }
    if (!j.is_object()) {
        Say(why, "not a JSON object");
        return std::nullopt;
    }
    GameData g; // zero values for whatever is missing
    if (!ReadBool(j, "isSfxMute", g.isSfxMute, why) || !ReadBool(j, "isBgmMute", g.isBgmMute, why) ||
        !ReadBool(j, "isHapticOff", g.isHapticOff, why) || !ReadInt(j, "lifeCnt", g.lifeCnt, why) ||
        !ReadDate(j, "lifeDate", g.lifeDate, why) || !ReadInt(j, "blitzRank", g.blitzRank, why) ||
        !ReadInt(j, "coinCnt", g.coinCnt, why))
        return std::nullopt;
    return g;
}
