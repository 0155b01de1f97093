// One row of the ranking list: a player's rank, name and score; the player's own
// row has its own colour.
//
// Lifetime: the row's scene object belongs to the list it was made under.
#pragma once
#include "platform/Math.hpp"
#include "popups/PopupParts.hpp"
#include "services/leaderboard/LeaderboardTypes.hpp"

namespace gt {
class Node;
}

class RankInfo {
public:
    explicit RankInfo(gt::Node* display);

    void Enter(const UserRankInfo& userRankInfo, bool isMine);
    void Exit();
    bool IsActive() const;
    bool IsMine() const { return _isMine; }
    gt::Node* Display() const { return _display; }

    popup::Text _nameTxt, _rankTxt, _scoreTxt;
    gt::Color _myColor{1.0f, 0.4823f, 0.749f, 1.0f};
    gt::Color _defaultColor{0.2549f, 0.4901f, 0.7647f, 1.0f};

private:
    gt::Node* _display;
    bool _isMine = false;
};
