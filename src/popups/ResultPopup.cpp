// Showing a game's result and comparing it with the player's best.
#include "popups/ResultPopup.hpp"

#include "board/GameManager.hpp"
#include "platform/Log.hpp"
#include "platform/ui/Root.hpp"
#include "player/Data.hpp"
#include "popups/PopupText.hpp"
#include "popups/RankHistory.hpp"
#include "popups/RankingPopup.hpp"
#include "popups/UIManager.hpp"
#include "presentation/sound/SoundBridge.hpp"
#include "services/leaderboard/LeaderboardManager.hpp"

namespace {

// The mode of the game just played.
eGameMode PlayedMode() {
    // The running game decides. Without one, the interface's mode answers, and with neither object
    // present the result counts as Blitz, so callers get a mode in every case.
    if (GameManager::Inst) return GameManager::Inst->_mode;
    return UIManager::Inst ? UIManager::Inst->_mode : eGameMode::Blitz;
}

} // namespace

using namespace gt::ui;

// The widget tree is built once and reused for every opening; what changes from game to game is
// filled in by Enter. Retry, close and ranking do nothing until Init has wired them.
ResultPopup::ResultPopup(Widget& layer, const PopupServices& services, RankingPopup& ranking,
                         RankHistory& history)
    : APopup(nullptr), _services(services), _ranking(ranking), _history(history) {
    _frame = popup::BuildFrame(layer, "ResultPopup", {theme::size::PopupWidth, 820}, "RESULT",
                               popup::CloseButton::Yes);
    SetDisplay(_frame.display, _frame.panel);
    _closeBtn = _frame.close;
    Widget& panel = *_frame.panel;

    _modeTxt = popup::AddText(panel, "Mode", theme::TextStyle::Caption, Align::Top, {400, 40}, {0, 108});
    _modeTxt->SetBold(true);
    auto* well = panel.Add<Picture>("Well", theme::art::PanelInset);
    well->Place(Align::Top, {560, 240}, {0, 156});
    popup::AddText(*well, "Caption", theme::TextStyle::Caption, Align::Top, {300, 40}, {0, 24}, "SCORE");
    _myScoreTxt =
        popup::AddText(*well, "Score", theme::TextStyle::Display, Align::Center, {520, 120}, {0, -14});
    _bestTxt = popup::AddText(panel, "Best", theme::TextStyle::Body, Align::Top, {520, 48}, {0, 412});
    _sentTxt = popup::AddText(panel, "Sent", theme::TextStyle::Caption, Align::Top, {560, 40}, {0, 462});

    // The new record: stars bursting at the well's sides and a badge stamped on its corner.
    _newRecordFx = panel.Add<Widget>("NewRecordFx");
    // The holder has the same height and top offset as the well, so star positions count from the
    // well's centre. The well is 560 wide, so its sides lie at 280: stars at 292 sit just outside
    // that edge, those at 262 and 272 just inside.
    _newRecordFx->Place(Align::Top, {640, 240}, {0, 156});
    const struct {
        gt::Vector2 at;
        float size;
    } stars[] = {{{-292, 70}, 64}, {{-272, -70}, 48}, {{292, -40}, 70}, {{262, -112}, 44}};
    for (const auto& s : stars)
        popup::AddIcon(*_newRecordFx, "Star", Align::Center, {s.size, s.size}, s.at, "icon_star");
    // The badge hangs on the panel and not in the star holder, so each of the two has to be shown,
    // hidden and stopped separately.
    _newRecordImg = popup::AddIcon(panel, "NewRecord", Align::Center, {250, 125}, {190, 244}, "new_record");

    _retryBtn = popup::AddButton(panel, "Retry", ButtonStyle::Primary, "RETRY", Align::Bottom,
                                 {theme::size::WideButtonWidth, 124}, {0, 180}, "icon_retry");
    _retryBtn->Label().SetStyle(theme::TextStyle::Heading);
    _retryBtn->Label().SetOutline(true, theme::palette::LeafDeep);
    auto* lobby = popup::AddButton(panel, "Lobby", ButtonStyle::Secondary, "LOBBY", Align::Bottom,
                                   {272, theme::size::ButtonHeight}, {-146, 50}, "icon_home");
    // Lobby is passed on as a click on the close button, so there is one way out and one callback
    // for it.
    lobby->AddListener([this] { _closeBtn->Click(); });
    _rankingPopupBtn = popup::AddButton(panel, "Ranking", ButtonStyle::Secondary, "RANKING", Align::Bottom,
                                        {272, theme::size::ButtonHeight}, {146, 50}, "icon_ranking");
    // The two side by side speak in one size.
    lobby->Label().SetFontSize(32);
    _rankingPopupBtn->Label().SetFontSize(32);
}

