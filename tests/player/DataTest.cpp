// Player data: first start, loading, a damaged record kept aside, the stored
// setters (write-through, the life cap, coins saved before listeners hear of
// them, mute calls into sound) and notification by handler name.
#include "player/Data.hpp"
#include "platform/Log.hpp"
#include "platform/Prefs.hpp"
#include "presentation/sound/SoundBridge.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono;

namespace {

// Runs Data against a store in memory and a clock fixed at kNow, then compares the stored text,
// the log lines and the sound calls that result. Tests that need an existing record write it to
// the store before LoadGameData, the call that reads it. Loops over several records build a store
// and a Data for each case, so write counts and kept copies start afresh, while logs still arrive
// in the fixture's list. The last tests cover AddEvent, where the handler's name decides which
// properties it hears.
const UtcTime kNow = time_point_cast<UtcTicks>(sys_days(year(2024) / 6 / 1)) + hours(12) + UtcTicks(5);

// The order of the members matters: prefs is built before data, which is given a reference to it,
// and is destroyed after it.
struct DataTest : ::testing::Test {
    gt::MemoryPrefs prefs;
    // Construction does not load the record, so a test can still fill prefs first. The second
    // argument is the clock, which dates a new record.
    Data data{prefs, [] { return kNow; }};
    std::vector<std::string> logs;
    std::vector<bridge::SoundCall> sounds;

    void SetUp() override {
        gt::SetLogSink([this](gt::LogKind, std::string_view line) { logs.emplace_back(line); });
        bridge::SetSoundProbe([this](const bridge::SoundCall& c) { sounds.push_back(c); });
    }
    // Both hooks capture this fixture, so they are removed before it is destroyed. A later log
    // line or sound call would otherwise write into vectors that no longer exist.
    void TearDown() override {
        gt::SetLogSink(nullptr);
        bridge::SetSoundProbe(nullptr);
    }
    // A missing key also reads as empty text, so this cannot tell the two apart.
    std::string Stored() const { return prefs.GetString("GameData").value_or(""); }
};

} // namespace

TEST_F(DataTest, FirstStartCreatesAndStoresANewRecord) {
    // Inst is set by the constructor, before anything is loaded.
    ASSERT_EQ(Data::Inst, &data);
    data.LoadGameData();
    EXPECT_EQ(data.LifeCnt(), 5);
    EXPECT_EQ(data.CoinCnt(), 0);
    EXPECT_FALSE(data.IsSfxMute() || data.IsBgmMute() || data.IsHapticOff());
    EXPECT_EQ(data.BlitzRank(), 0);
    EXPECT_EQ(data.LifeDate(), kNow);
    // The whole text is compared, including the five ticks of kNow, so a date cut to whole seconds
    // would fail here.
    EXPECT_EQ(Stored(), ToJson(GameData::New(kNow)));
}

// The key exists here, so testing for its presence alone would not be enough to recognise a first
// start.
TEST_F(DataTest, AnEmptyStoredTextCountsAsNone) {
    prefs.SetString("GameData", "");
    data.LoadGameData();
    EXPECT_EQ(Stored(), ToJson(GameData::New(kNow)));
}

TEST_F(DataTest, LoadsTheStoredRecordAndMissingMembersAreZero) {
    prefs.SetString("GameData", R"({"isBgmMute":true,"coinCnt":275,"lifeDate":"2023-01-02T03:04:05Z"})");
    // Taken after the record is put in place, so the comparison below counts only what
    // LoadGameData writes.
    const int writes = prefs.WriteCount();
    data.LoadGameData();
    EXPECT_TRUE(data.IsBgmMute());
    EXPECT_EQ(data.CoinCnt(), 275);
    EXPECT_EQ(data.LifeCnt(), 0); // missing: the zero value, not a new player's five
    EXPECT_EQ(FormatUtcIso(data.LifeDate()), "2023-01-02T03:04:05Z");
    EXPECT_EQ(prefs.WriteCount(), writes); // reading writes nothing
}

// Three kinds of damage: JSON cut off in the middle of a word, bytes that are not JSON, and valid
// JSON that is an array where an object is needed. Each must leave the original text aside, byte
// for byte, before a new record takes its key.
TEST_F(DataTest, AnUnreadableRecordIsKeptAsideAndANewOneStarts) {
    for (const char* damaged : {"{\"isSfxMute\":tr", "\x01\xff garbage", "[5, 0]"}) {
        gt::MemoryPrefs store;
        Data d(store, [] { return kNow; });
        store.SetString("GameData", damaged);
        logs.clear();
        d.LoadGameData();

        EXPECT_EQ(store.GetString("GameData"), ToJson(GameData::New(kNow))) << damaged;
        ASSERT_EQ(store.KeptAside().size(), 1u);
        EXPECT_EQ(store.KeptAside()[0], std::make_pair(std::string("GameData"), std::string(damaged)));
        EXPECT_EQ(store.Keys(), std::vector<std::string>{"GameData"}) << "no copy inside the store";
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].find("unreadable"), std::string::npos) << logs[0];
    }
}

