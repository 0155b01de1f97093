// How the services hand work back to the game: a posted action runs on the main
// thread in a coming frame. The app wires this to the engine's main-thread queue;
// tests wire it to a queue they drain themselves.
#pragma once
#include <functional>
#include <memory>

// Runs `action` on the main thread in a coming frame; may be called from any thread.
using MainThreadPost = std::function<void(std::function<void()> action)>;

// A callback posted by an object must not run after that object is gone. The
// object keeps a LifeToken; callbacks carry a Watch() and check it before
// touching the object (on the main thread, where the object is destroyed).
class LifeToken {
public:
    LifeToken() : _alive(std::make_shared<char>(0)) {}
    LifeToken(const LifeToken&) = delete;
    LifeToken& operator=(const LifeToken&) = delete;

    class Watch {
    public:
        explicit operator bool() const { return !_alive.expired(); }

    private:
        friend class LifeToken;
        explicit Watch(std::weak_ptr<char> alive) : _alive(std::move(alive)) {}
        std::weak_ptr<char> _alive;
    };
    Watch Watcher() const { return Watch(_alive); }

private:
    std::shared_ptr<char> _alive;
};