// The listeners look up the callbacks when pressed, not when wired, which is why replacing them
// here is enough. An empty callback is allowed: the button then just closes the popup.
void ResultPopup::Init(std::function<void()> _retry, std::function<void()> _exit) {
    _retryFunc = std::move(_retry);
    _exitFunc = std::move(_exit);
    // The buttons are wired once; a later Init only changes where they lead.
    if (_wired) return;
    _wired = true;
    _retryBtn->AddListener([this] {
        // Closing comes before the callback. If the callback opened this popup again, closing
        // afterwards would shut the new opening.
        Exit();
        if (_retryFunc) _retryFunc();
    });
    _closeBtn->AddListener([this] {
        Exit();
        if (_exitFunc) _exitFunc();
    });
    // The ranking opens while the result stays entered, and the board is worked out at the press.
    _rankingPopupBtn->AddListener([this] { _ranking.Enter(BoardOf(PlayedMode())); });
}

// Only a stored score leads to a board request. For a queued or refused one the board need not
// hold this game, so no best, no badge and no rank change follow from it.
void ResultPopup::Enter(ReportDelivery delivery) {
    const bool isSuccess = delivery == ReportDelivery::Stored;
    bridge::PlayMusic(bridge::Sound::Cheers, true);
    // The score is kept as a copy because the board's answer is compared with it later. Without
    // player data it is 0.
    _score = _services.data ? _services.data->Score() : 0;
    popup::SetThousands(*_myScoreTxt, _score);
    // Badge, stars and best line may still be showing from the previous game. They come back only
    // through the board's answer.
    _newRecordFx->SetActive(false);
    _newRecordImg->SetActive(false);
    _bestTxt->SetActive(false);
    _sentTxt->SetActive(delivery != ReportDelivery::Stored);
    _sentTxt->SetText(delivery == ReportDelivery::Queued ? "SAVED ON THIS DEVICE: SENT WHEN ONLINE"
                                                         : "SCORE NOT SENT TO THE LEADERBOARD");
    {
        char line[48];
        // format_to_n writes no more than the buffer holds but returns the full length, so the
        // view is cut to the smaller of the two. The longest line here, ending in "False", takes
        // 25 of the 48 characters. No terminator is written; the view carries the length.
        const auto end =
            fmt::format_to_n(line, sizeof line, "ResultPopup Enter : {}", isSuccess ? "True" : "False");
        gt::LogWrite(gt::LogKind::Line, std::string_view(line, std::min(end.size, sizeof line)));
    }
    _board = BoardOf(PlayedMode());
    _modeTxt->SetText(_board == eLeaderBoard::EndlessMode ? "ENDLESS MODE" : "BLITZ MODE");
    // Each opening gets its own number, which the request takes along. If the popup was opened as
    // 3 and again as 4, an answer carrying 3 no longer matches.
    const std::uint32_t opening = ++_opening;
    if (isSuccess && _services.leaderboards) {
        LeaderboardManager& boards = *_services.leaderboards;
        boards.LoadLeaderBoard(boards.BoardName(_board), [this, opening, alive = _life.Watcher()](
                                                             UserRankInfo mine, std::vector<UserRankInfo>) {
            // The watcher must be tested before any member is touched, since the popup may be gone
            // when the answer comes.
            if (alive) OnBoardLoaded(opening, mine);
        });
    }
    APopup::Enter();
}

void ResultPopup::OnBoardLoaded(std::uint32_t opening, const UserRankInfo& myInfo) {
    // The rank is the board's news whether or not the popup is still up.
    _history.AfterGame(_board, myInfo.rank);
    // Both tests are needed: a reopened popup has a new number, while a closed one keeps its
    // number and shows only through IsEnter.
    if (opening != _opening || !IsEnter) return;
    // A score of 0 or less is no best worth showing, so the line stays hidden.
    if (myInfo.score > 0) {
        char best[32];
        const std::string_view digits = popup::FormatThousands(best, myInfo.score);
        popup::SetFormatted(*_bestTxt, "BEST  {}", digits);
        _bestTxt->SetActive(true);
    }
    // The board's best for the player already holds this game's report, so a
    // score equal to it is the new record.
    if (!LeaderboardManager::IsNewRecord(_score, myInfo)) return;
    // The popup may be closed, reopened or destroyed before the posted call runs, so everything is
    // asked again there.
    _services.Post([this, opening, alive = _life.Watcher()] {
        if (alive && opening == _opening && IsEnter) ShowNewRecord();
    });
}

void ResultPopup::ShowNewRecord() {
    _newRecordFx->SetActive(true);
    // The starting size is set before the badge becomes visible, so it is never seen at its final
    // size first. This also resets whatever scale an interrupted animation left behind. From 1.5
    // it shrinks to 1.0.
    _newRecordImg->SetScale(1.5f);
    _newRecordImg->SetActive(true);
    // On the interface clock: the badge stamps down even over a paused game.
    Animations& anim = _newRecordImg->GetRoot().Anim();
    anim.Scale(*_newRecordImg, 1.0f, 0.2f, gt::Ease::OutCirc);
}

void ResultPopup::Exit() {
    // Exit may be called on a popup that is not open; then there is no animation to stop, and only
    // the base class is asked to close.
    if (IsEnter) {
        // The badge's animations stop where they are, without completing.
        Animations& anim = _newRecordImg->GetRoot().Anim();
        anim.Kill(*_newRecordImg);
        anim.Kill(*_newRecordFx);
    }
    APopup::Exit();
}