// A member that cannot be read takes a new record's value, and the original text is kept aside. A
// number that can be read but is out of range is clamped, and no copy is kept. For example, lives
// of "3" in quotes become 5 with a copy, while lives of 9 become 5 without one.
TEST_F(DataTest, OneBadMemberCostsOnlyItselfAndImpossibleValuesAreBroughtIntoRange) {
    struct Case {
        std::string stored;
        GameData expected;       // from a record with 3 lives, 40 coins, rank 7, muted effects
        const char* logMentions; // the members the log line names, in order
        bool keptAside;
    };
    const UtcTime date = time_point_cast<UtcTicks>(sys_days(year(2023) / 1 / 2));
    // The record the stored texts describe when nothing is wrong with them. Each expected result
    // is this one with just the repaired members changed by with().
    const auto base = [&] {
        GameData g;
        g.isSfxMute = true;
        g.lifeCnt = 3;
        g.lifeDate = date;
        g.blitzRank = 7;
        g.coinCnt = 40;
        return g;
    };
    const auto with = [&](auto change) {
        GameData g = base();
        change(g);
        return g;
    };
    // The sound members shared by the cases that damage only lives or coins. The other cases spell
    // out the full text because they damage one of these.
    const std::string rest = R"("isSfxMute":true,"lifeDate":"2023-01-02T00:00:00Z","blitzRank":7)";
    // The coin value 4294967296 is 2 to the power 32, which would wrap to 0 in 32 bits. The
    // expected 0 is therefore not enough to show that it was noticed; the log text is what proves
    // it.
    const std::vector<Case> cases = {
        {R"({"lifeCnt":"3","coinCnt":40,)" + rest + "}", with([](GameData& g) { g.lifeCnt = 5; }),
         "lifeCnt (not a whole number)", true},
        {R"({"lifeCnt":3,"coinCnt":4294967296,)" + rest + "}", with([](GameData& g) { g.coinCnt = 0; }),
         "coinCnt (beyond 32 bits)", true},
        {R"({"lifeCnt":3,"coinCnt":40,"isSfxMute":true,"lifeDate":"2023-02-30T00:00:00Z","blitzRank":7})",
         with([&](GameData& g) { g.lifeDate = kNow; }), "lifeDate (not a date)", true},
        {R"({"lifeCnt":3,"coinCnt":40,"isSfxMute":1,"lifeDate":"2023-01-02T00:00:00Z","blitzRank":null})",
         with([](GameData& g) {
             // The number 1 is not taken as true, so the flag falls back to a new record's false
             // although the base record has it set.
             g.isSfxMute = false;
             g.blitzRank = 0;
         }),
         "isSfxMute (not true or false), blitzRank (not a whole number)", true},
        {R"({"lifeCnt":9,"coinCnt":-5,)" + rest + "}", with([](GameData& g) {
             g.lifeCnt = 5;
             g.coinCnt = 0;
         }),
         "clamped lifeCnt 9 -> 5, coinCnt -5 -> 0", false},
        {R"({"lifeCnt":3,"coinCnt":40,"isSfxMute":true,"lifeDate":"2023-01-02T00:00:00Z","blitzRank":-2})",
         with([](GameData& g) { g.blitzRank = 0; }), "blitzRank -2 -> 0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        gt::MemoryPrefs store;
        Data d(store, [] { return kNow; });
        store.SetString("GameData", c.stored);
        logs.clear();
        d.LoadGameData();
        EXPECT_EQ(d._gameData, c.expected);
        EXPECT_EQ(store.GetString("GameData"), ToJson(c.expected)) << "the repaired record is stored";
        // One load gives one line, even when two members were repaired.
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].find(c.logMentions), std::string::npos) << logs[0];
        EXPECT_EQ(store.KeptAside().size(), c.keptAside ? 1u : 0u);
    }
}

// Both numbers sit at the edge of what is allowed: lives have no lower bound, and coins may fill a
// signed 32-bit integer. Loading must not treat either as a value to repair, since a repair would
// write to the store and log a line.
TEST_F(DataTest, WhatTheRulesAllowLoadsUnchangedAndWritesNothing) {
    GameData g = GameData::New(kNow);
    g.lifeCnt = -1; // spent below zero: the rules store it so
    g.coinCnt = 2147483647;
    prefs.SetString("GameData", ToJson(g));
    const int writes = prefs.WriteCount();
    logs.clear();
    data.LoadGameData();
    EXPECT_EQ(data._gameData, g);
    EXPECT_EQ(prefs.WriteCount(), writes);
    EXPECT_TRUE(logs.empty());
}

