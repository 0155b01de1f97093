// The stored form of the player record: the exact text of a new record, the
// date form, a round trip, missing members and texts that must be refused.
#include "player/GameData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace std::chrono;

namespace {

// Checks the conversion between GameData and its JSON text in both directions, and the two readers
// that treat bad input differently. GameDataFromJson gives either a whole record or none, with a
// reason. ReadGameData always gives a record, filling what it cannot read from a new one dated
// with the time passed in. At builds the UTC times they are compared with; its ticks are
// ten-millionths of a second, so 5000000 is half a second.
UtcTime At(int y, unsigned mo, unsigned d, int h, int mi, int s, std::int64_t ticks = 0) {
    return time_point_cast<UtcTicks>(sys_days(year(y) / mo / d)) + hours(h) + minutes(mi) + seconds(s) +
           UtcTicks(ticks);
}

} // namespace

TEST(GameData, NewRecordIsStoredAsCompactJsonInFieldOrder) {
    const GameData g = GameData::New(At(2024, 3, 5, 7, 8, 9, 1234567));
    // The two raw strings join into one text. Comparing it whole fixes the order of the members
    // and the absence of spaces, so reordering or renaming one fails here.
    EXPECT_EQ(ToJson(g), R"({"isSfxMute":false,"isBgmMute":false,"isHapticOff":false,"lifeCnt":5,)"
                         R"("lifeDate":"2024-03-05T07:08:09.1234567Z","blitzRank":0,"coinCnt":0})");
}

// Each time is written and then read back, so the two functions must agree. Trailing zeros go:
// 9990000 ticks become .999, and no ticks at all leave out the point too. The 1969 time lies
// before the epoch, where its count is negative, yet its fraction must still run forward from the
// whole second.
TEST(GameData, DatesHaveUpToSevenFractionDigitsWithoutTrailingZeros) {
    struct Case {
        UtcTime t;
        const char* text;
    };
    const std::vector<Case> cases = {
        {At(2024, 3, 5, 7, 8, 9), "2024-03-05T07:08:09Z"},
        {At(2024, 3, 5, 7, 8, 9, 5000000), "2024-03-05T07:08:09.5Z"},
        {At(2024, 3, 5, 7, 8, 9, 1), "2024-03-05T07:08:09.0000001Z"},
        {At(1999, 12, 31, 23, 59, 59, 9990000), "1999-12-31T23:59:59.999Z"},
        {At(1969, 7, 20, 20, 17, 40, 1200000), "1969-07-20T20:17:40.12Z"}, // before 1970
        {MinUtcTime, "0001-01-01T00:00:00Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatUtcIso(c.t), c.text);
        const auto back = ParseUtcIso(c.text);
        ASSERT_TRUE(back.has_value()) << c.text;
        EXPECT_EQ(*back, c.t) << c.text;
    }
}

TEST(GameData, DateReadingAcceptsOffsetsAndRefusesNonsense) {
    // The offset is subtracted to reach UTC: 09:08:09 at +02:00 is 07:08:09.
    EXPECT_EQ(ParseUtcIso("2024-03-05T09:08:09+02:00"), At(2024, 3, 5, 7, 8, 9));
    EXPECT_EQ(ParseUtcIso("2024-03-05T07:08:09"), At(2024, 3, 5, 7, 8, 9)); // no suffix: UTC
    // Nine digits are cut to seven, not rounded: the eighth is an 8, so rounding would end in
    // 1234568.
    EXPECT_EQ(ParseUtcIso("2024-03-05T07:08:09.123456789Z"),
              At(2024, 3, 5, 7, 8, 9, 1234567)); // extra digits dropped
    // These include a day the month lacks, hour 24, a point with no digits after it, and text left
    // over after a complete date.
    for (const char* bad : {"", "2024-03-05", "2024-02-30T00:00:00Z", "2024-03-05T24:00:00Z",
                            "2024-03-05T07:08:09.Z", "2024-03-05T07:08:09Zjunk", "05/03/2024 07:08:09"})
        EXPECT_FALSE(ParseUtcIso(bad).has_value()) << bad;
}

// The flags alternate, so swapping two neighbours would show. The numbers include a negative one
// and the largest 32-bit value, and 60 ticks test a fraction with leading zeros, .000006.
TEST(GameData, RoundTripKeepsEveryMember) {
    GameData g;
    g.isSfxMute = true;
    g.isBgmMute = false;
    g.isHapticOff = true;
    g.lifeCnt = -1;
    g.lifeDate = At(2031, 1, 2, 3, 4, 5, 60);
    g.blitzRank = 1234;
    g.coinCnt = 2147483647;
    const auto back = GameDataFromJson(ToJson(g));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, g);
}

