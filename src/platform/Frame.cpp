// The frame clocks, read from the current world in the clock of the running code.
#include "platform/Frame.hpp"

#include "platform/World.hpp"

namespace gt {

float Frame::DeltaTime() {
    const World& w = World::Current();
    return w.Clock(w.ActiveDomain()).deltaTime;
}

double Frame::Time() {
    const World& w = World::Current();
    return w.Clock(w.ActiveDomain()).time;
}

std::uint64_t Frame::Count() {
    const World& w = World::Current();
    return w.Clock(w.ActiveDomain()).count;
}

void Frame::Begin(float dt) {
    World::Current().BeginStep(dt);
}

void Frame::Reset() {
    World::Current().ResetClocks();
}

} // namespace gt
