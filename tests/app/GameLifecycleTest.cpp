// Whole games in the real scene (the app's own assembly on the headless
// backend), played by script: a life per game, the result and its retry and
// exit, the Endless bomb question, the offer and its answers (back key
// included), the pause with its clocks, Leave, focus loss and the back key,
// and a damaged leaderboard file under the result.
#include "../services/ServiceTestSupport.hpp"
#include "app/Bot.hpp"
#include "app/HeadlessGame.hpp"
#include "board/GameManager.hpp"
#include "flow/BlitzSystem.hpp"
#include "flow/GameUI.hpp"
#include "flow/HudWidgets.hpp"
#include "platform/Log.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Inspect.hpp"
#include "platform/ui/Root.hpp"
#include "player/Data.hpp"
#include "popups/GamePause.hpp"
#include "popups/PopupContainer.hpp"
#include "popups/UIManager.hpp"
#include "services/ads/AdsManager.hpp"

#include "HeadlessGameFixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Plays input on the fixture's running game. Press, Tap and Drag each build an input script that
// begins on the backend's current frame, then step far enough to play it, so calling one moves the
// game on by one, two or five frames. The other helpers read the board through the singletons or
// step until a state is reached. All of them need Start to have run first, since it creates the
// game they reach into.
class GameLifecycleTest : public HeadlessGameFixture {
public:
    GameUI& Hud() { return *UIManager::Inst->GetGameUI(); }

    // The start announcement has played and the board takes input.
    bool Opened() {
        // isGameEnd stays true until the opening is over, so its fall marks the start of play. The
        // wait gives up after 300 frames and returns false, which is why callers assert it.
        return StepUntil([this] { return !Gm().isGameEnd; }, 300);
    }
    void Press(gt::Key key) {
        gt::InputScript s;
        // Script events carry frame numbers, so the key goes on the frame about to run and the
        // single Step below plays it.
        s.KeyPress(game->Backend().FrameIndex(), key);
        game->Backend().SetScript(std::move(s));
        Step();
    }
    // Cell (0, 0) lies at the world origin and each cell is scaleX by scaleY, so cell (2, 4) is at
    // (2 * scaleX, 4 * scaleY). The main camera turns that into pixels, so the result holds only
    // for the camera's present view.
    gt::Vector2 ScreenOf(Position p) {
        return gt::Camera::Main().WorldToScreenPoint(
            {static_cast<float>(p.x) * Gm().scaleX, static_cast<float>(p.y) * Gm().scaleY, 0});
    }
    void Tap(Position p) {
        gt::InputScript s;
        const std::uint64_t f = game->Backend().FrameIndex();
        // Press and release fall on consecutive frames, so both steps below are needed; with one,
        // the release would not have been played when Tap returns.
        s.Press(f, ScreenOf(p)).Release(f + 1, ScreenOf(p));
        game->Backend().SetScript(std::move(s));
        Step(2);
    }
    void Drag(Position from, Position to) {
        gt::InputScript s;
        const gt::Vector2 a = ScreenOf(from), b = ScreenOf(to);
        // The drag goes half as far again as the distance between the two cells: from column 2 to
        // column 3 it ends at 3.5, past the centre of the target.
        s.Drag(game->Backend().FrameIndex(), a, a + (b - a) * 1.5f, 4);
        game->Backend().SetScript(std::move(s));
        Step(5);
    }
    // Three colours in diagonal stripes: no swap lines up three.
    void PaintNoMoves() {
        // The colour index is (x + y) % 3, so a row reads 0 1 2 0 1 2 and the next one 1 2 0 1 2
        // 0. Neighbours in a row or column always differ, and a swap brings at most two of a
        // colour together.
        static constexpr eColor stripes[] = {eColor::Yellow, eColor::Purple, eColor::Orange};
        for (int x = 0; x < Gm().mapSizeX; ++x)
            for (int y = 0; y < Gm().mapSizeY; ++y) {
                // The block is used without a null check, so every cell must be filled. NoMoveLeft
                // therefore waits for the board to settle before it paints.
                Block* b = Gm().currMap(x, y);
                b->_color = stripes[(x + y) % 3];
                // The item and its sprite are reset together, so what the block shows agrees with
                // what it holds.
                b->_item = eItem::None;
                b->ChangeItemSprite(eItem::None, true);
            }
    }
    // Leaves the Endless board without a move and waits for the bomb question.
    bool NoMoveLeft() {
        // After a blast the board may have run out of moves by itself already.
        const bool idle =
            StepUntil([this] { return Gm()._state == eState::Idle || Gm()._state == eState::NoMatch; });
        PaintNoMoves();
        // The search is run by hand in the same frame as the painting, so no frame can change the
        // board in between, and its verdict is read from _state right after.
        Gm().FindMatchSystem();
        // The second wait runs only if the search found no match. It also succeeds when the result
        // opens instead of the question, so a test that needs the question must still assert its
        // IsEnter.
        return idle && Gm()._state == eState::NoMatch &&
               StepUntil([this] { return Popups().AskUseBoosterPopup().IsEnter || Gm().ResultOpened(); });
    }
    bool Ended() {
        // Uses the default limit of 60 * 30 = 1800 frames; a game that has not shown its result by
        // then counts as a failure.
        return StepUntil([this] { return Gm().ResultOpened(); });
    }
    int EmptyCells() {
        int n = 0;
        for (int x = 0; x < Gm().mapSizeX; ++x)
            for (int y = 0; y < Gm().mapSizeY; ++y)
                n += Gm().currMap(x, y) == nullptr;
        return n;
    }
};

