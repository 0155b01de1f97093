// Switches an object off one second after it was switched on. Switching it on
// again while the switch-off is pending changes nothing: the first second counts.
//
// Lifetime: the object must outlive this component.
#pragma once
#include "platform/Behaviour.hpp"

namespace gt {
class Node;
}

class AutoDisable : public gt::Behaviour {
public:
    static constexpr float Delay = 1.0f;

    explicit AutoDisable(gt::Node& target);

    void Update() override;
    // Switches the object off now (and ends the pending switch-off).
    void Exit();

    bool _isEnter = false; // a switch-off is pending

private:
    gt::Node& _target;
    float _left = 0;
};
