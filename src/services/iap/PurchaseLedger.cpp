// Reading and extending the ledger of credited purchases.
#include "services/iap/PurchaseLedger.hpp"

#include "platform/Log.hpp"
#include "platform/Prefs.hpp"
#include "player/Data.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

// Each query parses the stored JSON array of ids afresh, so no cached copy can differ from the
// prefs store. Crediting appends an id and passes the whole new text to the player data along with
// the coins.
std::vector<std::string> PurchaseLedger::CreditedIds() const {
    std::vector<std::string> ids;
    const std::optional<std::string> text = _prefs.GetString(StoreKey);
    if (!text || text->empty()) return ids;
    // With exceptions turned off, bad text gives a discarded value, which is no array and so takes
    // the unreadable path below.
    const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    const bool ok =
        doc.is_array() && std::all_of(doc.begin(), doc.end(), [](const auto& v) { return v.is_string(); });
    if (!ok) {
        const std::string asideKey = std::string(StoreKey) + ".corrupt-" + gt::UtcStampForNames();
        gt::LogWarning("IAPManager: the ledger of credited purchases is unreadable; kept as \"{}\"",
                       asideKey);
        _prefs.SetString(asideKey, *text);
        _prefs.SetString(StoreKey, "[]");
        return ids;
    }
    for (const auto& v : doc)
        ids.push_back(v.get<std::string>());
    return ids;
}

bool PurchaseLedger::IsCredited(std::string_view transactionId) const {
    const std::vector<std::string> ids = CreditedIds();
    return std::find(ids.begin(), ids.end(), transactionId) != ids.end();
}

// Does not look for duplicates: the caller must ask IsCredited first, or the coins are added
// again.
bool PurchaseLedger::Credit(std::string_view transactionId, std::int32_t coins) {
    std::vector<std::string> ids = CreditedIds();
    ids.emplace_back(transactionId);
    const std::string text = nlohmann::json(ids).dump();
    return _data.AddCoinsWith(coins, StoreKey, text);
}
