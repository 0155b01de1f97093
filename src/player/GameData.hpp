// The player's stored record (settings, lives, coins, last known rank) and its
// stored form: one compact JSON object whose members keep the field order, with
// the life clock's reference time as an ISO 8601 UTC text.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Time of day to a tenth of a microsecond, as the stored form writes it.
using UtcTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using UtcTime = std::chrono::time_point<std::chrono::system_clock, UtcTicks>;

// 0001-01-01T00:00:00Z: the reference time of a record whose stored form lacks one.
inline constexpr UtcTime MinUtcTime = UtcTime(std::chrono::duration_cast<UtcTicks>(
    std::chrono::sys_days(std::chrono::year(1) / 1 / 1).time_since_epoch()));

UtcTime UtcNow();

// "2024-05-01T12:34:56.1234567Z": up to seven fraction digits, trailing zeros
// dropped, no fraction at all on a whole second.
std::string FormatUtcIso(UtcTime t);
// Reads that form back; also accepts a numeric offset (+01:00) or no suffix
// (read as UTC) and any number of fraction digits (beyond seven are dropped).
std::optional<UtcTime> ParseUtcIso(std::string_view text);

struct GameData {
    // Members in stored order. Default values are the zero values a stored text
    // with a member missing gives that member; a new player's record is New().
    bool isSfxMute = false;
    bool isBgmMute = false;
    bool isHapticOff = false;
    std::int32_t lifeCnt = 0;
    UtcTime lifeDate = MinUtcTime;
    std::int32_t blitzRank = 0;
    std::int32_t coinCnt = 0;

    static constexpr std::int32_t MaxLife = 5;

    // Five lives, no coins, sound, music and vibration on, no rank, the life
    // clock's reference time at `now`.
    static GameData New(UtcTime now);

    bool operator==(const GameData&) const = default;
};

// The compact stored text (no whitespace), members in field order.
std::string ToJson(const GameData& data);

// Reads a stored text. Members that are missing keep their zero value; unknown
// members are ignored. Nothing when the text is not a JSON object or a member
// has the wrong type (or an integer beyond 32 bits, or an unreadable date);
// `why` then says what was wrong.
std::optional<GameData> GameDataFromJson(std::string_view text, std::string* why = nullptr);
