// Records the games of one board: each game from its start (seed, mode,
// settings) through the input of every step, the interface's events (see
// replay/Interface.hpp) and the board after every turn, to its end or to the
// moment it is left. Every finished or left game is handed to `finished`.
//
// Steps: BeforeStep is called once before every engine step of the world, after
// the backend and any bot have fed gt::Input and before anything reads it; the
// first step begun after a game's start is that game's step 0.
//
// Lifetime: lives in the board's world, on its thread, and must not outlive the
// board; it is the board's observer while it lives (one per world, reached as
// Recorder::Inst). Recording allocates only when a game's event list outgrows
// the room reserved at its start.
#pragma once
#include "board/GameObserver.hpp"
#include "platform/World.hpp"
#include "replay/ReplayFile.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class GameManager;

namespace replay {

class Recorder final : public GameObserver {
public:
    using Finished = std::function<void(const Replay&)>;
    Recorder(GameManager& gm, Finished finished);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    static inline gt::WorldSlot<Recorder> Inst;

    void BeforeStep();

    // The events of replay/Interface.hpp.
    void LogAnswer(std::string_view what, int value);
    void LogArrive(std::string_view what, int value);

    bool Recording() const { return _recording; }
    // The game being recorded (or the last one).
    const Replay& Current() const { return _replay; }
    // The replay of the board's game once its end sequence is over: the proof an
    // online score report carries. Nothing while the game runs or after it was left.
    std::optional<std::string> EndedGameText() const;
    // The same for the current world's recorder (nothing without one).
    static std::optional<std::string> EndedGameTextOfWorld();

    void OnGameStart(GameManager& gm) override;
    void OnTurnEnd(GameManager& gm) override;
    void OnGameOver(GameManager& gm) override;
    void OnGameExit(GameManager& gm) override;

private:
    // The step an event of now belongs to.
    std::uint64_t StepNow() const;
    void Push(Event e);
    void Finish(Event::Kind how);

    GameManager& _gm;
    gt::World& _world;
    Finished _finished;
    bool _recording = false;
    Replay _replay;
    std::uint64_t _steps = 0;          // steps of the game captured so far
    std::uint64_t _clockAtCapture = 0; // interface steps of the world at the last capture
    bool _captured = false;            // a capture happened since the game started
    bool _held = false;
    std::int32_t _x = 0, _y = 0; // the pointer's last recorded position
};

} // namespace replay
