// A ranking row's layout, filling and hiding.
#include "popups/RankInfo.hpp"

#include "popups/PopupLook.hpp"
#include "popups/PopupText.hpp"

using namespace gt::ui;

RankInfo::RankInfo(Widget& list) {
    _display = list.Add<Picture>("RankInfo", theme::art::Row);
    _display->SetSize({0, theme::size::RowHeight});
    _rankTxt = popup::AddText(*_display, "Rank", theme::TextStyle::Heading, Align::Left, {100, 64}, {12, 0});
    _rankTxt->SetOutline(false);
    _rankTxt->SetShadow(0);
    _nameTxt = popup::AddText(*_display, "Name", theme::TextStyle::Body, Align::Left, {230, 50}, {118, 0});
    _nameTxt->SetAlign(gt::TextAlign::Left);
    _scoreTxt = popup::AddText(*_display, "Score", theme::TextStyle::Body, Align::Right, {190, 50}, {22, 0});
    _scoreTxt->SetAlign(gt::TextAlign::Right);
    // RankingPopup takes a hidden row as free, so a new row is free until Enter shows it.
    _display->SetActive(false);
}

bool RankInfo::IsActive() const {
    return _display->ActiveSelf();
}

// Rows are used again for other players, so the plate and both colours are set at every fill;
// otherwise a row that was the player's own would keep that look.
void RankInfo::Enter(const UserRankInfo& userRankInfo, bool isMine) {
    _isMine = isMine;
    _display->SetArt(isMine ? theme::art::RowMine : theme::art::Row);
    const gt::Color c = isMine ? _myColor : _defaultColor;
    _nameTxt->SetColor(c);
    _rankTxt->SetColor(c);
    _nameTxt->SetText(userRankInfo.name);
    // Rank 3 with a score of 1234567 reads "3." and "1,234,567".
    popup::SetFormatted(*_rankTxt, "{}.", userRankInfo.rank);
    popup::SetThousands(*_scoreTxt, userRankInfo.score);
    _display->SetActive(true);
}

// Only hides the row: its texts and `_isMine` stay until the next Enter, so ask IsActive first.
void RankInfo::Exit() {
    _display->SetActive(false);
}
