// Start-up, prices, purchases and the exactly-once credit of delivered packs.
#include "services/iap/IAPManager.hpp"

#include "platform/Log.hpp"

#include <utility>

IAPManager::IAPManager(IPurchaseStore& store, PurchaseLedger& ledger) : _store(store), _ledger(ledger) {}

void IAPManager::InitAsync(std::function<void()> _onCompleteFunc) {
    if (_answered) {
        // The service answered an earlier call already (the main scene starts it
        // before the title asks): this caller hears it at once.
        if (_onCompleteFunc) _onCompleteFunc();
        return;
    }
    // Every caller waiting for the answer hears it (the main scene and the title both ask).
    if (_onCompleteFunc) _onInitComplete.push_back(std::move(_onCompleteFunc));
    if (_started) return; // the answer is on its way
    _started = true;
    // InitStoreIAP: every coin pack, in order, as a consumable under its own name.
    std::vector<ProductDefinition> products;
    for (eIAP_ProductID id : kAllIapProducts)
        products.push_back(
            ProductDefinition{std::string(ProductIdText(id)), ProductDefinition::Type::Consumable});
    _store.Initialize("production", std::move(products), *this);
}

void IAPManager::OnInitialized() {
    _initialized = true;
    Answered();
}

void IAPManager::Answered() {
    _answered = true;
    std::vector<std::function<void()>> waiting;
    waiting.swap(_onInitComplete);
    for (auto& done : waiting)
        done();
}

void IAPManager::OnInitializeFailed(std::string_view error) {
    gt::LogWarning("IAPManager : OnInitializeFailed");
    gt::Log("IAPManager: {}", error);
    Answered();
}

std::string IAPManager::GetLocalizedPrice(std::string_view productId) const {
    if (!_initialized) return {};
    const StoreProduct* product = _store.FindProduct(ToLowerAscii(productId));
    return product ? product->localizedPriceString : std::string();
}

void IAPManager::Purchase(std::string_view productId, std::function<void(bool)> onPurchaseEnd) {
    const std::string id = ToLowerAscii(productId);
    const auto refuse = [&](std::string_view why) {
        gt::Log("IAPManager: cannot buy {}: {}", id, why);
        if (onPurchaseEnd) onPurchaseEnd(false);
    };
    if (!_initialized) return refuse("the store is not ready");
    const StoreProduct* product = _store.FindProduct(id);
    if (!product || !ProductFromId(id)) return refuse("the store has no such product");
    if (!product->availableToPurchase) return refuse("the product is not available");
    // The first purchase keeps its callback; a second one would leave it waiting for ever.
    if (!_inFlightProduct.empty()) return refuse("another purchase is still running");
    _inFlightProduct = id;
    _onPurchaseEnd = std::move(onPurchaseEnd);
    _store.InitiatePurchase(id);
}

void IAPManager::Finish(bool success) {
    _inFlightProduct.clear();
    if (auto done = std::exchange(_onPurchaseEnd, nullptr)) done(success);
}

void IAPManager::ProcessPurchase(const StorePurchase& purchase) {
    const std::optional<eIAP_ProductID> pack = ProductFromId(purchase.productId);
    const bool awaited = !_inFlightProduct.empty() && _inFlightProduct == ToLowerAscii(purchase.productId);
    if (!pack) {
        gt::Log("IAPManager: purchase {} is of an unknown product \"{}\"; it stays with the store",
                purchase.transactionId, purchase.productId);
        if (awaited) Finish(false);
        return;
    }
    // Credited already (a crash came between the save and the consume): only consume it.
    if (_ledger.IsCredited(purchase.transactionId)) {
        _store.ConfirmPendingPurchase(purchase.transactionId);
        if (awaited) Finish(true);
        return;
    }
    if (_ledger.Credit(purchase.transactionId, CoinsOf(*pack))) {
        if (afterCreditSaved) afterCreditSaved();
        _store.ConfirmPendingPurchase(purchase.transactionId);
    } else {
        // The coins are in the record in memory and go out with its next save;
        // until then the store keeps the purchase and delivers it at the next start.
        gt::Log("IAPManager: purchase {} could not be saved yet; the store keeps it", purchase.transactionId);
    }
    if (awaited) Finish(true);
}

void IAPManager::OnPurchaseFailed(std::string_view productId, PurchaseFailureReason reason) {
    (void)reason;
    if (!_inFlightProduct.empty() && _inFlightProduct == ToLowerAscii(productId)) Finish(false);
}
