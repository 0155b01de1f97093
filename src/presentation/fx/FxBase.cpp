// Effect instances: the play/exit cycle and the part animation.
#include "presentation/fx/FxBase.hpp"

#include "platform/Frame.hpp"
#include "presentation/fx/FxManager.hpp"

#include <algorithm>
#include <array>

// Runs a pooled effect through its cycle: Init leaves it idle and hidden, Enter sets the end time
// and poses the first frame, Update advances it and Exit hands it to its owner. Part poses are
// worked out afresh from the elapsed time, so a reused instance carries no pose over from its last
// play.
gt::Color FxTintOf(eColor c) {
    static constexpr std::array<gt::Color, 8> tints{{
        {1.0f, 1.0f, 1.0f, 1},   // None: the multi-colour remover
        {1.0f, 0.4f, 0.4f, 1},   // Red
        {1.0f, 0.9f, 0.35f, 1},  // Yellow
        {0.45f, 1.0f, 0.5f, 1},  // Green
        {0.8f, 0.5f, 1.0f, 1},   // Purple
        {0.45f, 0.75f, 1.0f, 1}, // Blue
        {1.0f, 0.65f, 0.3f, 1},  // Orange
        {0.65f, 0.7f, 0.8f, 1},  // Black: slate, so the splash still shows
    }};
    // None is -1, so adding one makes it entry 0; values outside the table take the nearest end.
    const int i = std::clamp(ToInt(c) + 1, 0, 7);
    return tints[static_cast<std::size_t>(i)];
}

FxBase::FxBase(gt::Node* n) : node(n) {
    node->component = this;
}

FxPart& FxBase::AddPart(const char* name, const gt::Sprite* sprite, gt::Vector2 size, int sortingOrder) {
    FxPart p;
    p.node = node->CreateChild(name);
    p.node->sprite.emplace();
    p.node->sprite->sprite = sprite;
    p.node->sprite->size = size;
    p.node->sprite->sortingOrder = sortingOrder;
    p.node->SetActive(false);
    parts.push_back(p);
    // The reference points into the vector and may dangle after the next AddPart, so set a part up
    // before adding another.
    return parts.back();
}

void FxBase::Init(eFxID id, eColor color) {
    _id = id;
    _timer = 0;
    _isEnter = false;
    enabled = false; // an idle instance takes no part in the per-frame pass
    OnInit(color);
    node->SetActive(false);
}

void FxBase::Schedule(float lifeTime, bool isParent) {
    _isEnter = true;
    enabled = true;
    _isParent = isParent;
    _timer = 0;
    _playLength = lifeTime == 0 ? _lifeTime : lifeTime;
    _exitTime = gt::Frame::Time() + _playLength;
}

void FxBase::Enter(float lifeTime, bool isParent) {
    Schedule(lifeTime, isParent);
    // Runs before the first pose, so changes OnEnter makes to the parts already show in it.
    OnEnter();
    AnimateParts(0);
}

void FxBase::Enter(gt::Vector3 startPos, gt::Vector3 endPos, float lifeTime, bool isParent) {
    Schedule(lifeTime, isParent);
    OnEnter(startPos, endPos);
    AnimateParts(0);
}

void FxBase::Exit() {
    if (!_isEnter) return;
    // Cleared before the owner is told, so an Exit called from inside ExitFx returns at once.
    _isEnter = false;
    enabled = false;
    if (owner) owner->ExitFx(_id, this, _isParent);
    OnExit();
}

void FxBase::Update() {
    if (!_isEnter) return;
    _timer += gt::Frame::DeltaTime();
    OnUpdate(_timer);
    // If OnUpdate has already ended the effect, this second Exit does nothing.
    if (gt::Frame::Time() >= _exitTime) Exit();
}

void FxBase::AnimateParts(float elapsed) {
    for (FxPart& p : parts) {
        const float local = elapsed - p.delay;
        // A part lasts until both its motion and its fade are over: 0.5 and 0.8 seconds give 0.8.
        // One with alphaTo above zero then holds its last pose.
        const float end = std::max(p.duration, p.fadeEnd);
        if (local < 0 || (local >= end && p.alphaTo <= 0)) {
            p.node->SetActive(false);
            continue;
        }
        p.node->SetActive(true);
        const float u = p.duration > 0 ? std::min(local / p.duration, 1.0f) : 1.0f;
        const float s = gt::Evaluate(p.scaleEase, u);
        const float m = gt::Evaluate(p.moveEase, u);
        p.node->localScale = {p.scaleFrom.x + (p.scaleTo.x - p.scaleFrom.x) * s,
                              p.scaleFrom.y + (p.scaleTo.y - p.scaleFrom.y) * s, 1};
        p.node->localPosition = {p.origin.x + p.travel.x * m, p.origin.y + p.travel.y * m, 0};
        p.node->localRotation = p.rotation + p.spin * u;
        float a = p.alphaFrom;
        if (local > p.fadeStart) {
            const float span = p.fadeEnd - p.fadeStart;
            // Without a span the alpha jumps to alphaTo, which avoids a division by zero.
            const float f = span > 0 ? std::min((local - p.fadeStart) / span, 1.0f) : 1.0f;
            a = p.alphaFrom + (p.alphaTo - p.alphaFrom) * f;
        }
        gt::Color c = p.tint;
        // Each channel moves towards 1 by `whiten`: 0.4 at 0.5 becomes 0.7.
        if (p.takesBlockColor)
            c = {_blockTint.r + (1 - _blockTint.r) * p.whiten, _blockTint.g + (1 - _blockTint.g) * p.whiten,
                 _blockTint.b + (1 - _blockTint.b) * p.whiten, p.tint.a};
        c.a *= std::clamp(a, 0.0f, 1.0f);
        p.node->sprite->color = c;
    }
}