TEST(GameData, MissingMembersTakeTheirZeroValue) {
    // Each member is given a value other than its zero, lives and date by New and the rest here.
    // Otherwise removing one would change nothing and the test could not fail.
    const GameData full = [] {
        GameData g = GameData::New(At(2024, 1, 1, 0, 0, 0));
        g.isSfxMute = g.isBgmMute = g.isHapticOff = true;
        g.blitzRank = 7;
        g.coinCnt = 40;
        return g;
    }();
    const std::vector<std::string> members = {"isSfxMute", "isBgmMute", "isHapticOff", "lifeCnt",
                                              "lifeDate",  "blitzRank", "coinCnt"};
    for (const std::string& m : members) {
        // Erasing from the parsed text leaves the other members as they were, so each pass tests
        // the loss of exactly one.
        nlohmann::ordered_json doc = nlohmann::ordered_json::parse(ToJson(full));
        doc.erase(m);
        const std::string text = doc.dump();
        const auto back = GameDataFromJson(text);
        ASSERT_TRUE(back.has_value()) << text;
        GameData expected = full;
        if (m == "isSfxMute") expected.isSfxMute = false;
        if (m == "isBgmMute") expected.isBgmMute = false;
        if (m == "isHapticOff") expected.isHapticOff = false;
        if (m == "lifeCnt") expected.lifeCnt = 0;
        if (m == "lifeDate") expected.lifeDate = MinUtcTime;
        if (m == "blitzRank") expected.blitzRank = 0;
        if (m == "coinCnt") expected.coinCnt = 0;
        EXPECT_EQ(*back, expected) << "without " << m << ": " << text;
    }
    // With no members at all the result equals a default GameData, not a new player's record,
    // which would have five lives.
    EXPECT_EQ(GameDataFromJson("{}"), GameData{});
}

TEST(GameData, TextsThatAreNotARecordAreRefusedWithAReason) {
    // The last date is within year 9999 as written, but its offset of -01:00 moves it an hour
    // later in UTC, into year 10000. Lives of 6 and coins of -1 are refused here, whereas loading
    // through Data clamps such values.
    const std::vector<const char*> bad = {
        "",
        "not json",
        R"({"isSfxMute":tr)", // cut short
        "[1,2,3]",            // not an object
        R"({"isSfxMute":"yes"})",
        R"({"lifeCnt":5.5})",
        R"({"lifeCnt":"5"})",
        R"({"coinCnt":4294967296})", // beyond 32 bits
        R"({"blitzRank":null})",
        R"({"lifeDate":12})",
        R"({"lifeDate":"yesterday"})",
        R"({"lifeDate":"9999-12-31T23:59:59-01:00"})", // past the years the stored form writes
        R"({"lifeCnt":6})",                            // above the cap
        R"({"coinCnt":-1})",
    };
    for (const char* text : bad) {
        // Declared inside the loop, so a reason left by an earlier text cannot pass for this one.
        std::string why;
        EXPECT_FALSE(GameDataFromJson(text, &why).has_value()) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
    // Unknown members are not a fault, and lives below zero are what the rules store.
    EXPECT_TRUE(GameDataFromJson(R"({"lifeCnt":3,"futureThing":[1]})").has_value());
    EXPECT_EQ(GameDataFromJson(R"({"lifeCnt":-1})")->lifeCnt, -1);
}

// Shows the difference between unreadable and missing. Lives of 2.5 are not rounded but become a
// new record's 5, while the absent isHapticOff and blitzRank keep the zero values of a default
// GameData.
TEST(GameData, ReadingKeepsEveryReadableMemberAndSaysWhatItReset) {
    const UtcTime now = At(2024, 6, 1, 12, 0, 0);
    const GameDataRead r = ReadGameData(
        R"({"isSfxMute":true,"isBgmMute":"no","lifeCnt":2.5,"lifeDate":"2023-01-02T03:04:05Z","coinCnt":12})",
        now);
    EXPECT_TRUE(r.isObject);
    EXPECT_FALSE(r.Whole());
    GameData expected;
    expected.isSfxMute = true;
    expected.isBgmMute = false; // unreadable: a new record's value
    expected.lifeCnt = 5;       // unreadable: a new record's value
    expected.lifeDate = At(2023, 1, 2, 3, 4, 5);
    expected.coinCnt = 12;
    EXPECT_EQ(r.data, expected);
    // Reasons are listed member by member, and the test fixes their order as well as their
    // wording.
    EXPECT_EQ(r.reset,
              (std::vector<std::string>{"isBgmMute (not true or false)", "lifeCnt (not a whole number)"}));
    EXPECT_TRUE(r.clamped.empty());

    // When the text is no object, data is still a complete new record dated now, so a caller can
    // start from it.
    const GameDataRead none = ReadGameData("{{", now);
    EXPECT_FALSE(none.isObject);
    EXPECT_EQ(none.data, GameData::New(now));
}