// ---- a life, the result, retry and exit ----

TEST_F(GameLifecycleTest, EachGameSpendsOneLifeAndRetryStartsTheSameModeAgain) {
    Start(Options::Mode::Blitz);
    Data& data = *Data::Inst;
    EXPECT_EQ(data.LifeCnt(), 4) << "the first game spends one of five";
    // Kept to compare after the retry: the first life spent starts the clock, and a second one
    // must not restart it.
    const UtcTime refillStart = data.LifeDate();
    EXPECT_NE(refillStart, MinUtcTime) << "spent from a full count, the refill clock starts";
    ASSERT_TRUE(Opened());
    EXPECT_EQ(data.LifeCnt(), 4) << "the start announcement spends nothing more";

    // Cuts the countdown to a tenth of a second, so the game ends by its own rule without a whole
    // minute being stepped.
    Gm()._timer = 0.1f;
    ASSERT_TRUE(Ended());
    ResultPopup& result = Popups().ResultPopup();
    EXPECT_TRUE(result.IsEnter);
    EXPECT_EQ(result._myScoreTxt->Value(), hud::Thousands(data.Score()));
    EXPECT_TRUE(UIManager::Inst->BlocksBoard());
    EXPECT_FALSE(Gm().GameInProgress());

    result._retryBtn->Click();
    Step();
    EXPECT_FALSE(result.IsEnter);
    EXPECT_EQ(Gm()._mode, eGameMode::Blitz);
    EXPECT_FALSE(Gm()._allBlock.empty());
    EXPECT_FALSE(Gm().ResultOpened());
    EXPECT_EQ(data.Score(), 0);
    EXPECT_EQ(data.LifeCnt(), 3) << "the retry's game spends its own life";
    EXPECT_EQ(data.LifeDate(), refillStart) << "the clock runs on from the first life spent";
    ASSERT_TRUE(Opened());
    // The bound leaves room for frames the countdown has already run, yet fails if the 0.1 set
    // above were carried into the new game.
    EXPECT_GT(Gm()._timer, 59.0f) << "a fresh countdown";
}

