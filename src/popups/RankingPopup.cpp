// Loading a leaderboard into the ranking list, the rank change, and the made-up
// board a test build shows.
#include "popups/RankingPopup.hpp"

#include "platform/Log.hpp"
#include "platform/Scene.hpp"
#include "player/Config.hpp"
#include "popups/PopupText.hpp"
#include "popups/RankHistory.hpp"
#include "services/leaderboard/LeaderboardManager.hpp"

#include <fmt/format.h>

using namespace gt::ui;

// Keeps references to `services` and `history`, so both must outlive the popup. No rows are made
// here; GetRankInfo makes them as boards need them.
RankingPopup::RankingPopup(Widget& layer, const PopupServices& services, RankHistory& history)
    : APopup(nullptr), _services(services), _history(history) {
    // Room for 32 row pointers before the vector has to grow, not a limit on the rows.
    _rankObjList.reserve(32);
    _frame = popup::BuildFrame(layer, "RankingPopup", {theme::size::PopupWidth, 920}, "RANKING",
                               popup::CloseButton::Yes);
    SetDisplay(_frame.display, _frame.panel);
    _closeBtn = _frame.close;
    Widget& panel = *_frame.panel;

    const auto tab = [&](std::string name, std::string_view label, float x) {
        auto* t = panel.Add<Toggle>(std::move(name), ToggleStyle::Tab, label);
        t->Place(Align::Top, {262, theme::size::TabHeight}, {x, 100});
        // Both tabs join one group, so selecting one deselects the other.
        t->SetGroup(&_tabs);
        return t;
    };
    _leaderboardBlitzTg = tab("BlitzTab", "BLITZ", -136);
    _leaderboardEndlessTg = tab("EndlessTab", "ENDLESS", 136);

    auto* well = panel.Add<Picture>("Well", theme::art::PanelInset);
    well->Place(Align::Top, {576, 560}, {0, 196});
    _list = panel.Add<ScrollView>("List");
    _list->Place(Align::Top, {556, 540}, {0, 206});
    _rankSvTr = &_list->Content();
    _statusTxt = popup::AddText(*well, "Status", theme::TextStyle::Body, Align::Center, {520, 120}, {0, 0});
    _statusTxt->SetWrap(true);

    // The player's own entry, with the change of rank since their latest game.
    auto* mine = panel.Add<Picture>("Mine", theme::art::RowMine);
    mine->Place(Align::Top, {576, theme::size::RowHeight}, {0, 776});
    _myRankTxt = popup::AddText(*mine, "Rank", theme::TextStyle::Heading, Align::Left, {100, 64}, {12, 0});
    _myRankTxt->SetOutline(false);
    _myRankTxt->SetShadow(0);
    _myRankTxt->SetColor(theme::rules::RankMine);
    _myNameTxt = popup::AddText(*mine, "Name", theme::TextStyle::Body, Align::Left, {196, 50}, {116, 0});
    _myNameTxt->SetAlign(gt::TextAlign::Left);
    _myNameTxt->SetColor(theme::rules::RankMine);
    _rankVariationImg = popup::AddIcon(*mine, "Arrow", Align::Left, {46, 46}, {316, 0});
    _rankVariationTxt =
        popup::AddText(*mine, "Change", theme::TextStyle::Caption, Align::Left, {56, 44}, {364, 0});
    _rankVariationTxt->SetAlign(gt::TextAlign::Left);
    _rankVariationTxt->SetBold(true);
    _myScoreTxt = popup::AddText(*mine, "Score", theme::TextStyle::Body, Align::Right, {140, 50}, {20, 0});
    _myScoreTxt->SetAlign(gt::TextAlign::Right);

    testBtn = popup::AddButton(panel, "Services", ButtonStyle::Plain, "ALL BOARDS", Align::Bottom, {260, 60},
                               {0, 24});
    // Hidden until Enter decides by the build type.
    testBtn->SetActive(false);
}

