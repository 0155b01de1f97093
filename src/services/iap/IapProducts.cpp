// Names and coin counts of the coin packs.
#include "services/iap/IapProducts.hpp"

namespace {

// One table ties each pack to its store name and coins, and lookups by id or by name scan it, so a
// new pack needs a row here besides its enum value and its place in kAllIapProducts.
struct Pack {
    eIAP_ProductID id;
    std::string_view name;
    std::int32_t coins;
};
constexpr Pack kPacks[] = {{eIAP_ProductID::coin100, "coin100", 100},
                           {eIAP_ProductID::coin275, "coin275", 275},
                           {eIAP_ProductID::coin600, "coin600", 600},
                           {eIAP_ProductID::coin2000, "coin2000", 2000},
                           {eIAP_ProductID::coin3500, "coin3500", 3500}};

const Pack* Find(eIAP_ProductID id) {
    for (const Pack& p : kPacks)
        if (p.id == id) return &p;
    return nullptr;
}

} // namespace

std::string_view ProductIdText(eIAP_ProductID id) {
    const Pack* p = Find(id);
    return p ? p->name : std::string_view();
}

// An id without a row adds no coins.
std::int32_t CoinsOf(eIAP_ProductID id) {
    const Pack* p = Find(id);
    return p ? p->coins : 0;
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// "COIN275" is folded to "coin275" and matches that row. Only the input is folded, so names in the
// table must be lower case.
std::optional<eIAP_ProductID> ProductFromId(std::string_view storeId) {
    const std::string lower = ToLowerAscii(storeId);
    for (const Pack& p : kPacks)
        if (p.name == lower) return p.id;
    return std::nullopt;
}