// A start with no life left (the developer keys start games without asking)
// costs nothing, stores no negative count, and says so once, not at every game.
TEST_F(GameLifecycleTest, StartsWithNoLifeLeftCostNothingAndSaySoOnce) {
    Start(Options::Mode::Blitz);
    Data& data = *Data::Inst;
    // Set after Start, because starting the first game has already spent a life of its own.
    data.SetLifeCnt(0);
    std::vector<std::string> log;
    // The sink writes into the local vector by reference, so the old sink must be back before the
    // vector goes out of scope. No fatal assertion stands between the two calls, so the restore is
    // not skipped.
    const gt::LogSink old =
        gt::SetLogSink([&log](gt::LogKind, std::string_view line) { log.emplace_back(line); });
    // Starts Blitz, Endless, Blitz, so the single message must also hold across a change of mode.
    for (int i = 0; i < 3; ++i)
        game->StartGame(i % 2 ? eGameMode::Endless : eGameMode::Blitz);
    gt::SetLogSink(old);
    EXPECT_EQ(data.LifeCnt(), 0);
    int told = 0;
    for (const std::string& line : log)
        told += line.find("no life left") != std::string::npos;
    EXPECT_EQ(told, 1);
}

TEST_F(GameLifecycleTest, LeavingForTheLobbyRemovesTheBoardAndNothingRunsOn) {
    Start(Options::Mode::Endless);
    ASSERT_TRUE(Opened());
    ASSERT_TRUE(NoMoveLeft());
    Popups().AskUseBoosterPopup()._cancelBtn->Click();
    ASSERT_TRUE(Ended());
    Popups().ResultPopup()._closeBtn->Click();
    Step();
    EXPECT_TRUE(Gm()._allBlock.empty());
    EXPECT_TRUE(Gm().isGameEnd);
    EXPECT_FALSE(Gm().HasRunningSequences());
    EXPECT_FALSE(Hud().IsOpen());
    EXPECT_EQ(Hud().PendingAnnouncements(), 0);
    // Gives a delayed step of the old game 120 frames in which to show itself; the check before
    // this covers only the moment of leaving.
    Step(120);
    EXPECT_FALSE(Gm().HasRunningSequences()) << "no sequence of the old game comes back";
    EXPECT_EQ(Data::Inst->LifeCnt(), 4);
}

// ---- the Endless bomb question and the offer ----

TEST_F(GameLifecycleTest, EndlessAsksAboutTheBombArmsItBlastsAndAsksAgainUntilDeclined) {
    Start(Options::Mode::Endless);
    ASSERT_TRUE(Opened());
    ASSERT_EQ(Gm()._bombCnt, 1);
    ASSERT_TRUE(NoMoveLeft());
    AskUseBoosterPopup& ask = Popups().AskUseBoosterPopup();
    ASSERT_TRUE(ask.IsEnter);
    EXPECT_EQ(ask._titleTxt->Value(), "INFO");
    EXPECT_EQ(ask._infoTxt->Value(), "DO YOU WAND TO USE THE BOMB ITEM?");
    EXPECT_TRUE(Gm().WaitingForAnswer());

    ask._okBtn->Click();
    // The click takes effect at once, before any frame is stepped, and the HUD's toggle must agree
    // with the manager's booster.
    EXPECT_EQ(Gm()._currBooster, eBooster::Bomb);
    EXPECT_TRUE(Hud().endless->ToggleIsOn());
    Step();
    Tap({2, 4});
    ASSERT_TRUE(StepUntil([this] { return Gm()._state == eState::Falling; }));
    EXPECT_EQ(Gm()._bombCnt, 0);
    EXPECT_EQ(Gm()._currBooster, eBooster::None);
    EXPECT_FALSE(Gm().isGameEnd) << "the blast gave the game another chance";

    // No move again: with no bomb left the question still comes (its ok would offer one).
    ASSERT_TRUE(NoMoveLeft());
    // Needed because NoMoveLeft would also have returned true had the game gone straight to its
    // result.
    ASSERT_TRUE(ask.IsEnter);
    ask._cancelBtn->Click();
    ASSERT_TRUE(Ended());
    EXPECT_FALSE(ask.IsEnter);
    EXPECT_TRUE(Popups().ResultPopup().IsEnter);
}

