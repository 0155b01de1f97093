// The HUD: number formats, opening for a mode, the Blitz countdown, the Endless
// bomb controls, and the announcement queue.
#include "flow/FlowFixture.hpp"
#include "flow/HudWidgets.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Root.hpp"

#include <optional>

namespace {

using K = bridge::SoundCall::Kind;
using S = bridge::Sound;

// Opens no mode by itself: a test that needs a panel calls ui.Enter first. The UI manager and the
// board owner share this one HUD and scene.
struct GameUITest : ::testing::Test, FlowScene {};

} // namespace

TEST(HudFormat, ThousandsAndMinutesSeconds) {
    // Covers both sides of the first comma, a minus sign that must not count as a digit of a
    // group, and the largest 32-bit value.
    const std::vector<std::pair<long long, const char*>> thousands = {{0, "0"},
                                                                      {999, "999"},
                                                                      {1000, "1,000"},
                                                                      {310000, "310,000"},
                                                                      {1234567, "1,234,567"},
                                                                      {-1234, "-1,234"},
                                                                      {2147483647, "2,147,483,647"}};
    for (const auto& [n, text] : thousands)
        EXPECT_EQ(hud::Thousands(n), text);

    // Seconds are cut off, not rounded: 59.99 reads 0:59 and 9.7 reads 0:09. 125.5 splits into 2
    // minutes and 5 whole seconds.
    const std::vector<std::pair<float, const char*>> times = {
        {60, "1:00"}, {59.99f, "0:59"}, {9.7f, "0:09"}, {10, "0:10"}, {0, "0:00"}, {125.5f, "2:05"}};
    for (const auto& [t, text] : times)
        EXPECT_EQ(hud::MinutesSeconds(t), text) << t;
}

TEST_F(GameUITest, EnterOpensTheModesPanelWithItsMusic) {
    ui.Enter(eGameMode::Blitz);
    EXPECT_TRUE(ui.IsOpen());
    EXPECT_TRUE(ui.blitz->IsOpen());
    EXPECT_FALSE(ui.endless->IsOpen());
    EXPECT_EQ(ui._gameModeTxt->text->text, "BLITZ");
    // The full minute is on the panel before any time has been given to it.
    EXPECT_EQ(ui.blitz->_timerTxt->text->text, "1:00");
    EXPECT_EQ(CountOf(K::PlayMusic, S::Game_music_2), 1);

    // Called without an Exit in between: entering a mode must itself close the panel of the other
    // one.
    ui.Enter(eGameMode::Endless);
    EXPECT_TRUE(ui.endless->IsOpen());
    EXPECT_FALSE(ui.blitz->IsOpen());
    EXPECT_EQ(ui._gameModeTxt->text->text, "ENDLESS");
    EXPECT_EQ(CountOf(K::PlayMusic, S::Game_music), 1);

    ui.Exit();
    EXPECT_FALSE(ui.IsOpen());
    EXPECT_FALSE(ui.endless->IsOpen());
    EXPECT_EQ(ui._scoreTxt->text->text, "0");
}

TEST_F(GameUITest, TheCountdownShowsTheTimeItIsGiven) {
    gm._mode = eGameMode::Blitz;
    ui.Enter(eGameMode::Blitz);
    BlitzModeUI& b = *ui.blitz;
    struct Case {
        float time;
        const char* text;
        bool red;
    };
    // The warning starts at exactly 10 seconds. 10.01 and 10.0 both read 0:10, but only the second
    // is red, so the colour depends on the time itself and not on the text.
    for (const Case& c : std::vector<Case>{{45.5f, "0:45", false},
                                           {10.01f, "0:10", false},
                                           {10.0f, "0:10", true},
                                           {9.7f, "0:09", true},
                                           {0.4f, "0:00", true}}) {
        b.SetTimer(c.time);
        EXPECT_EQ(b._timerTxt->text->text, c.text) << c.time;
        EXPECT_EQ(b._timerImg->sprite->color == b._timerColor_10s, c.red) << c.time;
        EXPECT_EQ(b._warningTimer_10s->ActiveSelf(), c.red) << c.time;
        // The gauge is the share of a 60 second game: 45.5 seconds give about 0.758.
        EXPECT_NEAR(b._timerSd.Value(), c.time / 60.0f, 1e-4f);
    }
    b.SetTimer(-0.2f); // time is up: the panel keeps its last reading
    EXPECT_EQ(b._timerTxt->text->text, "0:00");
}

