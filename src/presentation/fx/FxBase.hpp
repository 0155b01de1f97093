// The component on every effect instance: its pool id, its default lifetime and
// the play/exit cycle (an instance exits by itself once its lifetime is over and
// goes back to its pool). The look is a set of sprite parts animated from the
// time since the effect started: each part grows, travels, spins and fades.
//
// Lifetime: instances are made by FxManager, which owns them and their scene
// objects (under the id's pool root) for the whole run.
#pragma once
#include "board/BoardTypes.hpp"
#include "platform/Behaviour.hpp"
#include "platform/Math.hpp"
#include "platform/Scene.hpp"
#include "platform/Tween.hpp"
#include "presentation/fx/eFxID.hpp"

#include <vector>

class FxManager;

// One animated sprite of an effect. Times are seconds from the effect's start.
struct FxPart {
    gt::Node* node = nullptr;
    gt::Vector2 origin{}; // local position at the start
    gt::Vector2 travel{}; // offset reached at the end of `duration`
    gt::Vector2 scaleFrom{1, 1};
    gt::Vector2 scaleTo{1, 1};
    float rotation = 0;    // local rotation at the start, degrees
    float spin = 0;        // degrees turned over `duration`
    float delay = 0;       // hidden until then
    float duration = 0.5f; // of the scale, travel and spin
    float alphaFrom = 1, alphaTo = 0;
    float fadeStart = 0, fadeEnd = 0.5f; // alpha holds, then goes linearly to alphaTo
    gt::Ease scaleEase = gt::Ease::OutCubic;
    gt::Ease moveEase = gt::Ease::OutQuad;
    gt::Color tint = gt::Color::White(); // the alpha of the tint multiplies the fade
    bool takesBlockColor = false;        // tinted by the colour the effect is started with
    float whiten = 0;                    // of that colour: 0 as it is, 1 white
};

class FxBase : public gt::Behaviour {
public:
    explicit FxBase(gt::Node* node);
    ~FxBase() override = default;

    float _lifeTime = 1.0f; // default lifetime, from the template
    eFxID _id = eFxID::BlockMove;
    float _timer = 0;       // seconds since the effect started playing
    bool _isEnter = false;  // playing and not yet taken back
    bool _isParent = false; // on exit, back under the pool root

    gt::Node* node = nullptr;   // the instance's scene object
    FxManager* owner = nullptr; // the manager that takes it back
    std::vector<FxPart> parts;

    // Makes the instance ready for `_id` with `_color`, inactive.
    void Init(eFxID _id, eColor _color);
    // Plays for `_lifeTime` seconds (0: the template's own lifetime).
    void Enter(float _lifeTime, bool _isParent);
    void Enter(gt::Vector3 startPos, gt::Vector3 endPos, float _lifeTime, bool _isParent);
    // Back into the pool; a second call does nothing.
    void Exit();

    // When the scheduled exit comes (frame time), while playing.
    double ExitTime() const { return _exitTime; }
    // How long the current play lasts, seconds.
    float PlayLength() const { return _playLength; }

    void Update() override;

    FxPart& AddPart(const char* name, const gt::Sprite* sprite, gt::Vector2 size, int sortingOrder);

protected:
    virtual void OnInit(eColor _color) { (void)_color; }
    virtual void OnEnter(gt::Vector3 startPos, gt::Vector3 endPos) {
        (void)startPos;
        (void)endPos;
    }
    virtual void OnEnter() {}
    virtual void OnExit() {}
    // Per frame while playing, after `_timer` has advanced.
    virtual void OnUpdate(float elapsed) { AnimateParts(elapsed); }

    void AnimateParts(float elapsed);
    // Colour given to parts that take the block's colour.
    gt::Color _blockTint = gt::Color::White();

private:
    void Schedule(float lifeTime, bool isParent);
    double _exitTime = 0;
    float _playLength = 0;
};

// The tint of a block colour's effects (a light version of the gem's colour).
gt::Color FxTintOf(eColor c);