TEST_F(GameLifecycleTest, EveryNoToTheQuestionOrTheOfferEndsTheGame) {
    struct Case {
        const char* name;
        // Decides what the question's ok leads to: with a bomb it arms the bomb, without one it
        // opens the offer. The offer cases therefore start from zero bombs.
        bool bombInHand;
        std::function<void(GameLifecycleTest&)> answer;
    };
    const Case cases[] = {
        {"cancel", true, [](GameLifecycleTest& t) { t.Popups().AskUseBoosterPopup()._cancelBtn->Click(); }},
        {"back key on the question", true, [](GameLifecycleTest& t) { t.Press(gt::Key::Back); }},
        {"offer declined", false,
         [](GameLifecycleTest& t) {
             t.Popups().AskUseBoosterPopup()._okBtn->Click();
             // A fatal assertion inside a lambda leaves only the lambda. The loop body goes on
             // after it, so the checks that follow still run and may report further failures.
             ASSERT_TRUE(t.Popups().RewardPopup().IsEnter);
             t.Popups().RewardPopup()._noBtn->Click();
         }},
        {"back key on the offer", false,
         [](GameLifecycleTest& t) {
             t.Popups().AskUseBoosterPopup()._okBtn->Click();
             ASSERT_TRUE(t.Popups().RewardPopup().IsEnter);
             t.Press(gt::Key::Back);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a newly built game, so an armed bomb or an open popup cannot leak from
        // one case into the next.
        Start(Options::Mode::Endless);
        ASSERT_TRUE(Opened());
        if (!c.bombInHand) {
            // The count is set in both the manager and the HUD, so that the two agree.
            Gm()._bombCnt = 0;
            Hud().endless->SetBombCount(0);
        }
        ASSERT_TRUE(NoMoveLeft());
        c.answer(*this);
        EXPECT_FALSE(Gm().WaitingForAnswer());
        ASSERT_TRUE(Ended());
        EXPECT_EQ(Gm()._currBooster, eBooster::None);
        EXPECT_EQ(UIManager::Inst->OpenPopupStk.size(), 1u) << "only the result is open";
    }
}

TEST_F(GameLifecycleTest, BombFromTheOfferEndsTheNextNoMatchWithoutAsking) {
    Start(Options::Mode::Endless);
    ASSERT_TRUE(Opened());
    Gm()._bombCnt = 0;
    Hud().endless->SetBombCount(0);
    // The ad loads on another thread, so the wait also sleeps a millisecond per frame: up to 60 *
    // 20 = 1200 frames, which is at least 1.2 seconds of real time.
    ASSERT_TRUE(StepUntil([] { return AdsManager::Inst->IsRewardedLoaded(eRewardedAdType::BoosterBomb); },
                          60 * 20, true));
    ASSERT_TRUE(NoMoveLeft());
    Popups().AskUseBoosterPopup()._okBtn->Click();
    ASSERT_TRUE(Popups().RewardPopup().IsEnter);
    Popups().RewardPopup()._adBtn->Click();
    ASSERT_TRUE(UIManager::Inst->IsAdShowing());
    // The ad plays on game time to its end, then the reward shows; the ad is closed.
    ASSERT_TRUE(StepUntil([this] { return Popups().GetRewardPopup().IsEnter; }, 60 * 20, true));
    // The reward popup is already open while the ad still shows, so this press has to close the ad
    // and leave the popup for the click below.
    Press(gt::Key::Back);
    ASSERT_FALSE(UIManager::Inst->IsAdShowing());
    Popups().GetRewardPopup()._okBtn->Click();
    EXPECT_EQ(Gm().GetRewardCount(), 1);
    EXPECT_EQ(Gm()._bombCnt, 1);
    EXPECT_EQ(Gm()._currBooster, eBooster::Bomb) << "the offer's bomb is armed at once";
    Step();
    Tap({3, 3});
    ASSERT_TRUE(StepUntil([this] { return Gm()._state == eState::Falling; }));
    EXPECT_EQ(Gm()._bombCnt, 0);

    ASSERT_TRUE(StepUntil([this] { return Gm()._state == eState::Idle || Gm()._state == eState::NoMatch; }));
    // Painted by hand instead of through NoMoveLeft, which would stop stepping as soon as the
    // question opened. Here every frame up to the result has to be watched.
    PaintNoMoves();
    Gm().FindMatchSystem();
    bool asked = false;
    ASSERT_TRUE(StepUntil([&] {
        // Once true it stays true, so a question that opened and closed again before the result is
        // still noticed.
        asked = asked || Popups().AskUseBoosterPopup().IsEnter;
        return Gm().ResultOpened();
    }));
    EXPECT_FALSE(asked) << "the offer was this game's one second chance";
}

// ---- the pause ----

// The board, score, countdown and blitz stack of a game, to compare two games.
std::string Fingerprint(GameManager& gm) {
    // Cells are written row by row from the top, colour number then item number: colour 2 with
    // item 0 gives "20 ", and an empty cell gives ". ". The cast of the blitz system further down
    // means that only a Blitz game may be passed in.
    std::string s;
    for (int y = gm.mapSizeY - 1; y >= 0; --y)
        for (int x = 0; x < gm.mapSizeX; ++x) {
            const Block* b = gm.currMap(x, y);
            s += b ? fmt::format("{}{} ", ToInt(b->_color), ToInt(b->_item)) : ". ";
        }
    return s + fmt::format("score={} temp={} timer={:.4f} stack={} state={}", Data::Inst->Score(),
                           gm._scoreTemp, gm._timer, static_cast<BlitzSystem*>(gm.Blitz())->_stackIdx,
                           static_cast<int>(gm._state));
}

TEST_F(GameLifecycleTest, PauseStopsEveryClockAndResumeGoesOnExactlyWhereItStopped) {
    // The same seed and the same swap, once straight through and once with a
    // pause in the middle of its fall: the games end up the same.
    std::string straight, paused;
    for (bool pause : {false, true}) {
        Start(Options::Mode::Blitz, 21);
        ASSERT_TRUE(Opened());
        Bot bot(Gm());
        Bot::Swap swap;
        // The bot only picks the swap here; the fixture starts games without one playing. With the
        // same seed the board is the same, so both rounds get the same swap.
        ASSERT_TRUE(bot.ChooseSwap(swap));
        Drag(swap.from, swap.to);
        Step(8);
        // Makes sure the pause lands while the board is busy. On a board at rest the test would
        // prove much less.
        ASSERT_NE(Gm()._state, eState::Idle);
        if (pause) {
            Press(gt::Key::P);
            ASSERT_TRUE(GamePause::Inst->IsPaused());
            EXPECT_TRUE(gt::World::Current().GamePaused());
            EXPECT_TRUE(Popups().PausePopup().IsEnter);
            // Taken after the key press, so the frame that played the key is not part of the
            // comparison.
            const std::string before = Fingerprint(Gm());
            const float stackTimer = static_cast<BlitzSystem*>(Gm().Blitz())->_currTimer;
            // The fingerprint knows cells but not positions between them, so a block's position is
            // copied and compared on its own.
            const gt::Vector3 falling = Gm()._allBlock.front()->node->localPosition;
            Step(240);
            EXPECT_EQ(Fingerprint(Gm()), before) << "countdown, board and score stand still";
            EXPECT_EQ(static_cast<BlitzSystem*>(Gm().Blitz())->_currTimer, stackTimer);
            EXPECT_EQ(Gm()._allBlock.front()->node->localPosition, falling);
            Press(gt::Key::P);
            EXPECT_FALSE(gt::World::Current().GamePaused());
            EXPECT_FALSE(Popups().PausePopup().IsEnter);
        }
        // Both rounds get the same 300 frames after the swap. The countdown is compared to four
        // decimals, so the 240 paused frames and the two key presses must add no game time at all.
        Step(300);
        (pause ? paused : straight) = Fingerprint(Gm());
    }
    EXPECT_EQ(paused, straight);
}

TEST_F(GameLifecycleTest, BackKeyAndFocusLossPauseAndTheBackKeyResumes) {
    Start(Options::Mode::Blitz);
    ASSERT_TRUE(Opened());
    Press(gt::Key::Back); // no popup open: the back key pauses
    EXPECT_TRUE(GamePause::Inst->IsPaused());
    Press(gt::Key::Back); // on the pause it resumes
    EXPECT_FALSE(GamePause::Inst->IsPaused());
    EXPECT_FALSE(gt::World::Current().GamePaused());

    gt::InputScript s;
    s.FocusLoss(game->Backend().FrameIndex());
    game->Backend().SetScript(std::move(s));
    Step();
    EXPECT_TRUE(GamePause::Inst->IsPaused()) << "a window that loses the focus pauses its game";
    // Exact equality is right for this float: while paused nothing may write to it, not even a
    // tiny step.
    const float timer = Gm()._timer;
    Step(60);
    EXPECT_EQ(Gm()._timer, timer);
    Popups().PausePopup()._resumeBtn->Click();
    EXPECT_FALSE(gt::World::Current().GamePaused());
    Step(2);
    EXPECT_LT(Gm()._timer, timer);
}

TEST_F(GameLifecycleTest, AnArmedBombTapOverThePauseDoesNotReachTheBoard) {
    Start(Options::Mode::Endless);
    ASSERT_TRUE(Opened());
    // Waits for a board at rest whose match count is above zero, so that the toggle is accepted;
    // the assert after it confirms the bomb is armed.
    ASSERT_TRUE(StepUntil([this] { return Gm()._state == eState::Idle && Gm()._matchCnt > 0; }));
    Hud().endless->TapBombToggle();
    ASSERT_EQ(Gm()._currBooster, eBooster::Bomb);
    Press(gt::Key::P);
    ASSERT_TRUE(GamePause::Inst->IsPaused());
    Tap({2, 4});
    Press(gt::Key::P);
    // These frames run after the pause has ended, so a tap that had merely been held back would
    // have time to reach the board and show up in the checks below.
    Step(30);
    EXPECT_EQ(Gm()._bombCnt, 1);
    EXPECT_EQ(Gm()._currBooster, eBooster::Bomb) << "still armed, for a tap on the board";
    EXPECT_EQ(EmptyCells(), 0);
}

TEST_F(GameLifecycleTest, LeaveEndsTheGameForItsResultAndTheEndCannotBePaused) {
    Start(Options::Mode::Blitz);
    ASSERT_TRUE(Opened());
    Step(30);
    Press(gt::Key::P);
    const float timer = Gm()._timer;
    Popups().PausePopup()._leaveBtn->Click();
    // Leave has to lift the world's pause, or the end sequence could not run on to the result. The
    // game already counts as over before another frame is stepped, so the next press finds nothing
    // to pause.
    EXPECT_FALSE(gt::World::Current().GamePaused());
    EXPECT_FALSE(Gm().GameInProgress());
    Press(gt::Key::P);
    EXPECT_FALSE(GamePause::Inst->IsPaused()) << "the end sequence takes no pause";
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Gm()._timer, timer) << "the countdown stopped when the player left";
    EXPECT_TRUE(Popups().ResultPopup().IsEnter);
    Press(gt::Key::P);
    EXPECT_FALSE(GamePause::Inst->IsPaused()) << "nor does the result";
}

// ---- a damaged leaderboard under the result ----

TEST_F(GameLifecycleTest, ADamagedLeaderboardFileStillGivesTheResultAndLosesNothing) {
    svc_test::LogCapture log;
    Start(Options::Mode::Blitz);
    const std::filesystem::path folder = game->PrefsFolder();
    ASSERT_FALSE(folder.empty());
    {
        // Written while the game is running, before its end reports a score. The inner block
        // closes the stream, so the bytes are on disk before the leaderboard is opened.
        std::ofstream bad(folder / "leaderboards.sqlite", std::ios::binary);
        bad << "this is not a database, only some bytes that look like nothing at all";
    }
    ASSERT_TRUE(Opened());
    Gm()._timer = 0.1f;
    ASSERT_TRUE(Ended());
    EXPECT_TRUE(Popups().ResultPopup().IsEnter);
    int boardLines = 0, failedResult = 0;
    for (const std::string& line : log.Take()) {
        boardLines += line.find("Leaderboards:") != std::string::npos;
        // Compares the whole line, and the count must be exactly one: the failed report is
        // announced, but not repeated.
        failedResult += line == "ResultPopup Enter : False";
    }
    EXPECT_EQ(boardLines, 1);
    EXPECT_EQ(failedResult, 1);
    bool keptAside = false;
    // Only the start of the name is compared, since the set-aside file carries a further ending
    // after it.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        keptAside = keptAside || entry.path().filename().string().starts_with("leaderboards.sqlite.damaged-");
    EXPECT_TRUE(keptAside) << "the damaged file is kept, not overwritten";
    EXPECT_EQ(Data::Inst->LifeCnt(), 4) << "the record is untouched";

    // The game goes on: the next game reports into a fresh file.
    Popups().ResultPopup()._retryBtn->Click();
    ASSERT_TRUE(Opened());
    Gm()._timer = 0.1f;
    ASSERT_TRUE(Ended());
    bool reported = false;
    for (const std::string& line : log.Take())
        reported = reported || line == "ResultPopup Enter : True";
    EXPECT_TRUE(reported);
}

} // namespace

