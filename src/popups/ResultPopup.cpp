// Showing a game's result and comparing it with the player's best.
#include "popups/ResultPopup.hpp"

#include "board/GameManager.hpp"
#include "flow/Bridges.hpp"
#include "platform/Log.hpp"
#include "platform/Tween.hpp"
#include "platform/World.hpp"
#include "player/Data.hpp"
#include "player/UIManager.hpp"
#include "popups/PopupText.hpp"
#include "popups/RankHistory.hpp"
#include "popups/RankingPopup.hpp"
#include "services/leaderboard/LeaderboardManager.hpp"

namespace {

// The mode of the game just played.
eGameMode PlayedMode() {
    if (GameManager::Inst) return GameManager::Inst->_mode;
    return UIManager::Inst ? UIManager::Inst->_mode : eGameMode::Blitz;
}

} // namespace

ResultPopup::ResultPopup(gt::Node* display, const PopupServices& services, RankingPopup& ranking,
                         RankHistory& history)
    : APopup(display), _services(services), _ranking(ranking), _history(history) {}

void ResultPopup::Init(std::function<void()> _retry, std::function<void()> _exit) {
    _retryFunc = std::move(_retry);
    _exitFunc = std::move(_exit);
    // The buttons are wired once; a later Init only changes where they lead.
    if (_wired) return;
    _wired = true;
    _retryBtn.AddListener([this] {
        Exit();
        if (_retryFunc) _retryFunc();
    });
    _closeBtn.AddListener([this] {
        Exit();
        if (_exitFunc) _exitFunc();
    });
    _rankingPopupBtn.AddListener([this] { _ranking.Enter(BoardOf(PlayedMode())); });
}

void ResultPopup::Enter(bool isSuccess) {
    bridge::PlayMusic(bridge::Sound::Cheers, true);
    _score = _services.data ? _services.data->Score() : 0;
    popup::SetThousands(_myScoreTxt, _score);
    _newRecordFx.SetActive(false);
    _newRecordImg.SetActive(false);
    {
        char line[48];
        const auto end =
            fmt::format_to_n(line, sizeof line, "ResultPopup Enter : {}", isSuccess ? "True" : "False");
        gt::LogWrite(gt::LogKind::Line, std::string_view(line, std::min(end.size, sizeof line)));
    }
    _board = BoardOf(PlayedMode());
    const std::uint32_t opening = ++_opening;
    if (isSuccess && _services.leaderboards) {
        LeaderboardManager& boards = *_services.leaderboards;
        boards.LoadLeaderBoard(boards.BoardName(_board), [this, opening, alive = _life.Watcher()](
                                                             UserRankInfo mine, std::vector<UserRankInfo>) {
            if (alive) OnBoardLoaded(opening, mine);
        });
    }
    APopup::Enter();
}

void ResultPopup::OnBoardLoaded(std::uint32_t opening, const UserRankInfo& myInfo) {
    // The rank is the board's news whether or not the popup is still up.
    _history.AfterGame(_board, myInfo.rank);
    if (opening != _opening || !IsEnter) return;
    // The board's best for the player already holds this game's report, so a
    // score equal to it is the new record.
    if (!LeaderboardManager::IsNewRecord(_score, myInfo)) return;
    _services.Post([this, opening, alive = _life.Watcher()] {
        if (alive && opening == _opening && IsEnter) ShowNewRecord();
    });
}

void ResultPopup::ShowNewRecord() {
    _newRecordFx.SetActive(true);
    _newRecordImg.SetScale(1.5f);
    _newRecordImg.SetActive(true);
    // On the interface clock: the badge pops in even over a paused game.
    gt::DomainScope ui(gt::TimeDomain::Interface);
    _badgeAnim = gt::Tweens::To(this, 1.5f, 1.0f, 0.2f, gt::Ease::OutCirc,
                                [this](float scale) { _newRecordImg.SetScale(scale); });
}

void ResultPopup::Exit() {
    if (IsEnter) _badgeAnim.Kill();
    APopup::Exit();
}

ResultPopup::~ResultPopup() {
    _badgeAnim.Kill();
}
