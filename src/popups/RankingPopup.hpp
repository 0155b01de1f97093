// A leaderboard (Blitz or Endless, picked by two tabs) as a list of rows, with
// the player's own rank, name and score and how their rank moved since their
// latest game. Rows are made the first time that many are needed and reused
// afterwards; the list never shrinks.
//
// One load at a time: while a board loads, the tabs are locked. A load that ends
// after the popup closed, or after a newer load began, changes nothing; a load
// that fails unlocks the tabs and says so.
//
// Lifetime: the row parent belongs to the popup's display; the services and the
// rank history must outlive the popup.
#pragma once
#include "popups/APopup.hpp"
#include "popups/PopupParts.hpp"
#include "popups/PopupServices.hpp"
#include "popups/RankInfo.hpp"
#include "services/MainThread.hpp"
#include "services/leaderboard/LeaderboardTypes.hpp"

#include <cstdint>
#include <memory>
#include <vector>

class RankHistory;

class RankingPopup : public APopup {
public:
    // `rankSvTr` is the scroll list's content, where rows are made.
    RankingPopup(gt::Node* display, gt::Node* rankSvTr, const PopupServices& services, RankHistory& history);

    bool isRankLoding = false;

    void Init();
    void Enter(eLeaderBoard type);
    void Exit() override;

    eLeaderBoard SelectedBoard() const { return _selectLeaderboardType; }
    const std::vector<std::unique_ptr<RankInfo>>& Rows() const { return _rankObjList; }
    // The rows shown, in list order.
    int ShownRows() const;

    popup::Toggle _leaderboardBlitzTg, _leaderboardEndlessTg;
    popup::Image _rankVariationImg;
    popup::Text _rankVariationTxt;
    popup::Text _myRankTxt, _myNameTxt, _myScoreTxt;
    // What the list says while it has no rows: loading, or that the board could not be had.
    popup::Text _statusTxt;
    popup::Button _closeBtn;
    popup::Button testBtn;

    static constexpr std::string_view LoadingText = "Loading...";
    static constexpr std::string_view UnavailableText = "The ranking could not be loaded.";

private:
    void SetRankInfo();
    RankInfo& GetRankInfo();
    void HideRows();
    void SetTabsInteractable(bool on);
    void OnLoaded(std::uint32_t load, const UserRankInfo& myInfo, const std::vector<UserRankInfo>& userInfos);
    void OnLoadFailed(std::uint32_t load);
    void ShowRankChange(eLeaderBoard board, std::int32_t rank);
    void ShowTestBoard();

    gt::Node* _rankSvTr;
    const PopupServices& _services;
    RankHistory& _history;
    std::vector<std::unique_ptr<RankInfo>> _rankObjList;
    eLeaderBoard _selectLeaderboardType = eLeaderBoard::BlitzMode;
    std::uint32_t _load = 0; // the load whose answer counts
    int _shownOrder = 0;     // rows filled by the current answer
    LifeToken _life;
};
