// The purchases already credited to the player, kept under their own key in the
// same prefs store as the player record. Crediting a purchase writes the new
// coin count and the purchase's id in one atomic replace of the store, so after
// any crash the coins and the id are either both there or both not: a purchase
// delivered again is then credited exactly when it was not before.
//
// Lifetime: the prefs store and the player data must outlive the ledger; the
// record must be loaded before the first purchase is credited.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Data;
namespace gt {
class IPrefs;
}

class PurchaseLedger {
public:
    static constexpr std::string_view StoreKey = "CreditedPurchases";

    PurchaseLedger(gt::IPrefs& prefs, Data& data) : _prefs(prefs), _data(data) {}

    bool IsCredited(std::string_view transactionId) const;
    // Adds `coins` to the record and `transactionId` to the ledger in one write.
    // False when the write failed: both are then held in memory and go out with
    // the next write of the store.
    bool Credit(std::string_view transactionId, std::int32_t coins);

    // The ids as stored, oldest first. A stored text that cannot be read is
    // logged once, kept aside, and counts as empty.
    std::vector<std::string> CreditedIds() const;

private:
    gt::IPrefs& _prefs;
    Data& _data;
};
