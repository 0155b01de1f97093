// Filling and hiding a ranking row.
#include "popups/RankInfo.hpp"

#include "platform/Scene.hpp"
#include "popups/PopupText.hpp"

RankInfo::RankInfo(gt::Node* display) : _display(display) {
    _display->SetActive(false);
}

bool RankInfo::IsActive() const {
    return _display->ActiveSelf();
}

void RankInfo::Enter(const UserRankInfo& userRankInfo, bool isMine) {
    _isMine = isMine;
    const gt::Color c = isMine ? _myColor : _defaultColor;
    _nameTxt.SetColor(c);
    _rankTxt.SetColor(c);
    _nameTxt.SetText(userRankInfo.name);
    popup::SetFormatted(_rankTxt, "{}.", userRankInfo.rank);
    popup::SetThousands(_scoreTxt, userRankInfo.score);
    _display->SetActive(true);
}

void RankInfo::Exit() {
    _display->SetActive(false);
}
