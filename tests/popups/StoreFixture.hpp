// The shop and the sandbox store's sheet in a world of their own, on the
// headless backend: the player record and the purchase ledger in one prefs
// store, the sandbox store with its file in a temporary folder, the purchase
// manager, the interface with the main scene's popups and the store sheet, and
// a main-thread queue the test drains. Clicks go through the real routing.
#pragma once
#include "../services/ServiceTestSupport.hpp"
#include "platform/Input.hpp"
#include "platform/Prefs.hpp"
#include "platform/Scene.hpp"
#include "platform/World.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/ui/Inspect.hpp"
#include "platform/ui/Root.hpp"
#include "player/Data.hpp"
#include "popups/PopupContainer.hpp"
#include "popups/PurchaseDialog.hpp"
#include "popups/UIManager.hpp"
#include "services/iap/IAPManager.hpp"
#include "services/iap/PurchaseLedger.hpp"
#include "services/iap/SandboxStore.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

struct StoreSetup {
    std::string region = "US";
    bool failInitialization = false;
    bool declinePayments = false;
    bool startStore = true; // false: the purchase service is started later by the test
};

struct StoreScene {

    gt::World world;
    gt::WorldScope scope{world};
    gt::HeadlessBackend backend;
    svc_test::TempFolder folder;
    svc_test::MainQueue queue;
    gt::MemoryPrefs prefs;
    Data data{prefs};
    std::unique_ptr<SandboxStore> store;
    std::unique_ptr<PurchaseLedger> ledger;
    std::unique_ptr<IAPManager> iap;
    gt::Node canvas{"Canvas"};
    gt::ui::Root interface { &canvas };
    UIManager ui;
    std::unique_ptr<PopupContainer> popups;
    std::unique_ptr<PurchaseDialog> sheet;

    explicit StoreScene(StoreSetup setup = {}) {
        canvas.space = gt::Space::Canvas;
        backend.SetScene(nullptr, &canvas);
        ui.SetInterface(&interface);
        data.LoadGameData();
        SandboxStore::Settings s;
        s.filePath = folder.File("store-sandbox.json");
        s.region = setup.region;
        s.failInitialization = setup.failInitialization;
        s.declinePayments = setup.declinePayments;
        store = std::make_unique<SandboxStore>(std::move(s), queue.Poster(), [] { return 0x5eedu; });
        ledger = std::make_unique<PurchaseLedger>(prefs, data);
        iap = std::make_unique<IAPManager>(*store, *ledger);
        if (setup.startStore) StartStore();
        PopupServices services{&data, nullptr, nullptr, queue.Poster()};
        services.iap = iap.get();
        popups = std::make_unique<PopupContainer>(interface, services);
        ui.SetPopupContainer(popups.get());
        sheet = std::make_unique<PurchaseDialog>(interface, *store);
    }
    ~StoreScene() {
        ui.SetPopupContainer(nullptr);
        ui.SetInterface(nullptr);
        sheet.reset();
        popups.reset();
    }
    void StartStore() {
        iap->InitAsync({});
        queue.Drain();
    }

    ShopPopup& Shop() { return popups->ShopPopup(); }
    std::size_t Open() const { return ui.OpenPopupStk.size(); }
    APopup* Top() const { return ui.OpenPopupStk.empty() ? nullptr : ui.OpenPopupStk.back(); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            backend.Step({}, gt::HeadlessBackend::Draw::No);
    }
    void PressBack() {
        backend.Step([] { gt::Input::KeyPressed(gt::Key::Back); }, gt::HeadlessBackend::Draw::No);
    }
    // A player's click on the widget at `path`, then whatever it posted runs.
    gt::ui::inspect::ClickResult Click(std::string_view path) {
        const auto r = gt::ui::inspect::Click(backend, interface, path);
        queue.Drain();
        Step();
        return r;
    }
    std::string_view TextAt(std::string_view path) { return gt::ui::inspect::TextAt(interface, path); }
    bool Visible(std::string_view path) { return gt::ui::inspect::VisibleAt(interface, path); }
};
