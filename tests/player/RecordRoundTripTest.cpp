// The player record survives being stored: 100,000 records the rules allow
// (every combination of the members' boundary values first, then random ones)
// read back equal, through both layers of the stored form (the record's own
// JSON text, and the store file that holds it); a few hundred also through the
// store on the disk.
#include "platform/Log.hpp"
#include "platform/Prefs.hpp"
#include "player/GameData.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <vector>

using namespace std::chrono;

namespace {

constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// Records the rules allow: lives up to the cap (below zero too), coins and rank
// from zero, any time the stored form can write.
class RecordSource {
public:
    explicit RecordSource(std::uint64_t seed) : _rng(seed) {}

    // Every combination of the boundary values, then random records.
    GameData Next() {
        if (_boundary < BoundaryCount()) return Boundary(_boundary++);
        GameData g;
        const std::uint32_t bits = static_cast<std::uint32_t>(_rng());
        g.isSfxMute = bits & 1;
        g.isBgmMute = bits & 2;
        g.isHapticOff = bits & 4;
        g.lifeCnt = Pick<std::int32_t>(kLives, kIntMin, GameData::MaxLife);
        g.coinCnt = Pick<std::int32_t>(kCounts, 0, kIntMax);
        g.blitzRank = Pick<std::int32_t>(kCounts, 0, kIntMax);
        const std::int64_t lo = MinUtcTime.time_since_epoch().count(),
                           hi = MaxUtcTime.time_since_epoch().count();
        g.lifeDate = _rng() % 8 == 0
                         ? kDates[_rng() % std::size(kDates)]
                         : UtcTime(UtcTicks(std::uniform_int_distribution<std::int64_t>(lo, hi)(_rng)));
        // Whole seconds and whole days as often as odd fractions: the fraction digits change then.
        if (bits & 8) g.lifeDate = floor<seconds>(g.lifeDate);
        if (bits & 16) g.lifeDate = floor<days>(g.lifeDate);
        return g;
    }

private:
    static constexpr std::int32_t kLives[] = {kIntMin, -1, 0, 1, GameData::MaxLife};
    static constexpr std::int32_t kCounts[] = {0, 1, 999'999, kIntMax - 1, kIntMax};
    static inline const UtcTime kDates[] = {
        MinUtcTime,
        MaxUtcTime,
        UtcTime{},                                                // 1970
        time_point_cast<UtcTicks>(sys_days(year(2000) / 2 / 29)), // a leap day
        time_point_cast<UtcTicks>(sys_days(year(1969) / 12 / 31)) + hours(23) + minutes(59) + seconds(59) +
            UtcTicks(9'999'999), // the last tick before 1970
    };

    static constexpr std::size_t BoundaryCount() {
        return 8 * std::size(kLives) * std::size(kCounts) * std::size(kCounts) * std::size(kDates);
    }
    static GameData Boundary(std::size_t i) {
        GameData g;
        g.isSfxMute = i & 1;
        g.isBgmMute = i & 2;
        g.isHapticOff = i & 4;
        i /= 8;
        g.lifeCnt = kLives[i % std::size(kLives)];
        i /= std::size(kLives);
        g.coinCnt = kCounts[i % std::size(kCounts)];
        i /= std::size(kCounts);
        g.blitzRank = kCounts[i % std::size(kCounts)];
        i /= std::size(kCounts);
        g.lifeDate = kDates[i % std::size(kDates)];
        return g;
    }

    // A boundary value one time in eight, otherwise uniform in [lo, hi].
    template <typename T, std::size_t N> T Pick(const T (&edges)[N], T lo, T hi) {
        if (_rng() % 8 == 0) return edges[_rng() % N];
        return std::uniform_int_distribution<T>(lo, hi)(_rng);
    }

    std::mt19937_64 _rng;
    std::size_t _boundary = 0;
};

} // namespace

TEST(RecordRoundTrip, AHundredThousandRecordsReadBackEqual) {
    constexpr int kRecords = 100'000;
    RecordSource source(20240601);
    const UtcTime now = MinUtcTime; // never used: a record that reads back whole takes nothing from it
    const auto start = steady_clock::now();
    int equal = 0;
    for (int i = 0; i < kRecords; ++i) {
        const GameData x = source.Next();
        const std::string text = ToJson(x);
        // The record's text inside the store's file, as it is written to the disk.
        const gt::PrefsDocument file = gt::DecodePrefsDocument(gt::EncodePrefsDocument({{"GameData", text}}));
        ASSERT_TRUE(file.isObject);
        ASSERT_EQ(file.values.at("GameData"), text);
        const GameDataRead back = ReadGameData(text, now);
        ASSERT_TRUE(back.Whole()) << text;
        ASSERT_EQ(back.data, x) << text;
        ++equal;
    }
    const double seconds = duration<double>(steady_clock::now() - start).count();
    EXPECT_EQ(equal, kRecords);
    RecordProperty("records", equal);
    std::printf("record round trip: %d records equal after save and load, in %.2f s\n", equal, seconds);
}

TEST(RecordRoundTrip, RecordsSurviveTheStoreOnTheDisk) {
    const gt::test::TempDir temp("gemtide-roundtrip");
    const auto dir = temp / "store";
    RecordSource source(7);
    for (int i = 0; i < 200; ++i) {
        const GameData x = source.Next();
        {
            gt::FilePrefs store(dir.string());
            ASSERT_TRUE(store.SetString("GameData", ToJson(x)));
        }
        gt::FilePrefs again(dir.string());
        const auto back = GameDataFromJson(again.GetString("GameData").value_or(""));
        ASSERT_TRUE(back.has_value());
        ASSERT_EQ(*back, x);
    }
}