// ---- the HUD's buttons ----

TEST_F(GameLifecycleTest, TheHudsPauseButtonPausesAndTheBombPlateArmsTheBomb) {
    namespace inspect = gt::ui::inspect;
    using inspect::ClickResult;
    Start(Options::Mode::Blitz);
    ASSERT_TRUE(Opened());
    gt::ui::Root* ui = UIManager::Inst->Interface();
    EXPECT_FALSE(Hud().BombButton()->ActiveInHierarchy()) << "Blitz has no bomb plate";
    // Unlike Button::Click, which acts at once, this goes through the backend's input by the
    // button's path, so a Step must follow before the effect is checked.
    EXPECT_EQ(inspect::Click(game->Backend(), *ui, "Hud/Pause"), ClickResult::Clicked);
    Step();
    EXPECT_TRUE(GamePause::Inst->IsPaused());
    EXPECT_TRUE(Popups().PausePopup().IsEnter);
    // Covered by the pause popup, the button cannot be pressed again.
    EXPECT_EQ(inspect::CanClick(*ui, *Hud().PauseButton()), ClickResult::Covered);
    Popups().PausePopup()._resumeBtn->Click();
    Step();
    EXPECT_FALSE(GamePause::Inst->IsPaused());

    // Endless: a press on the bomb plate arms the bomb while the board can take
    // it, and the press does not reach the board under it.
    Start(Options::Mode::Endless);
    ASSERT_TRUE(Opened());
    // Start has destroyed the first game together with its interface, so the pointer must be
    // fetched again before it is used.
    ui = UIManager::Inst->Interface();
    ui = UIManager::Inst->Interface();
    ASSERT_TRUE(StepUntil([this] { return Gm()._state == eState::Idle && Gm()._matchCnt > 0; }));
    ASSERT_TRUE(Hud().BombButton()->ActiveInHierarchy());
    EXPECT_EQ(inspect::Click(game->Backend(), *ui, "Hud/Bomb"), ClickResult::Clicked);
    Step();
    EXPECT_EQ(Gm()._currBooster, eBooster::Bomb);
    EXPECT_TRUE(Hud().endless->ToggleIsOn());
    EXPECT_EQ(Gm()._bombCnt, 1) << "arming spends nothing; the blast does";
    // The plate is a toggle: the second press disarms the bomb, and as arming spent nothing there
    // is nothing to give back.
    EXPECT_EQ(inspect::Click(game->Backend(), *ui, "Hud/Bomb"), ClickResult::Clicked);
    Step();
    EXPECT_EQ(Gm()._currBooster, eBooster::None);

    // Leaving the game hides them.
    UIManager::Inst->GameExit();
    Step();
    EXPECT_FALSE(Hud().PauseButton()->ActiveInHierarchy());
}
