// Where a run starts and the way from the title to the lobby, in the real main
// scene on the headless backend: the title's play button (shown once the shipped
// version document says this build is current) opens the lobby in the next
// frame and the title is gone; --mode, --dev and headless runs start in a game
// with the lobby behind it; --scene lobby starts in the lobby.
#include "app/Assembly.hpp"
#include "app/HeadlessGame.hpp"
#include "app/Options.hpp"
#include "app/SceneDirector.hpp"
#include "board/GameManager.hpp"
#include "lobby/Lobby.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Inspect.hpp"
#include "popups/UIManager.hpp"
#include "title/TitleScene.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

HeadlessGame::Settings At(Options::Scene scene) {
    HeadlessGame::Settings s;
    s.bot = false;
    s.scene = scene;
    return s;
}

TEST(Scenes, TheStartSceneFollowsTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        Options::Scene scene;
    } cases[] = {
        {{}, Options::Scene::Title},
        {{"--mode", "endless"}, Options::Scene::Game},
        {{"--dev"}, Options::Scene::Game},
        {{"--headless"}, Options::Scene::Game},
        {{"--headless", "--scene", "title"}, Options::Scene::Title},
        {{"--scene", "lobby"}, Options::Scene::Lobby},
        {{"--mode", "blitz", "--scene", "title"}, Options::Scene::Title},
    };
    for (const Case& c : cases) {
        const ParseResult r = ParseOptions(c.args);
        ASSERT_TRUE(r.error.empty()) << r.error;
        EXPECT_EQ(r.options.StartScene(), c.scene) << ::testing::PrintToString(c.args);
    }
    EXPECT_FALSE(ParseOptions({"--scene", "shop"}).error.empty());
    EXPECT_FALSE(ParseOptions({"--dev", "--scene", "title"}).error.empty());
    EXPECT_TRUE(ParseOptions({"--dev"}).options.dev);
}

TEST(Scenes, ThePlayButtonOfTheTitleOpensTheLobbyInTheNextFrame) {
    HeadlessGame run(At(Options::Scene::Title));
    ASSERT_TRUE(run.Ok());
    gt::WorldScope scope(run.World());
    SceneDirector& scenes = *run.Scenes();
    ASSERT_TRUE(scenes.Title());
    EXPECT_FALSE(run.Game()->Canvas()->ActiveSelf()) << "the main scene waits behind the title";
    // The shipped version document is read off the main thread: frames go on meanwhile.
    for (int i = 0; i < 600 && scenes.Title()->State() != TitleScene::eTitleState::Ready; ++i) {
        run.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(scenes.Title()->State(), TitleScene::eTitleState::Ready);
    EXPECT_TRUE(scenes.titleFirstFrameMs.has_value());
    for (int i = 0; i < 30; ++i)
        run.Step(); // the button settles
    EXPECT_EQ(gt::ui::inspect::Click(run.Backend(), scenes.Title()->Interface(), "Title/Start"),
              gt::ui::inspect::ClickResult::Clicked);
    EXPECT_TRUE(scenes.InMainScene()) << "the switch is made when the pressing frame is over";
    run.Step();
    EXPECT_TRUE(scenes.lobbyFirstFrameMs.has_value());
    Lobby& lobby = run.Game()->LobbyScreen();
    EXPECT_TRUE(lobby.Shown());
    EXPECT_TRUE(run.Game()->Canvas()->ActiveSelf());
    EXPECT_TRUE(GameManager::Inst->_allBlock.empty()) << "no game until a mode is chosen";
    // And from the lobby into a game of the mode pressed.
    EXPECT_EQ(gt::ui::inspect::Click(run.Backend(), run.Game()->Interface(), "Lobby/Panel/Endless"),
              gt::ui::inspect::ClickResult::Clicked);
    run.Step();
    EXPECT_FALSE(GameManager::Inst->_allBlock.empty());
    EXPECT_EQ(GameManager::Inst->_mode, eGameMode::Endless);
    EXPECT_FALSE(lobby.Shown());
    EXPECT_EQ(run.Summary(), "score=0 moves=0 turns=0 ended=0");
}

TEST(Scenes, AGameStartsAtOnceWithTheLobbyBehindIt) {
    HeadlessGame::Settings s = At(Options::Scene::Game);
    s.mode = Options::Mode::Endless;
    HeadlessGame run(s);
    ASSERT_TRUE(run.Ok());
    gt::WorldScope scope(run.World());
    run.Step();
    EXPECT_FALSE(run.Scenes()->Title());
    EXPECT_FALSE(GameManager::Inst->_allBlock.empty());
    EXPECT_EQ(GameManager::Inst->_mode, eGameMode::Endless);
    EXPECT_EQ(UIManager::Inst->_panelType, eLobbyPanelType::InGame);
    EXPECT_FALSE(run.Game()->LobbyScreen().Shown());
    UIManager::Inst->GameExit();
    run.Step();
    EXPECT_TRUE(run.Game()->LobbyScreen().Shown()) << "leaving the game shows the lobby";
}

TEST(Scenes, TheLobbySceneStartsWithoutAGame) {
    HeadlessGame run(At(Options::Scene::Lobby));
    ASSERT_TRUE(run.Ok());
    gt::WorldScope scope(run.World());
    run.Step();
    EXPECT_TRUE(run.Game()->LobbyScreen().Shown());
    EXPECT_TRUE(GameManager::Inst->_allBlock.empty());
    // The shipped catalogue loads, and the more-games button shows with it.
    for (int i = 0; i < 600 && !run.Game()->LobbyScreen().CatalogueReady(); ++i) {
        run.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(run.Game()->LobbyScreen().CatalogueReady());
    EXPECT_TRUE(run.Game()->LobbyScreen()._moreGamesBtn->ActiveSelf());
}

} // namespace
