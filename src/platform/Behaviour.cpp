// Registry of per-frame updates, one list per world.
#include "platform/Behaviour.hpp"

#include "platform/World.hpp"

namespace gt {

Behaviour::Behaviour(TimeDomain domain) : timeDomain(domain) {
    World::Current().behaviours.PushBack(this);
}

void Behaviour::UpdateAll(World& world) {
    // Two markers: `end` keeps behaviours made during the pass for the next step,
    // `cursor` holds the place, so an update may destroy any behaviour (itself too).
    detail::List& list = world.behaviours;
    detail::ListNode end, cursor;
    list.PushBack(&end);
    detail::ListNode* n = list.head.next;
    const bool gameRuns = world.Runs(TimeDomain::Game);
    while (n != &end) {
        auto* b = static_cast<Behaviour*>(n);
        if (b->enabled && (gameRuns || b->timeDomain == TimeDomain::Interface)) {
            cursor.LinkAfter(n);
            DomainScope domain(world, b->timeDomain);
            b->Update();
            n = cursor.next;
            cursor.Unlink();
        } else {
            n = n->next;
        }
    }
    end.Unlink();
}

} // namespace gt
