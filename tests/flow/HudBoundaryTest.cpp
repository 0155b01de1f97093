// The HUD at its boundaries: the end grades and their sounds, the order of the
// announcement queue across kinds, and the blinking rules of the two warnings
// (the last five seconds, few matches left).
#include "flow/FlowFixture.hpp"
#include "flow/Warnings.hpp"

#include <algorithm>
#include <string>

namespace {

using K = bridge::SoundCall::Kind;
using S = bridge::Sound;

struct HudBoundaryTest : ::testing::Test, FlowScene {};

} // namespace

TEST_F(HudBoundaryTest, EndGradesTurnAtFiftyAndOneHundredFiftyThousand) {
    struct Case {
        int score;
        int grade;
        const char* art;
        S sound;
    };
    for (const Case& c : std::vector<Case>{{-5, 0, "end_gameover", S::GameOver},
                                           {49999, 0, "end_gameover", S::GameOver},
                                           {50000, 1, "end_good", S::Good},
                                           {99999, 1, "end_good", S::Good},
                                           {100000, 2, "end_nice", S::Nice},
                                           {149999, 2, "end_nice", S::Nice},
                                           {150000, 3, "end_excellent", S::Excellent},
                                           {2000000000, 3, "end_excellent", S::Excellent}}) {
        EXPECT_EQ(EndDirection::GetIdx(c.score), c.grade) << c.score;
        gm._mode = eGameMode::Blitz;
        ui.Enter(eGameMode::Blitz);
        data.SetScore(c.score);
        sounds.clear();
        gt::SeqHandle end = ui.ShowGameEnd();
        EXPECT_EQ(DirectionRoot::ShownArt(ui.GameEndLabel()._mainImg), c.art) << c.score;
        EXPECT_EQ(CountOf(K::PlayEffect, c.sound), 1) << c.score;
        // The announcement takes a second, then the HUD holds it one more.
        StepSeconds(1.9f);
        EXPECT_FALSE(end.IsDone());
        StepSeconds(0.2f);
        EXPECT_TRUE(end.IsDone());
        EXPECT_FALSE(ui.GameEndLabel().node->ActiveSelf());
        ui.Exit();
    }
}

TEST_F(HudBoundaryTest, AnnouncementsPlayInTheOrderAskedOneAtATime) {
    gm._mode = eGameMode::Endless;
    ui.Enter(eGameMode::Endless);
    bool opened = false;
    ui.ShowGameStart([&opened] { opened = true; });
    ui.ShowPraise(2);
    ui.ShowNoMatch();
    data.SetScore(60000);
    gt::SeqHandle end = ui.ShowGameEnd();
    EXPECT_EQ(ui.PendingAnnouncements(), 4);

    // Which announcement shows, frame by frame, with each change noted once.
    std::string order;
    int shownAtOnce = 0;
    for (int f = 0; f < 60 * 10 && !end.IsDone(); ++f) {
        const bool on[4] = {ui.GameStartLabel().node->ActiveSelf(), ui.Praise().node->ActiveSelf(),
                            ui.NoMatch().node->ActiveSelf(), ui.GameEndLabel().node->ActiveSelf()};
        shownAtOnce = std::max(shownAtOnce, static_cast<int>(on[0]) + on[1] + on[2] + on[3]);
        for (int i = 0; i < 4; ++i)
            if (on[i] && (order.empty() || order.back() != "RPNE"[i])) order += "RPNE"[i];
        Step();
    }
    EXPECT_TRUE(end.IsDone());
    EXPECT_TRUE(opened);
    EXPECT_EQ(order, "RPNE");
    EXPECT_EQ(shownAtOnce, 1);
    EXPECT_EQ(ui.PendingAnnouncements(), 0);
}

