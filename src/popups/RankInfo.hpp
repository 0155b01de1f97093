// One row of the ranking list: a player's rank, name and score; the player's own
// row has its own plate and colour.
//
// Lifetime: the row's widgets belong to the list it was made in.
#pragma once
#include "platform/Math.hpp"
#include "platform/ui/Picture.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Theme.hpp"
#include "services/leaderboard/LeaderboardTypes.hpp"

class RankInfo {
public:
    // Makes the row, hidden, at the end of `list`.
    explicit RankInfo(gt::ui::Widget& list);

    void Enter(const UserRankInfo& userRankInfo, bool isMine);
    void Exit();
    bool IsActive() const;
    bool IsMine() const { return _isMine; }
    gt::ui::Picture& Display() const { return *_display; }

    gt::ui::Text* _nameTxt = nullptr;
    gt::ui::Text* _rankTxt = nullptr;
    gt::ui::Text* _scoreTxt = nullptr;
    gt::Color _myColor = gt::ui::theme::rules::RankMine;
    gt::Color _defaultColor = gt::ui::theme::rules::RankOther;

private:
    gt::ui::Picture* _display;
    bool _isMine = false;
};