TEST_F(GameUITest, BombControlsFollowTheBombsInHand) {
    gm._mode = eGameMode::Endless;
    ui.Enter(eGameMode::Endless);
    EndlessModeUI& e = *ui.endless;

    // With no bomb in hand the toggle is greyed out and a tap on it changes nothing.
    e.SetBombCount(0);
    EXPECT_EQ(e._bombCntTxt->text->text, "0");
    EXPECT_EQ(e._bombImg->sprite->color, e._disableColor);
    EXPECT_FALSE(e.ToggleInteractable());
    EXPECT_FALSE(e.ToggleIsOn());
    e.TapBombToggle();
    EXPECT_FALSE(e.ToggleIsOn());

    e.SetBombCount(1);
    // The panel and the board owner are each given the bomb here, and the board owner also gets
    // possible matches, so that the state is the one thing left to refuse the first tap below.
    gm._bombCnt = 1;
    gm._matchCnt = 4;
    EXPECT_EQ(e._bombImg->sprite->color, e._enableColor);
    EXPECT_TRUE(e.ToggleInteractable());

    gm._state = eState::Falling; // the board is resolving: the tap flips straight back
    e.TapBombToggle();
    EXPECT_FALSE(e.ToggleIsOn());
    EXPECT_EQ(gm._currBooster, eBooster::None);

    gm._state = eState::Idle;
    // Now the state allows it and the missing matches alone refuse the tap.
    gm._matchCnt = 0; // no move possible: also back
    e.TapBombToggle();
    EXPECT_FALSE(e.ToggleIsOn());

    gm._matchCnt = 4;
    // With a bomb in hand, an idle board and a possible match, the tap stays on and arms the
    // booster. The next tap switches it off and disarms it.
    e.TapBombToggle();
    EXPECT_TRUE(e.ToggleIsOn());
    EXPECT_EQ(gm._currBooster, eBooster::Bomb);
    e.TapBombToggle();
    EXPECT_EQ(gm._currBooster, eBooster::None);

    // The end-of-game offer arms it although no match is possible.
    gm._matchCnt = 0;
    gm._state = eState::NoMatch;
    // Goes past the conditions a tap must meet: with the same match count of 0, a tap flipped
    // straight back above.
    e.SetBombToggleValue(true);
    EXPECT_TRUE(e.ToggleIsOn());
    EXPECT_EQ(gm._currBooster, eBooster::Bomb);

    e.SetMatchCount(12);
    EXPECT_EQ(e._matchCntTxt->text->text, "12");
}

TEST_F(GameUITest, PraisesPlayOneAfterTheOtherWithTheirPicturesAndSounds) {
    ui.Enter(eGameMode::Endless);
    sounds.clear();
    ui.ShowPraise(2);
    ui.ShowPraise(5);
    // The praise on screen counts as pending until it has finished, so two calls give 2 although
    // one is already showing.
    EXPECT_EQ(ui.PendingAnnouncements(), 2);
    EXPECT_EQ(DirectionRoot::ShownArt(ui.Praise()._mainImg), "praise_good");
    EXPECT_EQ(CountOf(K::PlayEffect, S::ComboGoodNice), 1);
    // A praise makes its sound when its turn comes, not when it is queued.
    EXPECT_EQ(CountOf(K::PlayEffect, S::ComboExcellent), 0);

    StepSeconds(0.5f);
    EXPECT_EQ(DirectionRoot::ShownArt(ui.Praise()._mainImg), "praise_good"); // the second waits its turn
    EXPECT_LT(ui.Praise()._mainImg->sprite->color.a, 0.5f);                  // fading out

    // At 0.9 s in total the first praise is over and the second has taken its place on the same
    // image. Another 0.9 s is enough to empty the queue.
    StepSeconds(0.4f);
    EXPECT_EQ(DirectionRoot::ShownArt(ui.Praise()._mainImg), "praise_excellent");
    EXPECT_EQ(CountOf(K::PlayEffect, S::ComboExcellent), 1);
    EXPECT_TRUE(ui.Praise().node->ActiveSelf());
    StepSeconds(0.9f);
    EXPECT_EQ(ui.PendingAnnouncements(), 0);
    EXPECT_FALSE(ui.Praise().node->ActiveSelf());

    // Combo 3 leads to praise_nice and 4 to praise_excellent. The call with 5 above shows the same
    // picture as 4, so higher combos do not need art of their own there.
    EXPECT_EQ(PraiseDirection::GetIdx(3), 1);
    EXPECT_EQ(PraiseDirection::GetIdx(4), 2);
}

