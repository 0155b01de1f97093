// The praise and no-match announcements: a word that pops in on a scale curve,
// fading (praise) or holding (no match), then reports that it is done.
#include "flow/Announcements.hpp"

#include "flow/HudWidgets.hpp"
#include "platform/Frame.hpp"
#include "presentation/sound/SoundBridge.hpp"

DirectionRoot::DirectionRoot(gt::Node* parent, const char* name) {
    node = parent->CreateChild(name);
    node->SetActive(false);
}

// ---- praise ----

PraiseDirection::PraiseDirection(gt::Node* parent) : DirectionRoot(parent, "PraiseDirection") {
    node->localPosition = {0, 120, 0};
    _mainImg = hud::MakeText(node, "Word", {0, 0}, 84, {1, 0.86f, 0.3f, 1}, 40);
}

int PraiseDirection::GetIdx(int combo) {
    switch (combo) {
    case 2:
        return 0;
    case 3:
        return 1;
    default:
        return 2;
    }
}

void PraiseDirection::Enter(int _combo, Done _onComplete) {
    const int idx = GetIdx(_combo);
    hud::SetText(_mainImg, Words[static_cast<std::size_t>(idx)]);
    hud::SetUniformScale(_mainImg, _scaleCurve.Evaluate(0));
    _mainImg->SetActive(true);
    node->SetActive(true);
    bridge::PlayEffect(idx <= 1 ? bridge::Sound::ComboGoodNice : bridge::Sound::ComboExcellent);
    _seq.StopAll();
    _seq.Start(Play(std::move(_onComplete)));
}

gt::Seq PraiseDirection::Play(Done onComplete) {
    float t = 0;
    while (t < 0.8f) {
        hud::SetAlpha(_mainImg, 1.0f - t / 0.8f);
        hud::SetUniformScale(_mainImg, _scaleCurve.Evaluate(t));
        t += gt::Frame::DeltaTime();
        co_await gt::NextFrame();
    }
    hud::SetAlpha(_mainImg, 1.0f);
    hud::SetUniformScale(_mainImg, 1.0f);
    if (onComplete) onComplete();
}

void PraiseDirection::Exit() {
    _seq.StopAll();
    _mainImg->SetActive(false);
    node->SetActive(false);
}

// ---- no match ----

NoMatchDirection::NoMatchDirection(gt::Node* parent) : DirectionRoot(parent, "NoMatchDirection") {
    node->localPosition = {0, 60, 0};
    _mainImg = hud::MakeText(node, "Notice", {0, 0}, 56, {0.75f, 0.92f, 1, 1}, 40);
}

void NoMatchDirection::Enter(Done _onComplete) {
    hud::SetText(_mainImg, Text);
    hud::SetUniformScale(_mainImg, _scaleCurve.Evaluate(0));
    _mainImg->SetActive(true);
    node->SetActive(true);
    _seq.StopAll();
    _seq.Start(Play(std::move(_onComplete)));
}

gt::Seq NoMatchDirection::Play(Done onComplete) {
    float t = 0;
    while (t < 2.0f) {
        hud::SetUniformScale(_mainImg, _scaleCurve.Evaluate(t));
        t += gt::Frame::DeltaTime();
        co_await gt::NextFrame();
    }
    hud::SetUniformScale(_mainImg, 1.0f);
    if (onComplete) onComplete();
}

void NoMatchDirection::Exit() {
    _seq.StopAll();
    _mainImg->SetActive(false);
    node->SetActive(false);
}
