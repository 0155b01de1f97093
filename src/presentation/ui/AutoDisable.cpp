// The one-second switch-off, counted on interface time from the frame the
// object is first seen switched on.
#include "presentation/ui/AutoDisable.hpp"

#include "platform/Frame.hpp"
#include "platform/Scene.hpp"

AutoDisable::AutoDisable(gt::Node& target) : gt::Behaviour(gt::TimeDomain::Interface), _target(target) {}

void AutoDisable::Update() {
    if (!_isEnter) {
        if (!_target.ActiveSelf()) return;
        _isEnter = true;
        _left = Delay;
        return;
    }
    _left -= gt::Frame::DeltaTime();
    if (_left <= 0) Exit();
}

void AutoDisable::Exit() {
    _target.SetActive(false);
    _isEnter = false;
}
