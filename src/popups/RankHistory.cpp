// Keeping the ranks before and after the latest game of each board.
#include "popups/RankHistory.hpp"

#include "player/Data.hpp"

void RankHistory::AfterGame(eLeaderBoard board, std::int32_t rank) {
    if (board == eLeaderBoard::BlitzMode) {
        // Read before SetBlitzRank overwrites it; the other way round, the baseline would equal
        // the new rank.
        _blitzBefore = _data ? _data->BlitzRank() : 0;
        if (_data) _data->SetBlitzRank(rank);
        return;
    }
    // After Endless ranks 12 and then 9, the baseline is 12; after the first game alone it is
    // still empty.
    _endlessBefore = _endlessLast;
    _endlessLast = rank;
}

std::optional<std::int32_t> RankHistory::Baseline(eLeaderBoard board) const {
    if (board == eLeaderBoard::BlitzMode) {
        if (_blitzBefore) return _blitzBefore;
        return _data ? std::optional<std::int32_t>(_data->BlitzRank()) : std::nullopt;
    }
    return _endlessBefore;
}