TEST_F(DataTest, LifeCountIsCappedAtFiveButNotBelowZero) {
    data.LoadGameData();
    data.SetLifeCnt(7);
    EXPECT_EQ(data.LifeCnt(), 5);
    data.SetLifeCnt(-1);
    EXPECT_EQ(data.LifeCnt(), -1);
    // The negative count reaches the store too, so it is still there after a restart.
    EXPECT_NE(Stored().find("\"lifeCnt\":-1"), std::string::npos);
}

// Each step changes one member, and the stored text is then compared with the whole record in
// memory. The count must rise by exactly one, so a setter that saved twice would fail as well as
// one that did not save.
TEST_F(DataTest, EveryStoredSetterWritesTheWholeRecordThrough) {
    data.LoadGameData();
    struct Step {
        const char* what;
        void (*apply)(Data&);
    };
    const std::vector<Step> steps = {
        {"coins", [](Data& d) { d.SetCoinCnt(600); }},
        {"lives", [](Data& d) { d.SetLifeCnt(3); }},
        {"life date", [](Data& d) { d.SetLifeDate(kNow + hours(1)); }},
        {"rank", [](Data& d) { d.SetBlitzRank(42); }},
        {"sfx", [](Data& d) { d.SetIsSfxMute(true); }},
        {"bgm", [](Data& d) { d.SetIsBgmMute(true); }},
        {"haptic", [](Data& d) { d.SetIsHapticOff(true); }},
    };
    for (const Step& s : steps) {
        const int writes = prefs.WriteCount();
        s.apply(data);
        EXPECT_EQ(prefs.WriteCount(), writes + 1) << s.what;
        EXPECT_EQ(Stored(), ToJson(data._gameData)) << s.what;
    }
    // The rank was set before the three switches, so finding it here shows that later saves carry
    // the earlier values along.
    EXPECT_EQ(GameDataFromJson(Stored())->blitzRank, 42);

    // The per-game counters are never stored.
    const int writes = prefs.WriteCount();
    data.SetScore(100);
    data.SetCombo(2);
    data.SetMoveCount(9);
    EXPECT_EQ(prefs.WriteCount(), writes);
}

TEST_F(DataTest, CoinsAreSavedBeforeListenersHearOfThem) {
    data.LoadGameData();
    std::string seen;
    int value = -1;
    // The listener reads the store at the moment it is called. If it were told before the save,
    // seen would still hold the old count of 0.
    data.AddEvent("SetCoinCountText", [&](int v) {
        value = v;
        seen = Stored();
    });
    data.SetCoinCnt(2000);
    EXPECT_EQ(value, 2000);
    EXPECT_NE(seen.find("\"coinCnt\":2000"), std::string::npos) << seen;
}

TEST_F(DataTest, MutingCallsIntoSoundBeforeSaving) {
    data.LoadGameData();
    using K = bridge::SoundCall::Kind;
    // The cases share one data object and run in this order, so each unmute starts from the muted
    // state left by the case before it. Only music is started again; unmuting effects makes no
    // sound call.
    const std::vector<std::pair<void (*)(Data&), std::vector<K>>> cases = {
        {[](Data& d) { d.SetIsSfxMute(true); }, {K::StopAllEffects}},
        {[](Data& d) { d.SetIsSfxMute(false); }, {}},
        {[](Data& d) { d.SetIsBgmMute(true); }, {K::StopAllMusic}},
        {[](Data& d) { d.SetIsBgmMute(false); }, {K::ReplayMusic}},
    };
    for (const auto& [apply, expected] : cases) {
        sounds.clear();
        apply(data);
        std::vector<K> kinds;
        for (const auto& c : sounds)
            kinds.push_back(c.kind);
        EXPECT_EQ(kinds, expected);
    }
}

TEST_F(DataTest, FailedSavesAreLoggedAndTheGameGoesOn) {
    data.LoadGameData();
    prefs.failWrites = true;
    logs.clear();
    data.SetCoinCnt(12);
    EXPECT_EQ(data.CoinCnt(), 12);
    // Must stop the test when the list is empty, because back() on an empty vector is undefined.
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(logs.back().find("saving"), std::string::npos);
}

TEST_F(DataTest, ASecondInstanceLeavesInstAlone) {
    {
        gt::MemoryPrefs other;
        Data second(other);
        EXPECT_EQ(Data::Inst, &data);
    }
    // Checked again after second is destroyed, because its destructor must not clear an Inst that
    // points to another object.
    EXPECT_EQ(Data::Inst, &data);
}

