// Build-wide constants: which services this build talks to, its version number
// for the start-up version check, and the coin price of one life.
#pragma once
#include <cstdint>

enum class eBuildType : std::int32_t { Test = 0, Release = 1 };

struct Config {
    // Release uses the configured ad units, leaderboards and the real ranking list;
    // Test uses sample ad units, reports no scores and shows made-up rankings.
    static inline eBuildType CurrentBuildType = eBuildType::Release;
    // Compared with the published version at start-up.
    static inline std::int32_t AppBundleVersion = 13;
};

struct ConstantData {
    static constexpr std::int32_t LifePrice = 12;
};