void RankingPopup::Init() {
    _leaderboardBlitzTg->AddListener([this](bool on) {
        // Switching boards notifies both tabs, one going off and one coming on; only the one
        // coming on may load, or each switch would ask twice.
        if (!on) return;
        _selectLeaderboardType = eLeaderBoard::BlitzMode;
        SetRankInfo();
        gt::Log("{}",
                _services.leaderboards ? _services.leaderboards->BoardName(eLeaderBoard::BlitzMode) : "");
    });
    _leaderboardEndlessTg->AddListener([this](bool on) {
        if (!on) return;
        _selectLeaderboardType = eLeaderBoard::EndlessMode;
        SetRankInfo();
        gt::Log("{}",
                _services.leaderboards ? _services.leaderboards->BoardName(eLeaderBoard::EndlessMode) : "");
    });
    testBtn->AddListener([this] {
        if (_services.leaderboards)
            _services.leaderboards->ShowLeaderBoard(
                _services.leaderboards->BoardName(eLeaderBoard::BlitzMode));
    });
    _closeBtn->AddListener([this] { Exit(); });
}

// Clears what the last opening left in the player's own entry, then starts the load before the
// popup opens, so the old board is never what the player sees first.
void RankingPopup::Enter(eLeaderBoard type) {
    _myNameTxt->SetText(_services.leaderboards ? _services.leaderboards->LocalUserName() : std::string());
    _myRankTxt->SetText("-");
    _myScoreTxt->SetText("0");
    _rankVariationImg->SetActive(false);
    _rankVariationTxt->SetActive(false);
    testBtn->SetActive(Config::CurrentBuildType == eBuildType::Test);
    // Must be set before SetRankInfo, which picks the board to load from it.
    _selectLeaderboardType = type;
    // The tab of the board asked for is the one shown selected.
    _leaderboardBlitzTg->SetIsOnWithoutNotify(type == eLeaderBoard::BlitzMode);
    // Set without notifying, so the tab listeners don't start a load of their own beside the
    // SetRankInfo call below.
    _leaderboardEndlessTg->SetIsOnWithoutNotify(type == eLeaderBoard::EndlessMode);
    SetRankInfo();
    APopup::Enter();
}

void RankingPopup::Exit() {
    if (IsEnter) {
        HideRows();
        // The dropped answer will not clear this flag, and while it is set SetRankInfo returns at
        // once: the next opening would load nothing. The tabs are unlocked here for the same
        // reason.
        isRankLoding = false;
        SetTabsInteractable(true);
        ++_load; // an answer still on its way is for a closed popup
    }
    APopup::Exit();
}

int RankingPopup::ShownRows() const {
    int n = 0;
    for (const auto& row : _rankObjList)
        n += row->IsActive() ? 1 : 0;
    return n;
}

// Call it once all rows are filled. Scrolling to the top keeps the previous board's scroll
// position from carrying over.
void RankingPopup::ShowRows() {
    _list->StackRows(8, 10);
    _list->ScrollTo(0);
}

// The rows are kept for the next board. The order restarts with them, so the next row filled is
// listed first.
void RankingPopup::HideRows() {
    for (const auto& row : _rankObjList)
        row->Exit();
    _shownOrder = 0;
}

void RankingPopup::SetTabsInteractable(bool on) {
    _leaderboardBlitzTg->SetInteractable(on);
    _leaderboardEndlessTg->SetInteractable(on);
}

// Hands out a hidden row, or makes one when all are in use. The row is still hidden on return, so
// the caller must Enter it before asking for another, or it gets the same row again.
RankInfo& RankingPopup::GetRankInfo() {
    RankInfo* row = nullptr;
    // The search runs from the back: with hidden rows A, B and C, the fills take C, then B, then
    // A. The sibling index set below gives them places 0, 1 and 2, so the list follows the order
    // of filling and not of making.
    for (auto it = _rankObjList.rbegin(); it != _rankObjList.rend() && !row; ++it)
        if (!(*it)->IsActive()) row = it->get();
    if (!row) {
        _rankObjList.push_back(std::make_unique<RankInfo>(*_rankSvTr));
        row = _rankObjList.back().get();
    }
    // Rows are listed in the order they are filled.
    row->Display().SetSiblingIndex(_shownOrder++);
    return *row;
}

