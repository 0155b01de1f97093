// What the rank-change arrow measures from. The player record keeps one rank,
// the Blitz board's after the player's last Blitz game (0: none yet); the rank a
// game replaced is remembered here for the rest of the run, so the ranking shows
// how the player moved with their latest game whichever popup loaded its board
// first. The Endless board's ranks are known only from this run's games.
#pragma once
#include "services/leaderboard/LeaderboardTypes.hpp"

#include <cstdint>
#include <optional>

class Data;

class RankHistory {
public:
    explicit RankHistory(Data* data) : _data(data) {}

    // A finished game's board was loaded: the player's rank on it now.
    void AfterGame(eLeaderBoard board, std::int32_t rank);
    // The rank a change on `board` is measured from; nothing when it is not known
    // (no arrow is shown).
    std::optional<std::int32_t> Baseline(eLeaderBoard board) const;

private:
    Data* _data;
    std::optional<std::int32_t> _blitzBefore;
    std::optional<std::int32_t> _endlessBefore, _endlessLast;
};
