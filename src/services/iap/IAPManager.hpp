// The game's side of the coin shop's purchases: starts the purchase service with
// the five coin packs, gives each pack's price as the store shows it, buys a
// pack, and credits a delivered purchase exactly once. The manager itself adds
// a pack's coins to the player record (with the purchase's id, in one write)
// before it lets the store consume the purchase, so a crash at any point neither
// loses a paid pack nor grants it twice; a caller's success callback means the
// coins are already in the record.
//
// Lifetime: main thread only. The store and the ledger must outlive the manager.
#pragma once
#include "services/iap/IapProducts.hpp"
#include "services/iap/PurchaseLedger.hpp"
#include "services/iap/PurchaseStore.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class IAPManager : public IStoreListener {
public:
    IAPManager(IPurchaseStore& store, PurchaseLedger& ledger);
    IAPManager(const IAPManager&) = delete;
    IAPManager& operator=(const IAPManager&) = delete;

    // Starts the purchase service; `_onCompleteFunc` runs once the service has
    // answered (initialised or failed), so prices are known when it runs. Every
    // caller hears it: a later call waits for the same answer, and a call after
    // the answer runs its callback at once.
    // The player record must be loaded first: purchases left from an earlier
    // run are credited right after the service starts.
    void InitAsync(std::function<void()> _onCompleteFunc);
    // Buys one pack (`productId` in any letter case). `onPurchaseEnd(true)` once
    // the pack's coins are in the record; false when the store reports a failure
    // or cancellation, and at once when the purchase cannot start (service not
    // ready, no such product, another purchase still running).
    void Purchase(std::string_view productId, std::function<void(bool)> onPurchaseEnd);
    // The store's price text; empty before initialisation or for an unknown product.
    std::string GetLocalizedPrice(std::string_view productId) const;
    bool InitSuccess() const { return _initialized; }

    // ---- the purchase service's listener ----
    void OnInitialized() override;
    void OnInitializeFailed(std::string_view error) override;
    void ProcessPurchase(const StorePurchase& purchase) override;
    void OnPurchaseFailed(std::string_view productId, PurchaseFailureReason reason) override;

    // Tests only: runs right after a purchase's coins were saved and before the
    // store is told it is consumed (a crash test ends the program here).
    std::function<void()> afterCreditSaved;

private:
    void Finish(bool success);
    void Answered();

    IPurchaseStore& _store;
    PurchaseLedger& _ledger;
    bool _initialized = false;
    bool _started = false;
    bool _answered = false; // initialised or failed: later InitAsync calls answer at once
    std::vector<std::function<void()>> _onInitComplete; // every caller waiting for the answer
    // The purchase under way, if any: its product and its result callback.
    std::string _inFlightProduct;
    std::function<void(bool)> _onPurchaseEnd;
};
