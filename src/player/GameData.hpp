// The player's stored record (settings, lives, coins, last known rank) and its
// stored form: one compact JSON object whose members keep the field order, with
// the life clock's reference time as an ISO 8601 UTC text.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Time of day to a tenth of a microsecond, as the stored form writes it.
using UtcTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using UtcTime = std::chrono::time_point<std::chrono::system_clock, UtcTicks>;

// 0001-01-01T00:00:00Z: the reference time of a record whose stored form lacks one.
inline constexpr UtcTime MinUtcTime = UtcTime(std::chrono::duration_cast<UtcTicks>(
    std::chrono::sys_days(std::chrono::year(1) / 1 / 1).time_since_epoch()));

// 9999-12-31T23:59:59.9999999Z: the latest time the stored form can hold.
inline constexpr UtcTime MaxUtcTime =
    UtcTime(std::chrono::duration_cast<UtcTicks>(
                std::chrono::sys_days(std::chrono::year(10000) / 1 / 1).time_since_epoch()) -
            UtcTicks(1));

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

// What reading a stored text found. Members that are missing take their zero
// value; members that cannot be read (wrong type, beyond 32 bits, an impossible
// date) take a new record's value; readable but impossible values are brought
// into range (lives above the cap, negative coins or rank). Unknown members are
// ignored. A lifeCnt below zero is kept: the rules store it so.
struct GameDataRead {
    GameData data;
    bool isObject = false;            // false: not a JSON object, `data` is a new record
    std::vector<std::string> reset;   // e.g. "lifeCnt (not a whole number)"
    std::vector<std::string> clamped; // e.g. "lifeCnt 9 -> 5"
    // Nothing had to be reset or clamped.
    bool Whole() const { return isObject && reset.empty() && clamped.empty(); }
};
GameDataRead ReadGameData(std::string_view text, UtcTime now);

// The strict reader: the record only when the text reads whole (see above);
// otherwise nothing, and `why` says what was wrong.
std::optional<GameData> GameDataFromJson(std::string_view text, std::string* why = nullptr);
