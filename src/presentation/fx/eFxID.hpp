// The effect ids. An id's name builds its template's resource path ("Fx/<name>")
// and the name of its pool root ("Fx_<name> Pool").
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

enum class eFxID : std::int32_t {
    BlockMove = 0,
    FireworkSplash,
    FireworkSplash_Blitz_1,
    FireworkSplash_Blitz_2,
    FireworkSplash_Blitz_3,
    Lightning,
    MultiColorAllRemove,
    PackageExplosion3x3,
    PackageExplosion5x5,
    StripesEffect,
    PackageExplosionBoom,
};

inline constexpr int kFxIdCount = 11;

inline constexpr std::array<std::string_view, kFxIdCount> kFxIdNames{
    "BlockMove",
    "FireworkSplash",
    "FireworkSplash_Blitz_1",
    "FireworkSplash_Blitz_2",
    "FireworkSplash_Blitz_3",
    "Lightning",
    "MultiColorAllRemove",
    "PackageExplosion3x3",
    "PackageExplosion5x5",
    "StripesEffect",
    "PackageExplosionBoom",
};

constexpr std::string_view Name(eFxID id) {
    const auto i = static_cast<std::size_t>(id);
    return i < kFxIdNames.size() ? kFxIdNames[i] : std::string_view{};
}
constexpr int Index(eFxID id) {
    return static_cast<int>(id);
}
