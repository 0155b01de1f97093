// Registry of per-frame updates, one list per world.
#include "platform/Behaviour.hpp"

#include "platform/World.hpp"

namespace gt {

Behaviour::Behaviour(TimeDomain domain) : timeDomain(domain) {
    World::Current().behaviours.PushBack(this);
}

void Behaviour::UpdateAll(World& world) {
    detail::List pending;
    pending.Splice(world.behaviours);
    while (!pending.Empty()) {
        auto* b = static_cast<Behaviour*>(pending.Front());
        world.behaviours.PushBack(b);
        if (!b->enabled || !world.Runs(b->timeDomain)) continue;
        DomainScope domain(world, b->timeDomain);
        b->Update();
    }
}

} // namespace gt
