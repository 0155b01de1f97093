// The coin packs sold through the store: their store identifiers (the member
// names, in lower case) and the coins each one adds.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class eIAP_ProductID : std::int32_t {
    coin100 = 0,
    coin275 = 1,
    coin600 = 2,
    coin2000 = 3,
    coin3500 = 4
};

inline constexpr std::array<eIAP_ProductID, 5> kAllIapProducts = {
    eIAP_ProductID::coin100, eIAP_ProductID::coin275, eIAP_ProductID::coin600, eIAP_ProductID::coin2000,
    eIAP_ProductID::coin3500};

// "coin100" ... "coin3500".
std::string_view ProductIdText(eIAP_ProductID id);
// The coins a delivered pack adds to the player's record.
std::int32_t CoinsOf(eIAP_ProductID id);
// The product with this store identifier, compared without regard to letter case.
std::optional<eIAP_ProductID> ProductFromId(std::string_view storeId);
// ASCII lower case, as the manager compares product names.
std::string ToLowerAscii(std::string_view text);
