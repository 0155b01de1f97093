// The advertisements the game shows: one interstitial, and one rewarded kind
// per reward flow; and their ad-unit identifiers (an account part and a unit
// part joined by a slash, 38 characters). Release builds use the game's own
// units, test builds the local network's published sample units. The
// identifiers are deployment settings: the app may replace them at start.
#pragma once
#include <array>
#include <cstdint>
#include <string>

enum class eRewardedAdType : std::int32_t {
    LobbyAds = 0,    // rewards a life: the lobby's add-life offer and the retry offer
    BoosterBomb = 1, // rewards a bomb booster in Endless mode
};
inline constexpr std::array<eRewardedAdType, 2> kAllRewardedAdTypes = {eRewardedAdType::LobbyAds,
                                                                       eRewardedAdType::BoosterBomb};

struct AdUnitIds {
    static inline std::string interstitialRelease = "gt-house-0000000000000001/100000000001";
    static inline std::array<std::string, 2> rewardedRelease = {"gt-house-0000000000000001/200000000001",
                                                                "gt-house-0000000000000001/200000000002"};
    static inline std::string interstitialSample = "gt-sample-000000000000001/300000000001";
    static inline std::string rewardedSample = "gt-sample-000000000000001/300000000002";
};
