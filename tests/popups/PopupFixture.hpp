// The main scene's popups in a world of their own, on the headless backend: the
// player record, the interface and the UI manager, every popup of the container,
// real leaderboards in a SQLite file of a temporary folder, and a main-thread
// queue the test drains itself. Frames are stepped with the back key, a click
// on a widget by its path, or nothing pressed.
#pragma once
#include "../services/ServiceTestSupport.hpp"
#include "platform/Engine.hpp"
#include "platform/Input.hpp"
#include "platform/Prefs.hpp"
#include "platform/Scene.hpp"
#include "platform/World.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/ui/Inspect.hpp"
#include "platform/ui/Root.hpp"
#include "player/Data.hpp"
#include "popups/AdLayer.hpp"
#include "popups/PopupContainer.hpp"
#include "popups/UIManager.hpp"
#include "services/ads/AdPanel.hpp"
#include "services/ads/AdsManager.hpp"
#include "services/ads/LocalAdNetwork.hpp"
#include "services/leaderboard/LeaderboardManager.hpp"
#include "services/leaderboard/LocalGameServices.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

struct PopupScene {
    gt::World world;
    gt::WorldScope scope{world};
    gt::HeadlessBackend backend;
    svc_test::TempFolder folder;
    svc_test::MainQueue queue;
    gt::MemoryPrefs prefs;
    Data data{prefs};
    gt::MemoryPrefs identity;
    std::unique_ptr<LocalGameServices> services;
    std::unique_ptr<LeaderboardManager> boards;
    // With ads: the local network on its own thread, ads that load at once, a
    // rewarded ad that grants after `adSeconds`, and the panel drawn and counted.
    AdPanel panel{AdPanel::Settings{adSeconds, 0.0f}};
    std::unique_ptr<LocalAdNetwork> network;
    std::unique_ptr<AdsManager> ads;
    gt::Node canvas{"Canvas"};
    gt::ui::Root interface { &canvas };
    UIManager ui;
    std::unique_ptr<PopupContainer> popups;
    std::unique_ptr<AdLayer> adLayer;

    static constexpr float adSeconds = 1.0f;
    enum class Ads { None, Local };

    explicit PopupScene(Ads withAds = Ads::None) {
        canvas.space = gt::Space::Canvas;
        backend.SetScene(nullptr, &canvas);
        ui.SetInterface(&interface);
        data.LoadGameData();
        LocalGameServices::Settings s;
        s.databasePath = folder.File("leaderboards.sqlite");
        services = std::make_unique<LocalGameServices>(s, identity, queue.Poster(), [] { return 4821u; });
        boards = std::make_unique<LeaderboardManager>(
            *services, [this] { return data.Score(); }, eBuildType::Release);
        queue.Drain(); // the sign-in
        if (withAds == Ads::Local) {
            network = std::make_unique<LocalAdNetwork>(
                LocalAdNetwork::Settings{0.0, 1.0, 7, LocalAdNetwork::DefaultUnits()}, panel);
            ads = std::make_unique<AdsManager>(
                *network, queue.Poster(), [](int, int) { return 0; }, AdsManager::Settings{},
                eBuildType::Release);
            adLayer = std::make_unique<AdLayer>(interface, panel);
            ui.SetAdPanel(&panel);
        }
        popups = std::make_unique<PopupContainer>(
            interface, PopupServices{&data, boards.get(), ads.get(), queue.Poster()});
        ui.SetPopupContainer(popups.get());
    }
    ~PopupScene() {
        ui.SetPopupContainer(nullptr);
        ui.SetAdPanel(nullptr);
        ui.SetInterface(nullptr);
        popups.reset();
        adLayer.reset();
        ads.reset();
        network.reset();
    }
    // Runs the main queue until the rewarded ads have loaded.
    bool AdsReady() {
        return queue.DrainUntil([this] {
            return ads->IsRewardedLoaded(eRewardedAdType::BoosterBomb) &&
                   ads->IsRewardedLoaded(eRewardedAdType::LobbyAds);
        });
    }

    PopupContainer& P() { return *popups; }
    std::size_t Open() const { return ui.OpenPopupStk.size(); }
    APopup* Top() const { return ui.OpenPopupStk.empty() ? nullptr : ui.OpenPopupStk.back(); }

    void Step(int frames = 1, gt::HeadlessBackend::Draw draw = gt::HeadlessBackend::Draw::No) {
        for (int i = 0; i < frames; ++i)
            backend.Step({}, draw);
    }
    void PressBack() {
        backend.Step([] { gt::Input::KeyPressed(gt::Key::Back); }, gt::HeadlessBackend::Draw::No);
    }
    // A player's click (press, then release) on the widget at `path` ("Popups/ResultPopup/Panel/Retry").
    gt::ui::inspect::ClickResult Click(std::string_view path) {
        return gt::ui::inspect::Click(backend, interface, path);
    }
    // Runs what the services and popups posted to the main thread.
    void Drain() { queue.Drain(); }
    // Steps frames, running the main queue in each, until `done` holds or a few seconds pass.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            queue.Drain();
            if (done()) return true;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
};
