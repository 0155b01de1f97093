// The Endless panel: match count, bombs and the bomb toggle.
#include "flow/EndlessModeUI.hpp"

#include "board/GameManager.hpp"
#include "flow/HudWidgets.hpp"
#include "presentation/atlas/Sprites.hpp"
#include "presentation/sound/SoundBridge.hpp"

#include <fmt/format.h>

namespace {
// The row sits below the board: the 6 x 8 board's bottom edge is 160 px above
// the bottom of the 1280 px canvas.
constexpr float kRowY = -565;
} // namespace

EndlessModeUI::EndlessModeUI(gt::Node* parent) {
    _panel = parent->CreateChild("EndlessModeUI");
    hud::MakeSprite(_panel, "MatchPanel", bridge::UiSprite("panel"), {-170, kRowY}, {250, 104},
                    gt::Color::White(), 4);
    hud::MakeText(_panel, "MatchCaption", {-170, kRowY + 28}, 22, {0.75f, 0.85f, 1, 1}, 12);
    // The caption's node is not kept, so it is reached as the panel's last child. Nothing may be
    // added to the panel between the line above and this one, or the text would land on another
    // node.
    hud::SetText(_panel->Children().back().get(), "MATCHES");
    _matchCntTxt = hud::MakeText(_panel, "MatchCntTxt", {-170, kRowY - 12}, 46, gt::Color::White(), 12);
    // Centred on the match panel and 32 px larger both ways, so it stands out 16 px on each side.
    _warning = std::make_unique<WarningMatchCount>(_panel, gt::Vector2{-170, kRowY}, gt::Vector2{282, 136});

    _toggleImg = hud::MakeSprite(_panel, "BombToggle", bridge::UiSprite("panel"), BombPlatePosition,
                                 BombPlateSize, _enableColor, 4);
    _toggleMark = hud::MakeSprite(_panel, "BombArmed", bridge::ItemSprite("fx_ring"), {130, kRowY},
                                  {124, 124}, {1, 0.75f, 0.3f, 1}, 6);
    _bombImg = hud::MakeSprite(_panel, "BombImg", bridge::ItemSprite("booster_bomb"), {130, kRowY}, {84, 84},
                               _enableColor, 8);
    _bombCntTxt = hud::MakeText(_panel, "BombCntTxt", {225, kRowY - 4}, 46, gt::Color::White(), 12);
    _toggleMark->SetActive(false);
    _panel->SetActive(false);
}

void EndlessModeUI::Enter() {
    bridge::PlayMusic(bridge::Sound::Game_music, true);
    hud::SetText(_matchCntTxt, "");
    // Comes before the handler count is raised: after an Exit the count is 0, so switching the
    // toggle off here reaches no handler and leaves _currBooster alone.
    SetToggle(false, true);
    ++_toggleHandlers;
    _panel->SetActive(true);
}

void EndlessModeUI::Exit() {
    // A game left with few matches must not hand its warning to the next one.
    _warning->Exit();
    _panel->SetActive(false);
    _toggleHandlers = 0;
}

void EndlessModeUI::GameEnd() {
    _warning->Exit();
}

// The warning covers counts of 3 and below, 0 included: 4 ends it, 3 calls Enter(3), and each
// lower count calls Enter again with the new number.
void EndlessModeUI::SetMatchCount(int cnt) {
    hud::SetText(_matchCntTxt, fmt::format("{}", cnt));
    if (cnt > 3)
        _warning->Exit();
    else
        _warning->Enter(cnt);
}

void EndlessModeUI::SetBombCount(int cnt) {
    hud::SetText(_bombCntTxt, fmt::format("{}", cnt));
    SetBombTgColor(cnt > 0);
}

// Running out of bombs also disarms the toggle, but silently, so _currBooster is not changed from
// here. _toggleInteractable blocks taps only; SetBombToggleValue still works.
void EndlessModeUI::SetBombTgColor(bool enable) {
    const gt::Color c = enable ? _enableColor : _disableColor;
    _toggleImg->sprite->color = c;
    _bombImg->sprite->color = c;
    if (!enable) SetToggle(false, false);
    _toggleInteractable = enable;
}

void EndlessModeUI::ChangeGameState(bool useBooster) {
    if (GameManager::Inst) GameManager::Inst->_currBooster = useBooster ? eBooster::Bomb : eBooster::None;
}

// Sets toggle and booster together from code. Without notification the checks in
// OnBombToggleChanged are bypassed, so the caller decides whether arming is allowed.
void EndlessModeUI::SetBombToggleValue(bool isOn) {
    SetToggle(isOn, false);
    ChangeGameState(isOn);
}

void EndlessModeUI::TapBombToggle() {
    if (IsOpen() && _toggleInteractable) SetToggle(!_toggleOn, true);
}

// The change is worked out before _toggleOn is overwritten. Handlers run only on a real change
// with notify set, once for each count in _toggleHandlers, and by then the new state and its ring
// are in place.
void EndlessModeUI::SetToggle(bool isOn, bool notify) {
    const bool changed = _toggleOn != isOn;
    _toggleOn = isOn;
    _toggleMark->SetActive(isOn);
    if (notify && changed)
        for (int i = 0; i < _toggleHandlers; ++i)
            OnBombToggleChanged(isOn);
}

void EndlessModeUI::OnBombToggleChanged(bool isOn) {
    const GameManager* gm = GameManager::Inst;
    // A refused change is undone and the booster stays as it was: a tap with 0 bombs turns the
    // toggle on, then straight off again. Switching off is refused outside Idle too. The undo must
    // not notify, since that would re-enter this handler, be refused again and recurse without
    // end.
    if (!gm || gm->_bombCnt <= 0 || gm->_matchCnt == 0 || gm->_state != eState::Idle) {
        SetToggle(!isOn, false);
        return;
    }
    ChangeGameState(isOn);
}
