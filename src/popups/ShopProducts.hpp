// The coin packs the shop sells, and what each one adds. A pack's store name is
// its own name ("Coin275"); the purchase manager finds the store's product in
// any letter case. Coin5 has no product in the store: its row shows it unavailable.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

enum class eProductID : std::int32_t {
    Coin5 = 0,
    Coin100 = 1,
    Coin275 = 2,
    Coin600 = 3,
    Coin2000 = 4,
    Coin3500 = 5
};

inline constexpr std::array<eProductID, 6> kAllShopProducts = {eProductID::Coin5,    eProductID::Coin100,
                                                               eProductID::Coin275,  eProductID::Coin600,
                                                               eProductID::Coin2000, eProductID::Coin3500};

// "Coin5" ... "Coin3500"; empty for a value outside the list.
constexpr std::string_view ProductName(eProductID id) {
    switch (id) {
    case eProductID::Coin5:
        return "Coin5";
    case eProductID::Coin100:
        return "Coin100";
    case eProductID::Coin275:
        return "Coin275";
    case eProductID::Coin600:
        return "Coin600";
    case eProductID::Coin2000:
        return "Coin2000";
    case eProductID::Coin3500:
        return "Coin3500";
    }
    return {};
}

// The coins a pack adds; 0 for a value outside the list.
constexpr std::int32_t GetProductCoinCount(eProductID id) {
    switch (id) {
    case eProductID::Coin5:
        return 5;
    case eProductID::Coin100:
        return 100;
    case eProductID::Coin275:
        return 275;
    case eProductID::Coin600:
        return 600;
    case eProductID::Coin2000:
        return 2000;
    case eProductID::Coin3500:
        return 3500;
    }
    return 0;
}
