// The two boards of the game (one per mode), their identifiers, and one row of a
// board as the result and ranking popups show it.
#pragma once
#include "board/BoardTypes.hpp"

#include <cstdint>
#include <string>

enum class eLeaderBoard : std::int32_t { EndlessMode = 0, BlitzMode = 1 };

// Endless games go to the endless board, every other mode to the blitz board.
constexpr eLeaderBoard BoardOf(eGameMode mode) {
    return mode == eGameMode::Endless ? eLeaderBoard::EndlessMode : eLeaderBoard::BlitzMode;
}

// The identifiers the game-services console issued for the two boards. They are
// deployment settings: the app may replace them before the leaderboard manager starts.
struct LeaderboardIds {
    static inline std::string leaderboard_blitz_mode = "GT_blitz_mode_0001";
    static inline std::string leaderboard_endless_mode = "GT_endless_mode_01";
};

struct UserRankInfo {
    UserRankInfo() = default;
    UserRankInfo(std::string name_, std::int32_t rank_, std::int32_t score_)
        : name(std::move(name_)), rank(rank_), score(score_) {}

    std::string name;      // the player's display name
    std::int32_t rank = 0; // 1 is best; 0 when the player has no entry on the board
    std::int32_t score = 0;

    bool operator==(const UserRankInfo&) const = default;
};
