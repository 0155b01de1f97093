// What every test of the main scene's interface stands on: a world of its own on
// the headless backend, a temporary folder, a main-thread queue the test drains
// itself, the interface under a canvas and the UI manager, and (when asked) the
// local ad network with rewarded ads that load at once and grant after
// `adSeconds`. Frames are stepped with nothing pressed, the back key, or a click
// on a widget by its path. The scenes of the lobby, popup and shop tests build
// their part of the game on it.
#pragma once
#include "../services/ServiceTestSupport.hpp"
#include "platform/Input.hpp"
#include "platform/Scene.hpp"
#include "platform/World.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/ui/Inspect.hpp"
#include "platform/ui/Root.hpp"
#include "popups/AdLayer.hpp"
#include "popups/UIManager.hpp"
#include "services/ads/AdPanel.hpp"
#include "services/ads/AdsManager.hpp"
#include "services/ads/LocalAdNetwork.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

struct InterfaceScene {
    enum class Ads { None, Local };
    static constexpr float adSeconds = 1.0f;

    gt::World world;
    gt::WorldScope scope{world};
    gt::HeadlessBackend backend;
    svc_test::TempFolder folder;
    svc_test::MainQueue queue;
    AdPanel panel{AdPanel::Settings{adSeconds, 0.0f}};
    std::unique_ptr<LocalAdNetwork> network;
    std::unique_ptr<AdsManager> ads;
    gt::Node canvas{"Canvas"};
    gt::ui::Root interface { &canvas };
    UIManager ui;
    std::unique_ptr<AdLayer> adLayer;

    InterfaceScene() {
        canvas.space = gt::Space::Canvas;
        backend.SetScene(nullptr, &canvas);
        ui.SetInterface(&interface);
    }
    // The scene built on this one lets go of its popups first (ui.SetPopupContainer(nullptr)).
    ~InterfaceScene() {
        ui.SetAdPanel(nullptr);
        ui.SetInterface(nullptr);
        adLayer.reset();
        ads.reset();
        network.reset();
    }
    InterfaceScene(const InterfaceScene&) = delete;
    InterfaceScene& operator=(const InterfaceScene&) = delete;

    void StartLocalAds() {
        network = std::make_unique<LocalAdNetwork>(
            LocalAdNetwork::Settings{0.0, 1.0, 7, LocalAdNetwork::DefaultUnits()}, panel);
        ads = std::make_unique<AdsManager>(
            *network, queue.Poster(), [](int, int) { return 0; }, AdsManager::Settings{},
            eBuildType::Release);
        adLayer = std::make_unique<AdLayer>(interface, panel);
        ui.SetAdPanel(&panel);
    }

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
    std::string_view TextAt(std::string_view path) { return gt::ui::inspect::TextAt(interface, path); }
    bool Visible(std::string_view path) { return gt::ui::inspect::VisibleAt(interface, path); }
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
