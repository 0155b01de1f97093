// What the game needs of an in-app purchase service: start it with the products
// it sells, look a product up (with its price as the store shows it to this
// player), buy one, and consume a delivered purchase. The sandbox store
// implements it today; a platform's store can take its place.
//
// Contract: every listener call runs on the main thread, after the store call
// that led to it has returned. A delivered purchase stays pending, and is
// delivered again when the store next starts, until it is consumed.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct ProductDefinition {
    std::string id; // the same identifier on every store
    enum class Type { Consumable } type = Type::Consumable;
};

struct StoreProduct {
    std::string id;
    std::string title;
    std::string localizedPriceString; // "$0.99", "1,09 €"
    bool availableToPurchase = false;
};

struct StorePurchase {
    std::string transactionId; // unique for every purchase, across runs
    std::string productId;
    std::string purchasedAt; // when it was paid, ISO 8601 UTC
};

enum class PurchaseFailureReason {
    UserCancelled,
    PaymentDeclined,
    ProductUnavailable,
    ExistingPurchasePending,
    StoreError
};

class IStoreListener {
public:
    virtual ~IStoreListener() = default;
    virtual void OnInitialized() = 0;
    virtual void OnInitializeFailed(std::string_view error) = 0;
    // A purchase was paid for (now, or in an earlier run and not consumed yet).
    virtual void ProcessPurchase(const StorePurchase& purchase) = 0;
    virtual void OnPurchaseFailed(std::string_view productId, PurchaseFailureReason reason) = 0;
};

class IPurchaseStore {
public:
    virtual ~IPurchaseStore() = default;
    // Starts the service for `environment` ("production") with these products;
    // later OnInitialized (then any pending purchases) or OnInitializeFailed.
    virtual void Initialize(std::string_view environment, std::vector<ProductDefinition> products,
                            IStoreListener& listener) = 0;
    // Null before initialisation or for an identifier the store does not sell.
    virtual const StoreProduct* FindProduct(std::string_view id) const = 0;
    // Later ProcessPurchase or OnPurchaseFailed.
    virtual void InitiatePurchase(std::string_view productId) = 0;
    // Consumes a delivered purchase; false when the store could not record that
    // (the purchase then stays pending and comes back at the next start).
    virtual bool ConfirmPendingPurchase(std::string_view transactionId) = 0;
};