TEST_F(HudBoundaryTest, TheFiveSecondWarningBlinksOnceStartedAndStopsWithTheTime) {
    gm._mode = eGameMode::Blitz;
    ui.Enter(eGameMode::Blitz);
    BlitzModeUI& b = *ui.blitz;
    Warning5s& w = b.Warning();

    b.SetTimer(5.01f);
    EXPECT_FALSE(w.IsEnter());
    b.SetTimer(5.0f);
    EXPECT_TRUE(w.IsEnter());
    EXPECT_TRUE(w.node->ActiveSelf());
    EXPECT_EQ(w.Alpha(), 0.0f);

    // Called in every frame of the last seconds, it does not restart: the alpha
    // climbs to full in half a second, falls back to nothing in the next half.
    float time = 5.0f, peak = 0;
    for (int f = 0; f < 30; ++f) {
        Step();
        time -= 1.0f / 60;
        b.SetTimer(time);
        peak = std::max(peak, w.Alpha());
    }
    EXPECT_NEAR(w.Alpha(), 1.0f, 0.04f);
    for (int f = 0; f < 30; ++f) {
        Step();
        time -= 1.0f / 60;
        b.SetTimer(time);
    }
    EXPECT_NEAR(w.Alpha(), 0.0f, 0.04f);
    EXPECT_LE(peak, 1.0f);

    b.SetTimer(-0.01f); // time is up
    EXPECT_FALSE(w.IsEnter());
    EXPECT_FALSE(w.node->ActiveSelf());

    // The end state stops it too; so does leaving the game in its last seconds,
    // so that the next game's first minute does not blink.
    b.SetTimer(3);
    b.GameEnd();
    EXPECT_FALSE(w.IsEnter());
    b.SetTimer(3);
    ui.Exit();
    ui.Enter(eGameMode::Blitz);
    EXPECT_FALSE(w.IsEnter());
    EXPECT_FALSE(w.node->ActiveSelf());
}

TEST_F(HudBoundaryTest, TheMatchWarningShowsAtThreeAndBlinksFasterBelowTwo) {
    gm._mode = eGameMode::Endless;
    ui.Enter(eGameMode::Endless);
    EndlessModeUI& e = *ui.endless;
    WarningMatchCount& w = e.Warning();

    struct Case {
        int count;
        bool shown;
        int level;
    };
    for (const Case& c : std::vector<Case>{
             {4, false, -1}, {3, true, 0}, {2, true, 0}, {1, true, 1}, {0, true, 1}, {12, false, -1}}) {
        e.SetMatchCount(c.count);
        EXPECT_EQ(w.node->ActiveSelf(), c.shown) << c.count;
        EXPECT_EQ(w._mainImg->ActiveSelf(), c.shown) << c.count << ": the picture shows with it";
        EXPECT_EQ(w.Level(), c.level) << c.count;
    }

    // Three matches: a slow blink to half alpha.
    e.SetMatchCount(3);
    float peak = 0;
    for (int f = 0; f < 30; ++f) {
        Step();
        peak = std::max(peak, w.Alpha());
    }
    EXPECT_NEAR(peak, 0.5f, 0.02f);
    EXPECT_NEAR(w.Alpha(), 0.5f, 0.02f); // half a second up at one per second

    // Down to one: the blink in progress finishes slowly and half ...
    e.SetMatchCount(1);
    int frames = 0;
    while (w.Alpha() > 0 && frames < 120) {
        Step();
        ++frames;
        peak = std::max(peak, w.Alpha());
    }
    EXPECT_NEAR(frames, 30, 2) << "fades out at the slow speed";
    EXPECT_NEAR(peak, 0.5f, 0.02f);
    // ... then the next ones are fast and full: up to 1 in half a second.
    peak = 0;
    for (int f = 0; f < 30; ++f) {
        Step();
        peak = std::max(peak, w.Alpha());
    }
    EXPECT_NEAR(peak, 1.0f, 0.04f);

    // Its end state stops it and resets it; so does leaving the game.
    e.GameEnd();
    EXPECT_FALSE(w.IsShowing());
    EXPECT_EQ(w.Level(), -1);
    e.SetMatchCount(2);
    ui.Exit();
    ui.Enter(eGameMode::Endless);
    EXPECT_FALSE(w.IsShowing());
    EXPECT_FALSE(w.node->ActiveSelf());
}
