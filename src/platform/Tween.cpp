// Tween pools and easing curves.
#include "platform/Tween.hpp"

#include "platform/Log.hpp"
#include "platform/World.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace gt {

// Runs timed value changes: a fixed table of slots, each feeding an eased value to a setter until
// its duration is used up, then calling a completion callback. Tweens::To and ToDelayed start in
// the current world's pool, Update advances the slots by their domain's frame time, and Evaluate
// shapes the progress. A slot's generation rises whenever its tween ends, so an old handle cannot
// touch the slot's next tween.
float Evaluate(Ease ease, float t) {
    // Update passes the raw ratio, which runs past 1 on the last frame; clamping makes that frame
    // give the curve's end.
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
        return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::OutBack:
        // Passes 1 before settling: t = 0.5 gives about 1.088, so setters must accept values
        // beyond the target. InBack mirrors this below 0.
        return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    case Ease::InBack:
        return c3 * t * t * t - c1 * t * t;
    case Ease::OutCubic:
        return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutSine:
        return -(std::cos(std::numbers::pi_v<float> * t) - 1) / 2;
    case Ease::OutCirc:
        return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::OutBounce: {
        constexpr float n1 = 7.5625f, d1 = 2.75f;
        if (t < 1 / d1) return n1 * t * t;
        if (t < 2 / d1) {
            t -= 1.5f / d1;
            return n1 * t * t + 0.75f;
        }
        if (t < 2.5f / d1) {
            t -= 2.25f / d1;
            return n1 * t * t + 0.9375f;
        }
        // The last bounce ends at 1: t = 1 leaves about 0.04545, whose square times 7.5625 is
        // 0.015625.
        t -= 2.625f / d1;
        return n1 * t * t + 0.984375f;
    }
    }
    return t;
}

bool TweenHandle::IsActive() const {
    if (!_pool || _index >= TweenPool::Capacity) return false;
    const TweenPool::Slot& s = _pool->_slots[_index];
    return s.active && s.generation == _generation;
}

// Drops both callbacks without calling the completion; a stale handle does nothing.
void TweenHandle::Kill() {
    if (!IsActive()) return;
    TweenPool::Slot& s = _pool->_slots[_index];
    s.active = false;
    --_pool->_active;
    ++s.generation;
    s.setter.Reset();
    s.done.Reset();
}

TweenHandle TweenPool::Start(TimeDomain domain, const void* ownerTag, float delay, float from, float to,
                             float duration, Ease ease, Setter setter, Done onComplete) {
    for (std::uint32_t i = 0; i < Capacity; ++i) {
        Slot& s = _slots[i];
        if (s.active) continue;
        s.active = true;
        s.domain = domain;
        s.owner = ownerTag;
        s.from = from;
        s.to = to;
        s.duration = std::max(duration, 0.0f);
        s.elapsed = 0;
        s.delay = delay;
        s.ease = ease;
        s.setter = std::move(setter);
        s.done = std::move(onComplete);
        // Every active slot lies below _end, which lets KillAll and Update stop there.
        _end = std::max(_end, i + 1);
        ++_active;
        // Taken before the setter runs: if the setter kills this tween, the handle keeps the old
        // generation and reads as inactive.
        const TweenHandle handle(this, i, s.generation);
        if (delay <= 0 && s.setter) s.setter(from);
        return handle;
    }
    // With no free slot, neither callback is ever called.
    LogWarning("Tween pool exhausted");
    return {};
}

void TweenPool::KillAll(const void* ownerTag) {
    for (std::uint32_t i = 0; i < _end; ++i)
        if (_slots[i].active && _slots[i].owner == ownerTag)
            TweenHandle(this, i, _slots[i].generation).Kill();
}

void TweenPool::Update(World& world) {
    float dts[TimeDomainCount];
    for (int d = 0; d < TimeDomainCount; ++d) {
        const auto domain = static_cast<TimeDomain>(d);
        // -1 marks a stopped domain, as 0 is a valid frame time.
        dts[d] = world.Runs(domain) ? world.Clock(domain).deltaTime : -1.0f;
    }
    // The pass covers the slots in use when it began.
    const std::uint32_t end = _end;
    std::uint32_t lastActive = 0;
    for (std::uint32_t i = 0; i < end; ++i) {
        Slot& s = _slots[i];
        if (!s.active) continue;
        // Counted before the domain check, so paused tweens stay within the scan.
        lastActive = i + 1;
        const float dt = dts[static_cast<int>(s.domain)];
        if (dt < 0) continue;
        const DomainScope clock(world, s.domain);
        float step = dt;
        if (s.delay > 0) {
            s.delay -= dt;
            if (s.delay > 0) continue;
            // Time left over from the delay goes into the tween: delay 0.03 with dt 0.10 gives a
            // step of 0.07.
            step = -s.delay;
            if (s.setter) s.setter(s.from);
        }
        s.elapsed += step;
        // A zero duration avoids the division and finishes on this update.
        const float t = s.duration > 0 ? s.elapsed / s.duration : 1.0f;
        // The setter may kill this tween and start another in the same slot; the active flag alone
        // would not show that.
        const std::uint32_t gen = s.generation;
        if (s.setter) s.setter(s.from + (s.to - s.from) * Evaluate(s.ease, t));
        if (!s.active || s.generation != gen) continue; // killed by its own setter
        if (t >= 1.0f) Finish(s);
    }
    // Slots freed at the top end shrink the scan, unless one was taken meanwhile.
    if (_end == end) _end = lastActive;
}

void TweenPool::Finish(Slot& s) {
    // Moved out and called last, so the callback can start a tween that reuses this slot.
    Done done = std::move(s.done);
    s.active = false;
    --_active;
    ++s.generation;
    s.setter.Reset();
    if (done) done();
}

int TweenPool::ActiveCount() const {
    return _active;
}

TweenHandle Tweens::To(const void* ownerTag, float from, float to, float duration, Ease ease, Setter setter,
                       Done onComplete) {
    return ToDelayed(ownerTag, 0.0f, from, to, duration, ease, std::move(setter), std::move(onComplete));
}

TweenHandle Tweens::ToDelayed(const void* ownerTag, float delay, float from, float to, float duration,
                              Ease ease, Setter setter, Done onComplete) {
    World& w = World::Current();
    return w.tweens.Start(w.ActiveDomain(), ownerTag, delay, from, to, duration, ease, std::move(setter),
                          std::move(onComplete));
}

void Tweens::KillAll(const void* ownerTag) {
    World::Current().tweens.KillAll(ownerTag);
}

int Tweens::ActiveCount() {
    return World::Current().tweens.ActiveCount();
}

} // namespace gt