// ---- notification by handler name ----

TEST_F(DataTest, AHandlerHearsEveryKeywordItsNameContains) {
    struct Case {
        const char* handler;
        std::vector<std::string> hears; // of Score, Combo, MoveCount, CoinCount
    };
    const std::vector<Case> cases = {
        {"SetCoinCountText", {"CoinCount"}},
        {"OnScoreChanged", {"Score"}},
        {"ScoreAndComboView", {"Score", "Combo"}},
        {"OnMoveCountChanged", {"MoveCount"}},
        {"onscorechanged", {}}, // the test is case-sensitive
        {"CoinCnt", {}},        // the property's own name is not the keyword
        {"Refresh", {}},
    };
    for (const Case& c : cases) {
        gt::MemoryPrefs store;
        Data d(store);
        // Loading comes before AddEvent, so nothing that happens during the load can be counted as
        // heard.
        d.LoadGameData();
        std::vector<std::string> heard;
        std::vector<int> values;
        d.AddEvent(c.handler, [&](int v) { values.push_back(v); });
        d.SetScore(11);
        // The handler is not told which property changed, so the test infers it: if values has
        // grown past heard, the setter just called must have reached it. For ScoreAndComboView
        // this gives values 11 and 22 beside Score and Combo, and index i matches in both lists.
        if (values.size() > heard.size()) heard.push_back("Score");
        d.SetCombo(22);
        if (values.size() > heard.size()) heard.push_back("Combo");
        d.SetMoveCount(33);
        if (values.size() > heard.size()) heard.push_back("MoveCount");
        d.SetCoinCnt(44);
        if (values.size() > heard.size()) heard.push_back("CoinCount");
        EXPECT_EQ(heard, c.hears) << c.handler;
        // Each hears the value its property now holds.
        for (std::size_t i = 0; i < heard.size(); ++i) {
            const int expected = heard[i] == "Score"       ? 11
                                 : heard[i] == "Combo"     ? 22
                                 : heard[i] == "MoveCount" ? 33
                                                           : 44;
            EXPECT_EQ(values[i], expected) << c.handler << " " << heard[i];
        }
    }
}

TEST_F(DataTest, HandlersRunInRegistrationOrderAndTwiceWhenAddedTwice) {
    std::string order;
    data.AddEvent("ScoreA", [&](int) { order += 'A'; });
    data.AddEvent("ScoreB", [&](int) { order += 'B'; });
    // The same name as the first handler but a lower-case mark, so the order string shows which of
    // the two registrations ran.
    data.AddEvent("ScoreA", [&](int) { order += 'a'; });
    data.SetScore(1);
    EXPECT_EQ(order, "ABa");

    // Removal takes the most recent registration of that name.
    order.clear();
    data.RemoveEvent("ScoreA");
    data.SetScore(2);
    EXPECT_EQ(order, "AB");

    // Equal names of different owners are told apart.
    int x = 0, y = 0;
    data.AddEvent(
        "ScoreView", [&](int) { order += 'x'; }, &x);
    data.AddEvent(
        "ScoreView", [&](int) { order += 'y'; }, &y);
    // The owner decides here: x was added before y, so removal by name alone would have taken y
    // instead.
    data.RemoveEvent("ScoreView", &x);
    order.clear();
    data.SetScore(3);
    EXPECT_EQ(order, "ABy");
}

TEST_F(DataTest, TheWalkRereadsTheListAtEveryStep) {
    std::string order;
    // A removes itself: the list shifts down, so the walk's next step lands past B.
    data.AddEvent("ScoreA", [&](int) {
        order += 'A';
        data.RemoveEvent("ScoreA");
    });
    data.AddEvent("ScoreB", [&](int) { order += 'B'; });
    data.AddEvent("ScoreC", [&](int) {
        order += 'C';
        data.RemoveEvent("ScoreD"); // a later handler removed before its turn never runs
        data.AddEvent("ScoreE", [&](int) { order += 'E'; }); // one added during the walk runs in it
    });
    data.AddEvent("ScoreD", [&](int) { order += 'D'; });
    // The walk goes by index. At 0, A removes itself and leaves B, C, D. At 1 it finds C, which
    // removes D and adds E, leaving B, C, E. At 2 it finds E, so B is skipped in this round.
    data.SetScore(1);
    EXPECT_EQ(order, "ACE");
    EXPECT_EQ(data.EventCount(), 3); // B, C, E

    order.clear();
    // Starts from B, C, E. B is no longer skipped, since nothing ahead of it is removed. D is
    // already gone, so C's removal changes nothing, and its new E makes the list B, C, E, E.
    data.SetScore(2);
    EXPECT_EQ(order, "BCEE"); // C added a second E, which also runs
}
