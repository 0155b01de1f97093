// Registry of per-frame updates.
#include "platform/Behaviour.hpp"

namespace gt {

detail::List& Behaviour::All() {
    static detail::List list;
    return list;
}

Behaviour::Behaviour() {
    All().PushBack(this);
}

void Behaviour::UpdateAll() {
    detail::List pending;
    pending.Splice(All());
    while (!pending.Empty()) {
        auto* b = static_cast<Behaviour*>(pending.Front());
        All().PushBack(b);
        if (b->enabled) b->Update();
    }
}

} // namespace gt
