// The announcements: Ready then Go, the praise that fades, the no-match notice
// that holds, and the graded end; each pops in on its scale curves, plays its
// sound, then reports that it is done.
#include "flow/Announcements.hpp"

#include "board/GameManager.hpp"
#include "flow/HudWidgets.hpp"
#include "platform/Frame.hpp"
#include "platform/Graphics.hpp"
#include "presentation/atlas/Sprites.hpp"
#include "presentation/sound/SoundBridge.hpp"

namespace {
// Above the HUD's panels and texts.
constexpr int kSortingOrder = 40;
// The placeholder's size for a picture with no art: about that of the art it stands for.
constexpr gt::Vector2 kPraiseStandIn{440, 170};
constexpr gt::Vector2 kNoticeStandIn{550, 260};
constexpr gt::Vector2 kReadyStandIn{585, 262};
constexpr gt::Vector2 kGoStandIn{445, 275};
constexpr gt::Vector2 kGradeStandIn{500, 280};
} // namespace

// Picture and size are looked up under the same name so they stay paired; `standIn` covers a name
// with no art.
DirectionArt DirectionArt::Find(std::string_view name, gt::Vector2 standIn) {
    return {bridge::UiSprite(name), bridge::UiSpriteSize(name, standIn)};
}

DirectionRoot::DirectionRoot(gt::Node* parent, const char* name) {
    node = parent->CreateChild(name);
    // Hidden from the start: nothing shows until a direction's Enter activates the node.
    node->SetActive(false);
}

// The image starts with no sprite and zero size, so SetArt has to run before it is shown.
gt::Node* DirectionRoot::MakeImage(gt::Node* parent, const char* name) {
    return hud::MakeSprite(parent, name, nullptr, {0, 0}, {0, 0}, gt::Color::White(), kSortingOrder);
}

void DirectionRoot::SetArt(gt::Node* img, const DirectionArt& art) {
    img->sprite->sprite = art.sprite;
    img->sprite->size = art.size;
    // It pops in from a small scale: its size at rest (the size the atlas expects it
    // at) is made with the first small one, and the growing frames are drawn from it.
    if (art.sprite && art.sprite->art >= 0)
        gt::PreloadArt(art.sprite->art, art.sprite->pixelWidth, art.sprite->pixelHeight);
}

// Reports the assigned picture even while the node is hidden, and an empty view if there is none.
// The view does not own the text, so it must not outlive the sprite's name.
std::string_view DirectionRoot::ShownArt(const gt::Node* img) {
    if (!img || !img->sprite || !img->sprite->sprite) return {};
    return img->sprite->sprite->name;
}

// ---- praise ----

PraiseDirection::PraiseDirection(gt::Node* parent) : DirectionRoot(parent, "PraiseDirection") {
    node->localPosition = {0, 120, 0};
    _mainImg = MakeImage(node, "Praise");
    for (std::size_t i = 0; i < _arrSprite.size(); ++i)
        _arrSprite[i] = DirectionArt::Find(ArtNames[i], kPraiseStandIn);
}

// Combo 2 gives 0 and combo 3 gives 1. Anything else gives 2, so 7 does, but so would 0 or 1;
// callers should start at 2.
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
    SetArt(_mainImg, _arrSprite[static_cast<std::size_t>(idx)]);
    // The curve's starting scale is set before the node is activated, so the picture does not
    // appear at the size the last run left.
    hud::SetUniformScale(_mainImg, _scaleCurve.Evaluate(0));
    _mainImg->SetActive(true);
    node->SetActive(true);
    bridge::PlayEffect(idx <= 1 ? bridge::Sound::ComboGoodNice : bridge::Sound::ComboExcellent);
    // An earlier run is stopped first; otherwise two sequences would write the same image's scale
    // and alpha.
    _seq.StopAll();
    _seq.Start(Play(std::move(_onComplete)));
}

gt::Seq PraiseDirection::Play(Done onComplete) {
    float t = 0;
    while (t < 0.8f) {
        // The fade is linear over 0.8 seconds: at 0.2 the alpha is 0.75. Time is added after
        // drawing, so the first step shows the curve at 0.
        hud::SetAlpha(_mainImg, 1.0f - t / 0.8f);
        hud::SetUniformScale(_mainImg, _scaleCurve.Evaluate(t));
        t += gt::Frame::DeltaTime();
        co_await gt::NextFrame();
    }
    // Restores full alpha and scale for the next use. The node stays active here; hiding it is
    // left to Exit.
    hud::SetAlpha(_mainImg, 1.0f);
    hud::SetUniformScale(_mainImg, 1.0f);
    // The callback comes last, so one that calls Exit or Enter on this direction leaves no later
    // step here to undo it.
    if (onComplete) onComplete();
}

// Stopping the sequence before its end also means its completion callback is not reached.
void PraiseDirection::Exit() {
    _seq.StopAll();
    _mainImg->SetActive(false);
    node->SetActive(false);
}

// ---- no match ----

NoMatchDirection::NoMatchDirection(gt::Node* parent) : DirectionRoot(parent, "NoMatchDirection") {
    node->localPosition = {0, 60, 0};
    _mainImg = MakeImage(node, "Notice");
    _art = DirectionArt::Find(ArtName, kNoticeStandIn);
}

void NoMatchDirection::Enter(Done _onComplete) {
    SetArt(_mainImg, _art);
    hud::SetUniformScale(_mainImg, _scaleCurve.Evaluate(0));
    _mainImg->SetActive(true);
    node->SetActive(true);
    _seq.StopAll();
    _seq.Start(Play(std::move(_onComplete)));
}

