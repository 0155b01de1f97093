// The life refill clock on a record whose clock the test sets: lives earned while
// the game was closed arrive at once up to the cap, the date keeps the remainder
// of the current period, and a clock set back never grants a life nor keeps the
// player waiting for days.
#include "lobby/LifeClock.hpp"
#include "platform/Prefs.hpp"
#include "player/Data.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace std::chrono_literals;

namespace {

UtcTime Noon() {
    return UtcTime(std::chrono::duration_cast<UtcTicks>(
               std::chrono::sys_days(std::chrono::year(2026) / 12 / 23).time_since_epoch())) +
           12h;
}

struct Clocked {
    gt::MemoryPrefs prefs;
    UtcTime now = Noon();
    Data data{prefs, [this] { return now; }};
    Clocked() { data.LoadGameData(); }

    lives::Tick Tick() { return lives::LobbyTimer(data, now); }
    std::string Countdown(const lives::Tick& t) {
        if (t.full) return "MAX";
        char buf[16];
        return std::string(lives::FormatCountdown(buf, t.remaining));
    }
};

struct Case {
    const char* what;
    std::int32_t lives;
    UtcTicks dateAgo; // negative: the date lies ahead of the clock
    std::int32_t livesAfter;
    UtcTicks dateMoved; // how far the date moved forward
    const char* shown;
};

TEST(LifeClock, GrantsTheLivesEarnedSinceTheDateUpToTheCap) {
    const UtcTicks m = std::chrono::duration_cast<UtcTicks>(1min);
    const UtcTicks s = std::chrono::duration_cast<UtcTicks>(1s);
    const Case cases[] = {
        {"4 lives, 12 minutes: one life (the cap)", 4, 12 * m, 5, 5 * m, "MAX"},
        {"2 lives, 12 minutes: two lives, 3 minutes to the next", 2, 12 * m, 4, 10 * m, "03:00"},
        {"0 lives after three hours closed", 0, 180 * m, 5, 25 * m, "MAX"},
        {"3 lives, 4:59.5: no life yet", 3, 5 * m - s / 2, 3, UtcTicks(0), "00:00"},
        {"3 lives, exactly five minutes", 3, 5 * m, 4, 5 * m, "05:00"},
        {"1 life, nothing elapsed", 1, UtcTicks(0), 1, UtcTicks(0), "05:00"},
        {"clock set back 3 minutes: no life, the wait grows", 3, -3 * m, 3, UtcTicks(0), "08:00"},
        {"clock set back exactly the tolerance", 3, -5 * m, 3, UtcTicks(0), "10:00"},
        {"full count: nothing moves", 5, 600 * m, 5, UtcTicks(0), "MAX"},
    };
    for (const Case& c : cases) {
        Clocked t;
        t.data.SetLifeCnt(c.lives);
        const UtcTime date = t.now - c.dateAgo;
        t.data.SetLifeDate(date);
        const lives::Tick tick = t.Tick();
        EXPECT_EQ(t.data.LifeCnt(), c.livesAfter) << c.what;
        EXPECT_EQ(tick.granted, c.livesAfter - c.lives) << c.what;
        EXPECT_EQ(t.data.LifeDate() - date, c.dateMoved) << c.what;
        EXPECT_EQ(t.Countdown(tick), c.shown) << c.what;
        EXPECT_FALSE(tick.reset) << c.what;
    }
}

TEST(LifeClock, EveryChangeIsStoredAtOnce) {
    Clocked t;
    t.data.SetLifeCnt(2);
    t.data.SetLifeDate(t.now - 12min);
    t.Tick();
    // A second record read from the same store sees the granted lives and the moved date.
    gt::MemoryPrefs& store = t.prefs;
    Data reread(store, [&] { return t.now; });
    reread.LoadGameData();
    EXPECT_EQ(reread.LifeCnt(), 4);
    EXPECT_EQ(reread.LifeDate(), t.now - 2min);
}

TEST(LifeClock, ARefillStoresItsLivesAndItsDateInOneWrite) {
    // Two writes would leave a record with the lives granted but the date not yet moved: a run
    // stopped between them would grant the same lives again when it starts next.
    Clocked t;
    t.data.SetLifeCnt(1);
    t.data.SetLifeDate(t.now - 11min);
    const int before = t.prefs.WriteCount();
    EXPECT_EQ(t.Tick().granted, 2);
    EXPECT_EQ(t.prefs.WriteCount(), before + 1);
    Data reread(t.prefs, [&] { return t.now; });
    reread.LoadGameData();
    EXPECT_EQ(reread.LifeCnt(), 3);
    EXPECT_EQ(reread.LifeDate(), t.now - 1min);
    EXPECT_EQ(lives::LobbyTimer(reread, t.now).granted, 0) << "nothing granted twice";
    // A tick with nothing to grant writes nothing.
    t.now += 1min;
    t.Tick();
    EXPECT_EQ(t.prefs.WriteCount(), before + 1);
}

TEST(LifeClock, AClockSetBackDaysRestartsTheWaitFromNowAndNeverGrants) {
    Clocked t;
    t.data.SetLifeCnt(1);
    t.data.SetLifeDate(t.now + 48h); // written before the device clock went back two days
    lives::Tick tick = t.Tick();
    EXPECT_TRUE(tick.reset);
    EXPECT_EQ(t.data.LifeCnt(), 1);
    EXPECT_EQ(t.data.LifeDate(), t.now);
    EXPECT_EQ(t.Countdown(tick), "05:00") << "five minutes to wait, not two days";
    // Going on from there the clock runs normally.
    t.now += 5min;
    tick = t.Tick();
    EXPECT_EQ(t.data.LifeCnt(), 2);
    EXPECT_FALSE(tick.reset);
    EXPECT_EQ(t.Countdown(tick), "05:00");
    // A clock that keeps going backwards never grants anything either.
    for (int i = 0; i < 10; ++i) {
        t.now -= 1min;
        t.Tick();
    }
    EXPECT_EQ(t.data.LifeCnt(), 2);
}

TEST(LifeClock, AClockSetForwardGrantsAtMostTheCap) {
    Clocked t;
    t.data.SetLifeCnt(0);
    t.data.SetLifeDate(t.now);
    t.now += 24h * 3650; // ten years on
    const lives::Tick tick = t.Tick();
    EXPECT_EQ(t.data.LifeCnt(), 5);
    EXPECT_EQ(tick.granted, 5);
    EXPECT_TRUE(tick.full);
    // The date stays where the last granted period ended (the next spend from a
    // full count restarts the clock).
    EXPECT_EQ(t.data.LifeDate(), Noon() + 25min);
}

TEST(LifeClock, ARecordWithoutADateGetsItsLivesBack) {
    Clocked t;
    t.data.SetLifeCnt(0);
    t.data.SetLifeDate(MinUtcTime); // a stored text that lost its date
    t.Tick();
    EXPECT_EQ(t.data.LifeCnt(), 5);
}

TEST(LifeClock, TheCountdownDropsFractionsAndNeverShowsHours) {
    char buf[16];
    const auto ticks = [](auto d) { return std::chrono::duration_cast<UtcTicks>(d); };
    EXPECT_EQ(lives::FormatCountdown(buf, ticks(299s + 999ms)), "04:59");
    EXPECT_EQ(lives::FormatCountdown(buf, ticks(10min)), "10:00");
    EXPECT_EQ(lives::FormatCountdown(buf, ticks(-1s)), "00:00");
}

} // namespace
