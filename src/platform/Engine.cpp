// The step order.
#include "platform/Engine.hpp"

#include "platform/Behaviour.hpp"
#include "platform/Sequence.hpp"
#include "platform/World.hpp"

namespace gt {

// Makes the given world current before any phase runs, so code called during the step that looks
// up World::Current() reaches this same world. The in-step flag is lowered only after the deferred
// changes are applied, and FlushDestroyed comes last.
void Engine::Step(World& world, float dt, const std::function<void()>& render) {
    WorldScope scope(world);
    world.SetInStep(true);
    world.RunPosted();
    world.BeginStep(dt);
    world.tweens.Update(world);
    Behaviour::UpdateAll(world);
    RunSequences(world);
    // An empty function skips only the drawing; the end-of-frame waits still run.
    if (render) render();
    RunEndOfFrame(world);
    world.ApplyDeferred();
    world.SetInStep(false);
    world.FlushDestroyed();
}

void Engine::Step(float dt, const std::function<void()>& render) {
    Step(World::Current(), dt, render);
}

void Engine::DestroyLater(std::unique_ptr<Node> node) {
    World::Current().DestroyLater(std::move(node));
}

void Engine::FlushDestroyed() {
    World::Current().FlushDestroyed();
}

} // namespace gt
