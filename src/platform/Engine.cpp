// The frame order.
#include "platform/Engine.hpp"

#include "platform/Behaviour.hpp"
#include "platform/Frame.hpp"
#include "platform/Sequence.hpp"
#include "platform/Tween.hpp"

namespace gt {
namespace {
std::vector<std::unique_ptr<Node>>& Graveyard() {
    static std::vector<std::unique_ptr<Node>> g = [] {
        std::vector<std::unique_ptr<Node>> v;
        v.reserve(64);
        return v;
    }();
    return g;
}
} // namespace

void Engine::Step(float dt, const std::function<void()>& render) {
    Frame::Begin(dt);
    Tweens::Update(Frame::DeltaTime());
    Behaviour::UpdateAll();
    RunSequences();
    if (render) render();
    RunEndOfFrame();
    FlushDestroyed();
}

void Engine::DestroyLater(std::unique_ptr<Node> node) {
    if (node) Graveyard().push_back(std::move(node));
}

void Engine::FlushDestroyed() {
    Graveyard().clear();
}

} // namespace gt
