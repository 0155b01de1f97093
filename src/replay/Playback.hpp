// Plays a recorded game back on a board: the recorded input goes into
// gt::Input step by step in place of any live input, the interface's recorded
// events reach it through replay/Interface.hpp, and the board after every turn
// is compared with the recorded one. The first difference (a turn's board, the
// step a turn ends in, a turn too many or too few, the step the game ends in,
// an answer no control asked for) stops the playback and is named by its turn.
//
// The board must have started the recorded game (same mode, seed and settings)
// before the first BeforeStep; HeadlessGame does that from the replay.
//
// Lifetime: lives in the board's world, on its thread, and must not outlive the
// board; it is the board's observer while it lives (reached as Playback::Inst).
#pragma once
#include "board/GameObserver.hpp"
#include "platform/Input.hpp"
#include "platform/World.hpp"
#include "replay/Interface.hpp"
#include "replay/ReplayFile.hpp"

#include <cstdint>
#include <string>
#include <vector>

class GameManager;

namespace replay {

class Playback final : public GameObserver {
public:
    struct Outcome {
        enum class Kind {
            Running,
            Ended,    // the game ended as recorded
            Left,     // the recording ends where the player left the game
            Mismatch, // the game went another way: `turn` names the first turn that differs
            TooLong,  // stopped at the step cap before the game ended
        };
        Kind kind = Kind::Running;
        int turn = 0;
        std::string detail;
        std::uint64_t steps = 0; // steps played
        std::int64_t score = 0;  // the board's score when it stopped
    };

    // `maxSteps` caps the game's length (0: the recording's own length is the only limit).
    Playback(GameManager& gm, Replay replay, std::uint64_t maxSteps = 0);
    ~Playback() override;
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    static inline gt::WorldSlot<Playback> Inst;

    // Feeds the next step's recorded input; call once before every engine step,
    // after the backend (its live input is replaced). Does nothing once done.
    void BeforeStep();
    bool Done() const { return _outcome.kind != Outcome::Kind::Running; }
    const Outcome& Result() const { return _outcome; }
    const Replay& Recording() const { return _replay; }
    // The step the recording says the game ends or is left in.
    std::uint64_t EndStep() const;

    // The events of replay/Interface.hpp.
    std::optional<int> TakeAnswer(std::string_view what);
    void Await(std::string_view what, Then then);

    void OnGameStart(GameManager& gm) override;
    void OnTurnEnd(GameManager& gm) override;
    void OnGameOver(GameManager& gm) override;
    void OnGameExit(GameManager& gm) override;

private:
    std::uint64_t StepNow() const;
    void Stop(Outcome::Kind kind, int turn, std::string detail);
    // The next recorded turn or ending, from `_expect` on.
    const Event* NextMilestone();

    GameManager& _gm;
    gt::World& _world;
    Replay _replay;
    std::uint64_t _maxSteps;
    Outcome _outcome;
    bool _started = false;
    std::uint64_t _steps = 0;
    std::uint64_t _clockAtFeed = 0;
    std::size_t _cursor = 0; // next event to feed
    std::size_t _expect = 0; // next turn or ending to meet
    int _turnsSeen = 0;
    gt::InputState _input; // the replayed pointer, kept between steps
    struct Pending {
        std::uint8_t name;
        int value;
        std::uint64_t step;
    };
    std::vector<Pending> _answers; // given in the current step, waiting for their control
    struct Waiter {
        std::string what;
        Then then;
    };
    std::vector<Waiter> _waiters;
};

} // namespace replay
