// A leaderboard (Blitz or Endless, picked by two tabs) as a list of rows, with
// the player's own rank, name and score and how their rank moved since their
// latest game. Rows are made the first time that many are needed and reused
// afterwards; the list never shrinks.
//
// One load at a time: while a board loads, the tabs are locked. A load that ends
// after the popup closed, or after a newer load began, changes nothing; a load
// that fails unlocks the tabs and says so.
//
// Lifetime: the services and the rank history must outlive the popup.
#pragma once
#include "platform/ui/ScrollView.hpp"
#include "platform/ui/Toggle.hpp"
#include "popups/APopup.hpp"
#include "popups/PopupLook.hpp"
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
    RankingPopup(gt::ui::Widget& layer, const PopupServices& services, RankHistory& history);

    bool isRankLoding = false;

    void Init();
    void Enter(eLeaderBoard type);
    void Exit() override;

    eLeaderBoard SelectedBoard() const { return _selectLeaderboardType; }
    const std::vector<std::unique_ptr<RankInfo>>& Rows() const { return _rankObjList; }
    // The rows shown, in list order.
    int ShownRows() const;

    gt::ui::Toggle* _leaderboardBlitzTg = nullptr;
    gt::ui::Toggle* _leaderboardEndlessTg = nullptr;
    gt::ui::Picture* _rankVariationImg = nullptr;
    gt::ui::Text* _rankVariationTxt = nullptr;
    gt::ui::Text* _myRankTxt = nullptr;
    gt::ui::Text* _myNameTxt = nullptr;
    gt::ui::Text* _myScoreTxt = nullptr;
    // What the list says while it has no rows: loading, or that the board could not be had.
    gt::ui::Text* _statusTxt = nullptr;
    gt::ui::Button* _closeBtn = nullptr;
    // The developer's way to the game services' own screen; hidden from players.
    gt::ui::Button* testBtn = nullptr;

    static constexpr std::string_view LoadingText = "Loading...";
    static constexpr std::string_view UnavailableText = "The ranking could not be loaded.";

private:
    void SetRankInfo();
    RankInfo& GetRankInfo();
    void HideRows();
    void ShowRows();
    void SetTabsInteractable(bool on);
    void OnLoaded(std::uint32_t load, const UserRankInfo& myInfo, const std::vector<UserRankInfo>& userInfos);
    void OnLoadFailed(std::uint32_t load);
    void ShowRankChange(eLeaderBoard board, std::int32_t rank);
    void ShowTestBoard();

    popup::Frame _frame;
    gt::ui::ScrollView* _list = nullptr;
    gt::ui::Widget* _rankSvTr = nullptr; // the list's content, where rows are made
    gt::ui::ToggleGroup _tabs;
    const PopupServices& _services;
    RankHistory& _history;
    std::vector<std::unique_ptr<RankInfo>> _rankObjList;
    eLeaderBoard _selectLeaderboardType = eLeaderBoard::BlitzMode;
    std::uint32_t _load = 0; // the load whose answer counts
    int _shownOrder = 0;     // rows filled by the current answer
    LifeToken _life;
};
