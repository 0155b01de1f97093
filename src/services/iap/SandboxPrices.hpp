// Prices of the sandbox store's packs as a store shows them in the player's
// region: five price tiers per currency and the region's way of writing money.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct PriceRegion {
    std::string_view code;   // "US", "DE", ...
    std::string_view symbol; // "$", "€"
    bool symbolAfter = false;
    int decimals = 2;
    char decimalMark = '.';
    std::string_view groupMark = ",";
    std::array<std::int64_t, 5> tiers{}; // in minor units (cents), cheapest first
};

// The region of a locale name such as "de_DE.UTF-8" (the territory part); "US"
// when the locale names none.
std::string RegionOfLocale(std::string_view locale);
// The region's prices and format; the US one for a region the sandbox does not know.
const PriceRegion& FindRegion(std::string_view code);
// "$1,234.50", "1.234,50 €", "¥160".
std::string FormatPrice(std::int64_t minorUnits, const PriceRegion& region);
