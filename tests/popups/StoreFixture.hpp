// The shop and the sandbox store's sheet on the interface scene of the tests:
// the player record and the purchase ledger in one prefs store, the sandbox
// store with its file in the scene's temporary folder, the purchase manager, the
// main scene's popups and the store sheet. Clicks go through the real routing.
#pragma once
#include "platform/Prefs.hpp"
#include "player/Data.hpp"
#include "popups/PopupContainer.hpp"
#include "popups/PurchaseDialog.hpp"
#include "services/iap/IAPManager.hpp"
#include "services/iap/PurchaseLedger.hpp"
#include "services/iap/SandboxStore.hpp"
#include "support/InterfaceScene.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

struct StoreSetup {
    std::string region = "US";
    bool failInitialization = false;
    bool declinePayments = false;
    bool startStore = true; // false: the purchase service is started later by the test
};

struct StoreScene : InterfaceScene {
    gt::MemoryPrefs prefs;
    Data data{prefs};
    std::unique_ptr<SandboxStore> store;
    std::unique_ptr<PurchaseLedger> ledger;
    std::unique_ptr<IAPManager> iap;
    std::unique_ptr<PopupContainer> popups;
    std::unique_ptr<PurchaseDialog> sheet;

    explicit StoreScene(StoreSetup setup = {}) {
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
        sheet.reset();
        popups.reset();
    }
    void StartStore() {
        iap->InitAsync({});
        queue.Drain();
    }

    ShopPopup& Shop() { return popups->ShopPopup(); }

    // A player's click on the widget at `path`, then whatever it posted runs.
    gt::ui::inspect::ClickResult Click(std::string_view path) {
        const auto r = InterfaceScene::Click(path);
        queue.Drain();
        Step();
        return r;
    }
};