// Shows the selected board. A test build fills the list at once; otherwise the tabs stay locked
// until OnLoaded or OnLoadFailed ends the load, and further calls are ignored meanwhile.
void RankingPopup::SetRankInfo() {
    if (isRankLoding) return;
    HideRows();
    if (Config::CurrentBuildType == eBuildType::Test) {
        ShowTestBoard();
        return;
    }
    gt::Log("SetRankInfo Start");
    // OnLoaded reads `_selectLeaderboardType` again for the rank change, so the selection must not
    // move while an answer is awaited.
    SetTabsInteractable(false);
    isRankLoding = true;
    _statusTxt->SetText(LoadingText);
    _statusTxt->SetActive(true);
    // Each load carries its own number. If load 5 is under way when the popup closes, Exit moves
    // `_load` to 6 and a reopening starts load 7; a late answer marked 5 matches neither and is
    // dropped.
    const std::uint32_t load = ++_load;
    // Goes through the failure path, so the flag and the tabs locked above are released and the
    // player gets a message.
    if (!_services.leaderboards) {
        OnLoadFailed(load);
        return;
    }
    LeaderboardManager& boards = *_services.leaderboards;
    // Two checks guard a late answer: `alive` for a popup that has been destroyed, tested before
    // any member is touched, and `load` for one that was closed or has moved on to another load.
    boards.LoadLeaderBoard(
        boards.BoardName(_selectLeaderboardType),
        [this, load, alive = _life.Watcher()](UserRankInfo mine, std::vector<UserRankInfo> users) {
            if (alive) OnLoaded(load, mine, users);
        },
        [this, load, alive = _life.Watcher()] {
            if (alive) OnLoadFailed(load);
        });
}

void RankingPopup::ShowTestBoard() {
    const std::string name = _services.leaderboards ? _services.leaderboards->LocalUserName() : std::string();
    _myNameTxt->SetText(name);
    popup::SetFormatted(*_myRankTxt, "{}.", 1);
    popup::SetThousands(*_myScoreTxt, 123456789);
    _statusTxt->SetActive(false);
    // Six rows: the first is the player's own, with 1,000,000, and the last is rank 6 with
    // 6,000,000.
    for (int i = 0; i < 6; ++i) {
        RankInfo& row = GetRankInfo();
        const std::string rowName = i == 0 ? name : fmt::format("QWER_{}", i);
        row.Enter(UserRankInfo(rowName, i + 1, (i + 1) * 1000000), i == 0);
    }
    ShowRows();
}

void RankingPopup::OnLoaded(std::uint32_t load, const UserRankInfo& myInfo,
                            const std::vector<UserRankInfo>& userInfos) {
    // A stale answer must leave the flag and the tabs alone too, as a newer load may be holding
    // them.
    if (load != _load) return;
    popup::SetFormatted(*_myRankTxt, "{}.", myInfo.rank);
    popup::SetThousands(*_myScoreTxt, myInfo.score);
    ShowRankChange(_selectLeaderboardType, myInfo.rank);

    // The player's row is found by name. With no name to compare, no row is marked; without that
    // test, an entry with an empty name would match.
    const std::string myName =
        _services.leaderboards ? _services.leaderboards->LocalUserName() : std::string();
    HideRows();
    for (const UserRankInfo& info : userInfos)
        GetRankInfo().Enter(info, !myName.empty() && info.name == myName);
    ShowRows();
    _statusTxt->SetActive(false);
    isRankLoding = false;
    SetTabsInteractable(true);
}

// The rows were hidden when the load began, so the message stands over an empty list. Unlocking
// the tabs lets the player try the other board.
void RankingPopup::OnLoadFailed(std::uint32_t load) {
    if (load != _load) return;
    _statusTxt->SetText(UnavailableText);
    _statusTxt->SetActive(true);
    isRankLoding = false;
    SetTabsInteractable(true);
}

// Rank 1 is the top, so a negative difference is a climb. From 12 to 9, d is -3: a green arrow
// with "-3". From 5 to 8 it is red with "3". A baseline of 0 means no earlier rank, so a first
// rank of 9 is green and shows "9" itself.
void RankingPopup::ShowRankChange(eLeaderBoard board, std::int32_t rank) {
    const std::optional<std::int32_t> before = _history.Baseline(board);
    if (!before || rank <= 0) return; // nothing to compare: no arrow
    const std::int32_t r = *before;
    const std::int32_t d = rank - r;
    // The same rank as before shows no arrow; Enter has left both parts hidden.
    if (r != 0 && d == 0) return;
    // A first ranking (no rank before) and a climb are green; a fall is red.
    const bool up = r == 0 || d < 0;
    _rankVariationImg->SetArt(up ? "arrow_green" : "arrow_red");
    popup::SetFormatted(*_rankVariationTxt, "{}", r == 0 ? rank : d);
    _rankVariationTxt->SetColor(up ? theme::palette::Leaf : theme::palette::Coral);
    _rankVariationImg->SetActive(true);
    _rankVariationTxt->SetActive(true);
}
