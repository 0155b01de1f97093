// The Blitz countdown panel.
#include "flow/BlitzModeUI.hpp"

#include "presentation/atlas/Sprites.hpp"
#include "presentation/sound/SoundBridge.hpp"

namespace {
constexpr float kRowY = 478;
constexpr gt::Vector2 kBarSize{520, 22};
} // namespace

BlitzModeUI::BlitzModeUI(gt::Node* parent) {
    _panel = parent->CreateChild("BlitzModeUI");
    _warningTimer_10s = hud::MakeSprite(_panel, "Warning10s", bridge::ItemSprite("fx_beam"), {50, kRowY},
                                        {kBarSize.x + 80, 60}, {1, 0.2f, 0.15f, 0.8f}, 4);
    _timerSd = hud::Gauge(_panel, "TimerBar", {50, kRowY}, kBarSize, 6);
    _timerSd.SetMaxValue(1);
    _timerImg = _timerSd.Fill();
    _timerTxt = hud::MakeText(_panel, "TimerTxt", {-285, kRowY}, 40, gt::Color::White(), 12);
    _warningRound_5s = std::make_unique<Warning5s>(_panel, gt::Vector2{-285, kRowY}, gt::Vector2{132, 76});
    _warningTimer_10s->SetActive(false);
    _panel->SetActive(false);
    Init(false);
}

void BlitzModeUI::Init(bool isAddTime) {
    (void)isAddTime; // the game has no time bonus
    _timerImg->sprite->color = _timerColor_Defalt;
}

void BlitzModeUI::Enter() {
    bridge::PlayMusic(bridge::Sound::Game_music_2, true);
    _timerSd.SetValue(1);
    hud::SetText(_timerTxt, hud::MinutesSeconds(60));
    _warningTimer_10s->SetActive(false);
    _panel->SetActive(true);
}

void BlitzModeUI::Exit() {
    // A game left in its last seconds must not hand its blinking to the next one.
    _warningRound_5s->Exit();
    _panel->SetActive(false);
}

void BlitzModeUI::GameEnd() {
    _warningRound_5s->Exit();
    _warningTimer_10s->SetActive(false);
}

void BlitzModeUI::SetTimer(float time) {
    if (time < 0) {
        _warningRound_5s->Exit();
        return;
    }
    // The bar measures a fixed minute, whatever the game's length.
    _timerSd.SetValue(time / 60.0f);
    hud::SetText(_timerTxt, hud::MinutesSeconds(time));
    if (time > 10 && time <= 60 && _timerImg->sprite->color != _timerColor_Defalt)
        _timerImg->sprite->color = _timerColor_Defalt;
    if (time <= 10 && !_warningTimer_10s->ActiveSelf()) {
        _timerImg->sprite->color = _timerColor_10s;
        _warningTimer_10s->SetActive(true);
    }
    if (time <= 5) _warningRound_5s->Enter(); // once started, repeated calls change nothing
}
