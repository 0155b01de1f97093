// The end of every game: the final score, a new-record badge when the score
// reaches the player's best on the mode's leaderboard, and the ways on: retry,
// back to the lobby, and the ranking.
//
// The board's answer may come late: it is compared with the score this popup
// was opened with, and shows the badge only while that same opening is still up.
//
// Lifetime: the services, the ranking popup and the rank history must outlive it.
#pragma once
#include "popups/APopup.hpp"
#include "popups/PopupLook.hpp"
#include "popups/PopupServices.hpp"
#include "services/MainThread.hpp"
#include "services/leaderboard/GameServices.hpp"
#include "services/leaderboard/LeaderboardTypes.hpp"

#include <cstdint>
#include <functional>

class RankHistory;
class RankingPopup;

class ResultPopup : public APopup {
public:
    ResultPopup(gt::ui::Widget& layer, const PopupServices& services, RankingPopup& ranking,
                RankHistory& history);

    // Wires retry, back to the lobby and the ranking; called again, it only
    // replaces the two callbacks.
    void Init(std::function<void()> _retryFunc, std::function<void()> _exitFunc);
    // `isSuccess`: the game's score reached the leaderboard.
    void Enter(bool isSuccess) { Enter(isSuccess ? ReportDelivery::Stored : ReportDelivery::Refused); }
    // The same, saying where the score went: a score kept on this machine to be
    // sent later, or one that reached no leaderboard, is said under the best.
    void Enter(ReportDelivery delivery);
    void ShowNewRecord();
    void Exit() override;
    // The back key leaves for the lobby, as the close button does: closing the
    // result alone would leave the player on a finished board.
    void OnBackKey() override { _closeBtn->Click(); }

    gt::ui::Button& RankingPopupBtn() { return *_rankingPopupBtn; }
    // The board of the game the popup was opened for.
    eLeaderBoard Board() const { return _board; }

    gt::ui::Picture* _newRecordImg = nullptr;
    gt::ui::Widget* _newRecordFx = nullptr;
    gt::ui::Text* _myScoreTxt = nullptr;
    gt::ui::Text* _sentTxt = nullptr; // where the score went, when it is not on the board
    gt::ui::Button* _closeBtn = nullptr;
    gt::ui::Button* _retryBtn = nullptr;
    gt::ui::Button* _rankingPopupBtn = nullptr;

private:
    void OnBoardLoaded(std::uint32_t opening, const UserRankInfo& myInfo);

    const PopupServices& _services;
    RankingPopup& _ranking;
    RankHistory& _history;
    std::function<void()> _retryFunc, _exitFunc;
    bool _wired = false;
    popup::Frame _frame;
    gt::ui::Text* _modeTxt = nullptr;
    gt::ui::Text* _bestTxt = nullptr; // the player's best on the board, once the board answered
    eLeaderBoard _board = eLeaderBoard::BlitzMode;
    std::int32_t _score = 0;    // the score of the game shown
    std::uint32_t _opening = 0; // counts openings, so a late answer finds out it is late
    LifeToken _life;
};