TEST_F(GameUITest, TheNoMatchNoticeCanBeAwaitedAndHoldsTheQueue) {
    ui.Enter(eGameMode::Endless);
    sounds.clear();
    // The two handles finish at different moments: the notice's when the notice has ended, the
    // praise's as soon as the praise has begun. Waiting on the second therefore does not wait for
    // the praise to leave the screen.
    gt::SeqHandle notice = ui.ShowNoMatch();
    gt::SeqHandle praise = ui.ShowPraise(3);
    EXPECT_TRUE(ui.NoMatch().node->ActiveSelf());
    EXPECT_EQ(DirectionRoot::ShownArt(ui.NoMatch()._mainImg), "no_match");
    EXPECT_TRUE(sounds.empty()); // the notice is silent

    // Together with the next step this brackets the length of the notice: still running after 1.9
    // s, over by 2.1 s.
    StepSeconds(1.9f);
    EXPECT_FALSE(notice.IsDone());
    EXPECT_FALSE(ui.Praise().node->ActiveSelf());
    StepSeconds(0.2f);
    EXPECT_TRUE(notice.IsDone());
    EXPECT_FALSE(ui.NoMatch().node->ActiveSelf());
    // Gives the queue one more frame to move on from the finished notice to the praise.
    Step();
    EXPECT_TRUE(praise.IsDone()); // it started once the notice left the queue
    EXPECT_EQ(DirectionRoot::ShownArt(ui.Praise()._mainImg), "praise_nice");
}

TEST_F(GameUITest, ReadyNamesTheModeThenGoAndEachPictureIsDrawnAtItsOwnSize) {
    struct Case {
        eGameMode mode;
        const char* ready;
    };
    for (const Case& c : {Case{eGameMode::Blitz, "ready_blitz"}, Case{eGameMode::Endless, "ready_endless"}}) {
        gm._mode = c.mode;
        ui.Enter(c.mode);
        bool opened = false;
        // The callback holds a reference to a local of this loop pass, so it must not run later
        // than the Exit at the end of the pass.
        ui.ShowGameStart([&opened] { opened = true; });
        ReadyDirection& r = ui.GameStartLabel();
        Step();
        EXPECT_EQ(DirectionRoot::ShownArt(r._readyImg), c.ready);
        EXPECT_TRUE(r._readyRtm->ActiveSelf());
        EXPECT_FALSE(r._goRtm->ActiveSelf());
        // At rest the picture is the art's own size: the size it is rasterised at ahead.
        EXPECT_EQ(r._readyImg->sprite->size, atlas.UI.UnitSize(c.ready));
        EXPECT_EQ(r._readyImg->sprite->sprite, atlas.UI.GetSprite(c.ready));
        // The ready picture gives way to the go picture within 1.1 s, and the callback has run 0.6
        // s after that.
        StepSeconds(1.1f);
        EXPECT_TRUE(r._goRtm->ActiveSelf());
        EXPECT_EQ(DirectionRoot::ShownArt(r._mainImg), "go");
        EXPECT_EQ(r._mainImg->sprite->size, atlas.UI.UnitSize("go"));
        StepSeconds(0.6f);
        EXPECT_TRUE(opened);
        ui.Exit();
    }

    // The praise, the notice and the grades too.
    ui.Enter(eGameMode::Endless);
    ui.ShowNoMatch();
    EXPECT_EQ(ui.NoMatch()._mainImg->sprite->size, atlas.UI.UnitSize("no_match"));
    // The notice would hold the queue for about two seconds. Leaving and entering again empties
    // it, so the praise below starts at once and its picture can be checked without stepping.
    ui.Exit();
    ui.Enter(eGameMode::Endless);
    ui.ShowPraise(4);
    EXPECT_EQ(ui.Praise()._mainImg->sprite->size, atlas.UI.UnitSize("praise_excellent"));
    ui.Exit();
}

TEST_F(GameUITest, AnnouncementArtThatIsMissingShowsThePlaceholderAtAVisibleSize) {
    // The size passed in is only a fallback: it is used with the placeholder, while art that
    // exists brings its own size and ignores it.
    const DirectionArt missing = DirectionArt::Find("no_such_announcement", {500, 200});
    EXPECT_EQ(missing.sprite, &atlas.Placeholder());
    EXPECT_EQ(missing.size, (gt::Vector2{500, 200}));
    const DirectionArt found = DirectionArt::Find("go", {500, 200});
    EXPECT_EQ(found.sprite, atlas.UI.GetSprite("go"));
    EXPECT_GT(found.size.x, 100.0f);
    EXPECT_NE(found.size, (gt::Vector2{500, 200}));
}

