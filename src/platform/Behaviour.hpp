// Per-frame updates: a Behaviour registers itself on construction and is called
// once per frame, before sequences resume, until it is destroyed.
#pragma once
#include "platform/IntrusiveList.hpp"

namespace gt {

class Behaviour : private detail::ListNode {
public:
    Behaviour();
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;
    virtual ~Behaviour() = default;

    virtual void Update() {}
    bool enabled = true;

    // Calls Update on every enabled behaviour; safe against behaviours created
    // or destroyed during the pass (new ones start next frame).
    static void UpdateAll();

private:
    static detail::List& All();
};

} // namespace gt
