// The lobby in a world of its own, on the headless backend: a player record whose
// clock the test sets, the interface, the UI manager, the main scene's popups,
// the lobby, and (when asked) the local ad network with rewarded ads that load at
// once. A main-thread queue the test drains stands for the engine's.
#pragma once
#include "../services/ServiceTestSupport.hpp"
#include "lobby/Lobby.hpp"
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

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

struct LobbyScene {
    enum class Ads { None, Local };
    static constexpr float adSeconds = 1.0f;

    gt::World world;
    gt::WorldScope scope{world};
    gt::HeadlessBackend backend;
    svc_test::MainQueue queue;
    gt::MemoryPrefs prefs;
    // The device clock: the test moves it.
    UtcTime now = UtcTime(std::chrono::duration_cast<UtcTicks>(
                      std::chrono::sys_days(std::chrono::year(2026) / 12 / 23).time_since_epoch())) +
                  std::chrono::hours(12);
    Data data{prefs, [this] { return now; }};
    AdPanel panel{AdPanel::Settings{adSeconds, 0.0f}};
    std::unique_ptr<LocalAdNetwork> network;
    std::unique_ptr<AdsManager> ads;
    gt::Node canvas{"Canvas"};
    gt::ui::Root interface { &canvas };
    UIManager ui;
    std::unique_ptr<PopupContainer> popups;
    std::unique_ptr<AdLayer> adLayer;
    std::unique_ptr<Lobby> lobby;

    explicit LobbyScene(Ads withAds = Ads::None) {
        canvas.space = gt::Space::Canvas;
        backend.SetScene(nullptr, &canvas);
        ui.SetInterface(&interface);
        data.LoadGameData();
        if (withAds == Ads::Local) {
            network = std::make_unique<LocalAdNetwork>(
                LocalAdNetwork::Settings{0.0, 1.0, 7, LocalAdNetwork::DefaultUnits()}, panel);
            ads = std::make_unique<AdsManager>(
                *network, queue.Poster(), [](int, int) { return 0; }, AdsManager::Settings{},
                eBuildType::Release);
            adLayer = std::make_unique<AdLayer>(interface, panel);
            ui.SetAdPanel(&panel);
        }
        popups = std::make_unique<PopupContainer>(interface,
                                                  PopupServices{&data, nullptr, ads.get(), queue.Poster()});
        ui.SetPopupContainer(popups.get());
        lobby = std::make_unique<Lobby>(interface, data);
        ui.SetLobby(lobby.get());
        lobby->Init(nullptr, true);
        lobby->SetLobbyShown(true);
    }
    ~LobbyScene() {
        lobby.reset();
        ui.SetPopupContainer(nullptr);
        ui.SetAdPanel(nullptr);
        ui.SetInterface(nullptr);
        popups.reset();
        adLayer.reset();
        ads.reset();
        network.reset();
    }

    // The record as a game left it: `lives` and the life clock's date `ago` before now.
    void SetLives(std::int32_t lives, UtcTicks ago) {
        data.SetLifeCnt(lives);
        data.SetLifeDate(now - ago);
    }

    RewardPopup& Offer() { return popups->RewardPopup(); }
    GetRewardPopup& Granted() { return popups->GetRewardPopup(); }
    std::size_t Open() const { return ui.OpenPopupStk.size(); }
    APopup* Top() const { return ui.OpenPopupStk.empty() ? nullptr : ui.OpenPopupStk.back(); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            backend.Step({}, gt::HeadlessBackend::Draw::No);
    }
    void PressBack() {
        backend.Step([] { gt::Input::KeyPressed(gt::Key::Back); }, gt::HeadlessBackend::Draw::No);
    }
    gt::ui::inspect::ClickResult Click(std::string_view path) {
        return gt::ui::inspect::Click(backend, interface, path);
    }
    std::string_view TextAt(std::string_view path) { return gt::ui::inspect::TextAt(interface, path); }
    bool AdsReady() {
        return queue.DrainUntil([this] { return ads->IsRewardedLoaded(eRewardedAdType::LobbyAds); });
    }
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