TEST_F(GameUITest, ExitStopsAnnouncementsAndEmptiesTheQueue) {
    ui.Enter(eGameMode::Endless);
    ui.ShowNoMatch();
    ui.ShowPraise(2);
    // Leaves while the notice is showing and the praise is still waiting, so both the running and
    // the queued announcement have to go.
    ui.Exit();
    EXPECT_EQ(ui.PendingAnnouncements(), 0);
    EXPECT_FALSE(ui.NoMatch().node->ActiveSelf());
    StepSeconds(3);
    EXPECT_FALSE(ui.Praise().node->ActiveSelf());

    // The queue works again in the next game.
    ui.Enter(eGameMode::Endless);
    // Nothing is ahead of it in the queue, so the praise shows in the same call, before any frame.
    ui.ShowPraise(2);
    EXPECT_TRUE(ui.Praise().node->ActiveSelf());
}

TEST_F(GameUITest, UIManagerStartsAndLeavesAGame) {
    // The mode is chosen on the manager first; GameStart then hands it to the board owner and
    // opens the matching panel.
    uiManager._mode = eGameMode::Endless;
    uiManager.GameStart();
    EXPECT_TRUE(ui.endless->IsOpen());
    EXPECT_EQ(gm._mode, eGameMode::Endless);
    EXPECT_EQ(UIManager::Inst, &uiManager);
    EXPECT_EQ(UIManager::Inst->GetGameUI(), &ui);
    sounds.clear();
    uiManager.GameExit();
    EXPECT_FALSE(ui.IsOpen());
    EXPECT_EQ(CountOf(K::PlayMusic, S::Game_map_music), 1);
}

TEST_F(GameUITest, TheTopOfTheHudStaysUnderTheTopOfTheSafeAreaInEveryWindow) {
    // The screen is global state that outlives the fixture, so it is saved here and put back at
    // the end; otherwise later tests would run in the last window of the table.
    const gt::ScreenState saved = gt::Screen::Get();
    gt::ui::Root interface(&canvas);
    ui.SetInterface(interface, [] {});
    struct Case {
        int width, height;
        float safeTop; // window pixels kept clear at the top (a notch)
        float shift;   // how far the top pieces move up from their 9:16 place, canvas units
    };
    // The shift is half the height gained over 9:16, with the width taken as 720 units. 720x1680
    // gains 1680 - 1280 = 400, so the top rises 200; 450x1050 has the same shape and the same
    // shift. A notch of 60 pixels takes 60 off again, leaving 140.
    for (const Case& c : std::vector<Case>{{720, 1280, 0, 0},
                                           {1080, 1920, 0, 0},
                                           {720, 1680, 0, 200},
                                           {450, 1050, 0, 200},
                                           {1600, 900, 0, 0},   // landscape: the portrait area is full height
                                           {450, 1400, 0, 200}, // taller than 9:21: bars above and below
                                           {720, 1680, 60, 140}}) {
        gt::Screen::Set({c.width, c.height, 1.0f});
        // The safe area is given in window pixels from the top: a notch of 60 in 720x1680 leaves a
        // rectangle starting at 60 and 1620 high. Without a notch the area is cleared, so nothing
        // carries over from another case.
        if (c.safeTop > 0)
            interface.SetSafeArea(gt::Screen::Rect{0, c.safeTop, static_cast<float>(c.width),
                                                   static_cast<float>(c.height) - c.safeTop});
        else
            interface.SetSafeArea(std::nullopt);
        // Comes after the window and safe area are set and before Enter, so the HUD is opened
        // against the layout of this case.
        interface.Update();
        ui.Enter(eGameMode::Blitz);
        EXPECT_NEAR(ui.Top()->localPosition.y, c.shift, 0.01f) << c.width << "x" << c.height;
        // The score and the countdown move with it; the announcements keep their place.
        EXPECT_EQ(ui._scoreTxt->Parent(), ui.Top());
        EXPECT_EQ(ui.blitz->_timerTxt->Parent()->Parent(), ui.Top());
        EXPECT_EQ(ui.GameEndLabel().node->Parent(), ui.Root());
        // The pause button sits in the same corner, above the mode's name.
        const gt::ui::Rect pause = ui.PauseButton()->CanvasRect();
        // Canvas rectangles start at their lower edge and y grows upward, so y + h is the top
        // edge. The button's top must lie 20 units below that of the safe area.
        const float safeTop =
            interface.FitRect(gt::ui::Fit::SafeArea).y + interface.FitRect(gt::ui::Fit::SafeArea).h;
        EXPECT_NEAR(pause.y + pause.h, safeTop - 20, 0.5f) << c.width << "x" << c.height;
        ui.Exit();
    }
    gt::Screen::Set(saved);
}