gt::Seq NoMatchDirection::Play(Done onComplete) {
    float t = 0;
    // Holds for two seconds at full alpha; only the scale follows the curve, and the exact rest
    // scale is set afterwards.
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

// ---- ready, go ----

ReadyDirection::ReadyDirection(gt::Node* parent) : DirectionRoot(parent, "ReadyDirection") {
    node->localPosition = {0, 80, 0};
    // Ready and Go each get a wrapper node. Play scales and toggles the wrappers, while SetArt
    // touches only the images inside.
    _readyRtm = node->CreateChild("Ready");
    _readyImg = MakeImage(_readyRtm, "ReadyImg");
    _goRtm = node->CreateChild("Go");
    _mainImg = MakeImage(_goRtm, "GoImg");
    for (std::size_t i = 0; i < _arrReadySprs.size(); ++i)
        _arrReadySprs[i] = DirectionArt::Find(ReadyArtNames[i], kReadyStandIn);
    _goSpr = DirectionArt::Find(GoArtName, kGoStandIn);
    _readyRtm->SetActive(false);
    _goRtm->SetActive(false);
}

void ReadyDirection::Enter(Done _onComplete) {
    // Without a board the blitz picture is used, at index 0; other modes take index 1.
    const bool blitz = !GameManager::Inst || GameManager::Inst->_mode == eGameMode::Blitz;
    SetArt(_readyImg, _arrReadySprs[blitz ? 0 : 1]);
    SetArt(_mainImg, _goSpr);
    _readyRtm->SetActive(true);
    _goRtm->SetActive(false);
    // Both wrappers return to rest scale, so a run cut short by Exit leaves nothing behind for
    // this one.
    hud::SetUniformScale(_readyRtm, 1);
    hud::SetUniformScale(_goRtm, 1);
    node->SetActive(true);
    _seq.StopAll();
    _seq.Start(Play(std::move(_onComplete)));
}

gt::Seq ReadyDirection::Play(Done onComplete) {
    bridge::PlayEffect(bridge::Sound::Ready);
    // Time counts from the first frame after the start, never the frame before it:
    // a game started between frames (a retry, a fresh world) plays the same.
    float t = 0;
    while (t < 1.0f) {
        hud::SetUniformScale(_readyRtm, _readyScaleCurve.Evaluate(t));
        co_await gt::NextFrame();
        t += gt::Frame::DeltaTime();
    }
    hud::SetUniformScale(_readyRtm, 1);
    // The wrappers are switched in the same step, so Ready and Go are never both shown and no
    // frame is left empty between them.
    _readyRtm->SetActive(false);
    _goRtm->SetActive(true);
    t = 0;
    bridge::PlayEffect(bridge::Sound::Go);
    // Here time is added before drawing, at double speed: with frames of 0.1 seconds `t` runs 0.2,
    // 0.4 and so on to 1.0, five frames or half a second.
    while (t < 1.0f) {
        t += gt::Frame::DeltaTime() * 2.0f; // the Go lasts half as long
        hud::SetUniformScale(_goRtm, _goScaleCurve.Evaluate(t));
        co_await gt::NextFrame();
    }
    _goRtm->SetActive(false);
    if (onComplete) onComplete();
}

// Both wrappers are hidden because Exit may come during either half.
void ReadyDirection::Exit() {
    _seq.StopAll();
    _readyRtm->SetActive(false);
    _goRtm->SetActive(false);
    node->SetActive(false);
}

// ---- the end ----

EndDirection::EndDirection(gt::Node* parent) : DirectionRoot(parent, "EndDirection") {
    node->localPosition = {0, 80, 0};
    _mainImg = MakeImage(node, "Grade");
    for (std::size_t i = 0; i < _arrSprite.size(); ++i)
        _arrSprite[i] = DirectionArt::Find(ArtNames[i], kGradeStandIn);
}

// Each limit belongs to the higher grade: 49999 gives 0, 50000 gives 1, and 150000 or more gives
// 3.
int EndDirection::GetIdx(int point) {
    if (point < 50000) return 0;
    if (point < 100000) return 1;
    if (point < 150000) return 2;
    return 3;
}

void EndDirection::Enter(int _point, Done _onComplete) {
    // Indexed by the same grade as `_arrSprite`, so the order here must match the order of the art
    // names.
    static constexpr std::array<bridge::Sound, 4> sounds{bridge::Sound::GameOver, bridge::Sound::Good,
                                                         bridge::Sound::Nice, bridge::Sound::Excellent};
    const int idx = GetIdx(_point);
    SetArt(_mainImg, _arrSprite[static_cast<std::size_t>(idx)]);
    hud::SetUniformScale(_mainImg, 1);
    _mainImg->SetActive(true);
    node->SetActive(true);
    bridge::PlayEffect(sounds[static_cast<std::size_t>(idx)]);
    _seq.StopAll();
    _seq.Start(Play(std::move(_onComplete)));
}

gt::Seq EndDirection::Play(Done onComplete) {
    float t = 0;
    while (t < 1.0f) {
        // Time is added before drawing, so the last step can pass 1: frames of 0.3 seconds give
        // 0.3, 0.6, 0.9 and 1.2. The fixed scale after the loop settles the picture whatever the
        // curve gave there.
        t += gt::Frame::DeltaTime();
        hud::SetUniformScale(_mainImg, _scaleCurve.Evaluate(t));
        co_await gt::NextFrame();
    }
    hud::SetUniformScale(_mainImg, 1);
    if (onComplete) onComplete();
}

void EndDirection::Exit() {
    _seq.StopAll();
    _mainImg->SetActive(false);
    node->SetActive(false);
}
