// The flight's steps: pop, swell, then the leap, the turns and the shrink side by
// side; the burst on arrival goes out 1.1 s later.
#include "lobby/LifeFlight.hpp"

#include "platform/ui/Animation.hpp"
#include "platform/ui/Picture.hpp"
#include "platform/ui/Root.hpp"

using namespace gt::ui;

namespace {
// Two pictures, a heart and a burst, are built hidden and reused for every flight.
// MoveGetRewardItem resets the heart and starts a chain in which the end of each animation starts
// the next stage, up to Arrive, which shows the burst, hides the heart and runs onArrive. The
// heart's active flag is also the flight's state, which Flying reports.
constexpr gt::Vector2 IconSize{120, 120};
constexpr gt::Vector2 FxSize{260, 260};
} // namespace

LifeFlight::LifeFlight(Root& ui, int layerOrder, const Picture& target) : _ui(ui), _target(target) {
    _layer = ui.AddLayer("LifeFlight", layerOrder, Fit::Window);
    _rewardFx_Life = _layer->Add<Picture>("Burst", "reward_burst");
    // With this anchor and a centred pivot, the anchored position is the picture's centre measured
    // from the layer's corner, the same point InLayer returns.
    _rewardFx_Life->SetAnchor({0, 0});
    _rewardFx_Life->SetPivot({0.5f, 0.5f});
    _rewardFx_Life->SetSize(FxSize);
    _rewardFx_Life->SetActive(false);
    _moveRewardImg = _layer->Add<Picture>("Life", "icon_heart");
    _moveRewardImg->SetAnchor({0, 0});
    _moveRewardImg->SetPivot({0.5f, 0.5f});
    _moveRewardImg->SetSize(IconSize);
    _moveRewardImg->SetPreserveAspect(true);
    _moveRewardImg->SetActive(false);
}

// A widget at x 100, 50 wide, in a layer starting at x -20 gives 100 + 25 + 20 = 145.
gt::Vector2 LifeFlight::InLayer(const Widget& w) const {
    // The layer is unscaled over the window, so canvas points differ from its
    // bottom-left corner's by a plain offset.
    const Rect r = w.CanvasRect();
    const Rect l = _layer->CanvasRect();
    return {r.x + r.w * 0.5f - l.x, r.y + r.h * 0.5f - l.y};
}

bool LifeFlight::Flying() const {
    return _moveRewardImg->ActiveSelf();
}

void LifeFlight::MoveGetRewardItem(const Widget& from) {
    Picture& icon = *_moveRewardImg;
    Animations& anim = _ui.Anim();
    anim.Kill(icon);
    // The start is measured here and `from` is not kept, so the flight no longer depends on that
    // widget afterwards.
    icon.SetAnchoredPosition(InLayer(from));
    icon.SetRotation(0);
    icon.SetScale(1.0f);
    icon.SetActive(true);
    const gt::Vector2 to = InLayer(_target);
    const Rect goal = _target.CanvasRect();
    // The scale that brings the icon to the target's size: a target 96 wide gives 96 / 120 = 0.8.
    const gt::Vector2 shrink{goal.w / IconSize.x, goal.h / IconSize.y};
    anim.Scale(icon, 0.8f, PopTime, gt::Ease::OutQuad, 0, [this, to, shrink] {
        Picture& icon = *_moveRewardImg;
        _ui.Anim().Scale(icon, 1.2f, SwellTime, gt::Ease::OutQuad, 0, [this, to, shrink] {
            Picture& icon = *_moveRewardImg;
            Animations& anim = _ui.Anim();
            // The three run together for FlyTime; only the jump carries the callback, so Arrive
            // runs once per flight.
            anim.Jump(icon, to, JumpHeight, FlyTime, gt::Ease::OutCubic, 0, [this] { Arrive(); });
            anim.Rotate(icon, Turns, FlyTime, gt::Ease::Linear);
            anim.Scale(icon, shrink, FlyTime, gt::Ease::OutQuad);
        });
    });
}

void LifeFlight::Arrive() {
    Picture& fx = *_rewardFx_Life;
    fx.SetAnchoredPosition(InLayer(_target));
    fx.SetActive(true);
    fx.SetScale(0.4f);
    fx.SetAlpha(1.0f);
    _ui.Anim().Scale(fx, 1.0f, 0.35f, gt::Ease::OutBack);
    // The fade waits 1.1 - 0.6 = 0.5 s, so it ends just as DisableFx hides the burst.
    _ui.Anim().Fade(fx, 0.0f, 0.6f, gt::Ease::Linear, FxTime - 0.6f);
    _ui.Anim().After(fx, FxTime, [this] { DisableFx(); });
    _moveRewardImg->SetActive(false);
    _moveRewardImg->SetScale(1.0f);
    _moveRewardImg->SetRotation(0);
    ++_arrivals;
    // Comes last, so a handler already sees Flying() false and the new count.
    if (onArrive) onArrive();
}

void LifeFlight::DisableFx() {
    _rewardFx_Life->SetActive(false);
}
