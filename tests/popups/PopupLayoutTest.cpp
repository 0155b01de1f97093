// Every popup drawn over a running game at phone and desktop window shapes:
// the panel lies whole inside the window, every button can be pressed, the shade
// covers the board and the HUD (letterbox bars included) and keeps their presses
// away, and Tab and Enter answer a question. The frames are written as PNG to
// GEMTIDE_SCREENSHOT_DIR when it is set.
#include "app/Assembly.hpp"
#include "board/GameManager.hpp"
#include "platform/Graphics.hpp"
#include "platform/Random.hpp"
#include "platform/World.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/ui/Inspect.hpp"
#include "platform/ui/Root.hpp"
#include "player/Data.hpp"
#include "popups/AdLayer.hpp"
#include "popups/PopupContainer.hpp"
#include "services/LocalServices.hpp"
#include "services/leaderboard/LeaderboardManager.hpp"
#include "services/leaderboard/LocalGameServices.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace gt;
using namespace gt::ui;

namespace {

struct Shape {
    int w, h;
};

// A Blitz game running in a world of its own, with popups opened over it.
struct GameWithPopups {
    gt::World world;
    gt::WorldScope scope{world};
    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<Assembly> game;

    explicit GameWithPopups(Shape s) {
        gt::Random::Seed(5);
        HeadlessBackend::Options o;
        o.width = s.w;
        o.height = s.h;
        backend = std::make_unique<HeadlessBackend>(o);
        game = std::make_unique<Assembly>(Assembly::Config{"", nullptr, false, nullptr});
        backend->SetScene(game->World(), game->Canvas());
        game->StartGame(eGameMode::Blitz);
        Frames(100, HeadlessBackend::Draw::No);
        GameManager::Inst->_timer = 1e9f; // the game never ends under the popups
    }
    ~GameWithPopups() {
        game.reset();
        backend.reset();
    }
    void Frames(int n, HeadlessBackend::Draw draw = HeadlessBackend::Draw::Yes) {
        for (int i = 0; i < n; ++i)
            backend->Step([this] { game->BeforeFrame(); }, draw);
    }
    // Frames until the popup has popped in and what it answers has arrived; for a
    // screenshot, also until the art made on worker threads is drawn at its exact size.
    void Settle() {
        Frames(16, HeadlessBackend::Draw::No);
        const bool shots = std::getenv("GEMTIDE_SCREENSHOT_DIR") && *std::getenv("GEMTIDE_SCREENSHOT_DIR");
        for (int i = 0; i < (shots ? 8 : 1); ++i) {
            Frames(shots ? 5 : 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        Frames(1);
    }
    Root& Ui() const { return game->Interface(); }
    PopupContainer& P() const { return game->Popups(); }
};

class PopupLayoutTest : public ::testing::TestWithParam<Shape> {
protected:
    void Save(GameWithPopups& g, const std::string& name) {
        const char* dir = std::getenv("GEMTIDE_SCREENSHOT_DIR");
        if (!dir || !*dir) return;
        std::filesystem::create_directories(dir);
        const Shape s = GetParam();
        const auto file = std::filesystem::path(dir) /
                          (name + "_" + std::to_string(s.w) + "x" + std::to_string(s.h) + ".png");
        EXPECT_TRUE(g.backend->SavePng(file.string()));
    }
    // The popup's panel lies inside the window, its buttons can be pressed, the
    // shade darkens the window's corner and the HUD under it cannot be pressed.
    void ExpectUsable(GameWithPopups& g, const std::string& popup,
                      std::initializer_list<const char*> buttons) {
        Root& ui = g.Ui();
        const std::string base = "Popups/" + popup + "/Panel";
        const Widget* panel = ui.Find(base);
        ASSERT_NE(panel, nullptr) << base;
        const Rect r = panel->CanvasRect(), win = ui.FitRect(Fit::Window);
        EXPECT_GE(r.x, win.x) << popup;
        EXPECT_LE(r.x + r.w, win.x + win.w) << popup;
        EXPECT_GE(r.y, win.y) << popup;
        EXPECT_LE(r.y + r.h, win.y + win.h) << popup;
        for (const char* b : buttons) {
            const Widget* w = ui.Find(base + "/" + b);
            ASSERT_NE(w, nullptr) << base << "/" << b;
            EXPECT_EQ(inspect::CanClick(ui, *w), inspect::ClickResult::Clicked) << popup << "/" << b;
        }
        const Shape s = GetParam();
        const Color corner = g.backend->PixelAt(2, s.h - 3);
        EXPECT_LT(corner.r + corner.g + corner.b, 1.0f) << popup;
        // A press anywhere goes to the popup (the board under it takes none): at the
        // window's middle and in a corner of the shade.
        for (const gt::Vector2 at : {gt::Vector2{s.w * 0.5f, s.h * 0.5f}, gt::Vector2{3.0f, 3.0f}}) {
            const Widget* hit = ui.WidgetAt(at);
            ASSERT_NE(hit, nullptr) << popup;
            EXPECT_NE(hit->Path().find("Popups/" + popup), std::string::npos) << popup << ": " << hit->Path();
        }
    }
};

TEST_P(PopupLayoutTest, EveryPopupIsWholeAndUsableOverAGame) {
    GameWithPopups g(GetParam());
    g.Frames(3);
    Save(g, "hud");
    PopupContainer& p = g.P();

    // The result of a game that made a new record, reported as the game's end
    // reports it, with the ranking over it.
    auto* local = dynamic_cast<LocalGameServices*>(&g.game->Services().GameServices());
    ASSERT_NE(local, nullptr) << "a run without a data folder keeps its boards in memory";
    SqliteLeaderboards& boards = local->Boards();
    const char* names[] = {"Mina", "Oren", "Talia", "Kai", "Noa", "Eli", "Ruby", "Sam", "Lev", "Ada", "Ivo"};
    for (int i = 0; i < 11; ++i)
        boards.Report(LeaderboardIds::leaderboard_blitz_mode, "rival-" + std::to_string(i), names[i],
                      250000 - i * 17000);
    Data::Inst->SetBlitzRank(12);
    Data::Inst->SetScore(128450);
    bool reported = false;
    LeaderboardManager::Inst->ReportScore(LeaderboardIds::leaderboard_blitz_mode, [&](bool ok) {
        reported = ok;
        p.ResultPopup().Enter(ok);
    });
    g.Settle();
    ASSERT_TRUE(reported);
    Save(g, "result");
    ExpectUsable(g, "ResultPopup", {"Retry", "Lobby", "Ranking", "Close"});
    EXPECT_TRUE(inspect::VisibleAt(g.Ui(), "Popups/ResultPopup/Panel/NewRecord"));
    EXPECT_EQ(inspect::TextAt(g.Ui(), "Popups/ResultPopup/Panel/Well/Score"), "128,450");
    EXPECT_EQ(inspect::TextAt(g.Ui(), "Popups/ResultPopup/Panel/Best"), "BEST  128,450");

    ASSERT_EQ(inspect::Click(*g.backend, g.Ui(), "Popups/ResultPopup/Panel/Ranking"),
              inspect::ClickResult::Clicked);
    g.Settle();
    Save(g, "ranking");
    ExpectUsable(g, "RankingPopup", {"BlitzTab", "EndlessTab", "Close"});
    EXPECT_EQ(inspect::CanClick(g.Ui(), *g.Ui().Find("Popups/ResultPopup/Panel/Retry")),
              inspect::ClickResult::Covered)
        << "the result under the ranking takes no press";
    p.CloseAll();

    p.RewardPopup().Enter(eRewardType::BoosterBomb, 1, nullptr);
    g.Settle();
    Save(g, "reward_bomb");
    ExpectUsable(g, "RewardPopup", {"Ad", "No", "Close"});
    p.RewardPopup().Enter(eRewardType::Life, 1, nullptr);
    g.Settle();
    Save(g, "reward_life");
    ExpectUsable(g, "RewardPopup", {"Ad", "Buy", "Close"});
    p.CloseAll();

    p.GetRewardPopup().Enter(eRewardType::BoosterBomb, 1, nullptr);
    g.Settle();
    Save(g, "get_reward");
    ExpectUsable(g, "GetRewardPopup", {"Ok", "Close"});
    p.CloseAll();

    p.AskUseBoosterPopup().Enter(
        "INFO", "DO YOU WAND TO USE THE BOMB ITEM?", [] {}, [] {});
    g.Settle();
    Save(g, "ask_booster");
    ExpectUsable(g, "AskUseBoosterPopup", {"Ok", "Cancel"});
    p.CloseAll();

    p.CheckPopup().Enter("ERROR", "Check network connection", [] {}, {});
    g.Settle();
    Save(g, "check");
    ExpectUsable(g, "CheckPopup", {"Ok"});
    p.CloseAll();

    p.PausePopup().Enter([] {}, [] {});
    g.Settle();
    Save(g, "pause");
    ExpectUsable(g, "PausePopup", {"Resume", "Leave"});
    p.CloseAll();

    AdPanel& panel = g.game->Services().Panel();
    ASSERT_TRUE(panel.Open(AdPanel::Kind::Rewarded,
                           {"Tide Tales", "A cosy puzzle voyage across a dozen glowing islands.", false},
                           {}));
    g.Settle();
    Save(g, "ad");
    EXPECT_EQ(inspect::CanClick(g.Ui(), g.game->Ads().CloseButton()), inspect::ClickResult::Clicked);
    panel.Close();
}

INSTANTIATE_TEST_SUITE_P(Windows, PopupLayoutTest,
                         ::testing::Values(Shape{720, 1280}, Shape{720, 1560}, Shape{1280, 720}),
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

// Tab walks the question's answers only (not the HUD behind it) and Enter gives the focused one.
TEST(PopupKeyboard, TabAndEnterAnswerTheQuestion) {
    GameWithPopups g({720, 1280});
    int ok = 0, cancel = 0;
    g.P().AskUseBoosterPopup().Enter(
        "INFO", "DO YOU WAND TO USE THE BOMB ITEM?", [&] { ++ok; }, [&] { ++cancel; });
    g.Frames(3);
    std::string seen;
    for (int i = 0; i < 2; ++i) {
        g.backend->Step([] { Input::KeyPressed(Key::Tab); });
        ASSERT_NE(g.Ui().Focused(), nullptr);
        seen += g.Ui().Focused()->Name() + " ";
    }
    EXPECT_TRUE(seen == "Cancel Ok " || seen == "Ok Cancel ") << seen;
    while (g.Ui().Focused()->Name() != "Ok")
        g.backend->Step([] { Input::KeyPressed(Key::Tab); });
    g.backend->Step([] { Input::KeyPressed(Key::Enter); });
    g.Frames(1);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(cancel, 0);
    EXPECT_TRUE(g.game->Popups().AskUseBoosterPopup().IsEnter == false);
}

} // namespace
