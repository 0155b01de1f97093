// The sandbox's price tiers per region and the money format.
#include "services/iap/SandboxPrices.hpp"

#include <cstdlib>

namespace {

// A locale name gives a region code, the code selects a row of price tiers and money format, and
// an amount in minor units becomes text in that format. Amounts stay integers throughout, so
// nothing is rounded.
constexpr std::array<std::int64_t, 5> kEuro = {109, 229, 449, 1099, 1699};

constexpr PriceRegion kRegions[] = {
    {"US", "$", false, 2, '.', ",", {99, 199, 399, 999, 1499}},
    {"GB", "£", false, 2, '.', ",", {99, 199, 399, 999, 1499}},
    {"DE", "€", true, 2, ',', ".", kEuro},
    {"FR", "€", true, 2, ',', " ", kEuro},
    {"ES", "€", true, 2, ',', ".", kEuro},
    {"IT", "€", true, 2, ',', ".", kEuro},
    {"NL", "€", true, 2, ',', ".", kEuro},
    {"JP", "¥", false, 0, '.', ",", {160, 320, 650, 1600, 2400}},
    {"KR", "₩", false, 0, '.', ",", {1200, 2500, 5000, 12000, 19000}},
};

} // namespace

// "de_DE.UTF-8" gives "DE"; "C", without an underscore, and "es_419", whose territory is not two
// characters long, give "US".
std::string RegionOfLocale(std::string_view locale) {
    const auto underscore = locale.find('_');
    if (underscore == std::string_view::npos) return "US";
    std::string_view territory = locale.substr(underscore + 1);
    territory = territory.substr(0, territory.find_first_of(".@"));
    if (territory.size() != 2) return "US";
    std::string code(territory);
    for (char& c : code)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return code;
}

// Unknown codes get the first row, so the US must stay there.
const PriceRegion& FindRegion(std::string_view code) {
    for (const PriceRegion& r : kRegions)
        if (r.code == code) return r;
    return kRegions[0];
}

// For the US, 123456 splits into 1234 and 56 and becomes "$1,234.56".
std::string FormatPrice(std::int64_t minorUnits, const PriceRegion& region) {
    std::int64_t scale = 1;
    for (int i = 0; i < region.decimals; ++i)
        scale *= 10;
    const std::int64_t units = std::llabs(minorUnits) / scale;
    const std::int64_t fraction = std::llabs(minorUnits) % scale;

    std::string digits = std::to_string(units);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A mark goes in where the digits left are a multiple of three, but never before the first
        // digit.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += region.groupMark;
        grouped += digits[i];
    }
    if (region.decimals > 0) {
        std::string f = std::to_string(fraction);
        grouped += region.decimalMark;
        // Zeros fill the fraction: 1205 leaves 5, written "05".
        grouped += std::string(static_cast<std::size_t>(region.decimals) - f.size(), '0') + f;
    }
    const std::string sign = minorUnits < 0 ? "-" : "";
    if (region.symbolAfter) return sign + grouped + " " + std::string(region.symbol);
    return sign + std::string(region.symbol) + grouped;
}
