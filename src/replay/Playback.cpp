// The playback: the recorded input fed back step by step, and each of the
// board's milestones checked against the recording as it happens.
#include "replay/Playback.hpp"

#include "board/BoardHash.hpp"
#include "board/GameManager.hpp"
#include "platform/Log.hpp"
#include "player/Data.hpp"

#include <fmt/format.h>

namespace replay {
namespace {

// Runs a recorded game again and stops at the first point where it differs. BeforeStep clears the
// momentary input, then sends the events recorded for that step to the input, the pending answers
// or a waiting callback. Controls collect answers through TakeAnswer, and the board reports turns
// and its end through the observer calls, which are checked against the next milestone. _cursor
// and _expect walk the same event list separately, one to feed and one to check. The game must
// have started before the first BeforeStep, and the first outcome given to Stop is final.
gt::Vector2 ScreenOf(const Event& e) {
    const gt::Vector3 world{static_cast<float>(e.x) / PositionScale, static_cast<float>(e.y) / PositionScale,
                            0};
    return gt::Camera::Main().WorldToScreenPoint(world);
}

std::string Hex(std::uint64_t v) {
    return fmt::format("{:016x}", v);
}

} // namespace

Playback::Playback(GameManager& gm, Replay replay, std::uint64_t maxSteps)
    : _gm(gm), _world(gt::World::Current()), _replay(std::move(replay)), _maxSteps(maxSteps) {
    if (!Inst) Inst = this;
    _gm.observer = this;
    _answers.reserve(8);
}

Playback::~Playback() {
    if (_gm.observer == this) _gm.observer = nullptr;
    if (Inst == this) Inst = nullptr;
}

std::uint64_t Playback::EndStep() const {
    const Event* end = _replay.Ending();
    return end ? end->step : 0;
}

// BeforeStep has already raised _steps for the step it feeds, so during that step the number is
// one less. After feeding step 41, _steps is 42: a milestone gets 41 while the step runs or the
// interface clock still has the count seen at the feed, and 42 once the clock has moved on.
std::uint64_t Playback::StepNow() const {
    if (_steps == 0) return 0;
    const bool stepStillOn = _world.InStep() || _world.Clock(gt::TimeDomain::Interface).count == _clockAtFeed;
    return stepStillOn ? _steps - 1 : _steps;
}

// Later calls are dropped, so the outcome keeps the first divergence and not what followed from
// it.
void Playback::Stop(Outcome::Kind kind, int turn, std::string detail) {
    if (Done()) return;
    _outcome.kind = kind;
    _outcome.turn = turn;
    _outcome.detail = std::move(detail);
    _outcome.steps = _steps;
    _outcome.score = Data::Inst ? Data::Inst->Score() : 0;
}

// Skips input events but leaves the milestone in place, so asking again gives the same one; the
// caller advances _expect once it has matched.
const Event* Playback::NextMilestone() {
    while (_expect < _replay.events.size()) {
        const Event& e = _replay.events[_expect];
        if (e.kind == Event::Kind::Turn || e.kind == Event::Kind::End || e.kind == Event::Kind::Left)
            return &e;
        ++_expect;
    }
    return nullptr;
}

void Playback::BeforeStep() {
    if (Done()) return;
    if (!_started) {
        Stop(Outcome::Kind::Mismatch, 1, "the recorded game was never started");
        return;
    }
    // Answers are queued for a single step, so one still here was not taken in the step before.
    // This must run before new answers are added below.
    if (!_answers.empty()) {
        Stop(Outcome::Kind::Mismatch, _turnsSeen + 1,
             fmt::format("at step {} no control took the recorded answer '{}'", _answers.front().step,
                         _replay.names[_answers.front().name]));
        return;
    }
    const std::uint64_t step = _steps;
    if (const Event* m = NextMilestone()) {
        // Leaving counts from its own step, before that step's input is fed. Other milestones are
        // reached while their step runs, so they are overdue only one step later: a turn recorded
        // at step 10 fails when step 11 is about to begin.
        if (m->kind == Event::Kind::Left && m->step <= step) {
            Stop(Outcome::Kind::Left, _turnsSeen,
                 fmt::format("the player left the game at step {}", m->step));
            return;
        }
        if (m->step < step) {
            Stop(Outcome::Kind::Mismatch,
                 m->kind == Event::Kind::Turn ? static_cast<int>(m->value) : _turnsSeen + 1,
                 m->kind == Event::Kind::Turn
                     ? fmt::format("turn {} did not end at step {}", m->value, m->step)
                     : fmt::format("the game did not end at step {}", m->step));
            return;
        }
    }
    // Zero means no limit; with 1000, steps 0 to 999 are fed.
    if (_maxSteps && step >= _maxSteps) {
        Stop(Outcome::Kind::TooLong, _turnsSeen, fmt::format("no end within {} steps", _maxSteps));
        return;
    }

    // The replayed pointer replaces whatever the backend delivered.
    _input.down = _input.up = false;
    _input.focusLost = false;
    for (bool& k : _input.keys)
        k = false;
    _world.input = _input;
    for (; _cursor < _replay.events.size() && _replay.events[_cursor].step == step; ++_cursor) {
        const Event& e = _replay.events[_cursor];
        switch (e.kind) {
        case Event::Kind::Press:
            gt::Input::PointerPressed(ScreenOf(e));
            break;
        case Event::Kind::Move:
            gt::Input::PointerMoved(ScreenOf(e));
            break;
        case Event::Kind::Release:
            gt::Input::PointerReleased(ScreenOf(e));
            break;
        case Event::Kind::Key:
            gt::Input::KeyPressed(e.key);
            break;
        case Event::Kind::FocusLost:
            gt::Input::LoseFocus();
            break;
        case Event::Kind::Answer:
            _answers.push_back({e.name, static_cast<int>(e.value), e.step});
            break;
        case Event::Kind::Arrive: {
            const std::string& name = _replay.names[e.name];
            for (std::size_t i = 0; i < _waiters.size(); ++i)
                if (_waiters[i].what == name) {
                    // The callback is moved out and its entry erased before the call, because it
                    // may call Await again and change _waiters. The oldest waiter of that name is
                    // served; without one the result is dropped.
                    Then then = std::move(_waiters[i].then);
                    _waiters.erase(_waiters.begin() + static_cast<std::ptrdiff_t>(i));
                    then(static_cast<int>(e.value));
                    break;
                }
            break;
        }
        case Event::Kind::Turn:
        case Event::Kind::End:
        case Event::Kind::Left:
            break; // met by the board's own milestones
        }
    }
    // Keeps the state the events left, so what is not cleared above carries over into the next
    // step.
    _input = _world.input;
    _steps = step + 1;
    _clockAtFeed = _world.Clock(gt::TimeDomain::Interface).count;
}

std::optional<int> Playback::TakeAnswer(std::string_view what) {
    for (std::size_t i = 0; i < _answers.size(); ++i)
        if (_replay.names[_answers[i].name] == what) {
            const int v = _answers[i].value;
            _answers.erase(_answers.begin() + static_cast<std::ptrdiff_t>(i));
            return v;
        }
    return std::nullopt;
}

void Playback::Await(std::string_view what, Then then) {
    _waiters.push_back({std::string(what), std::move(then)});
}

void Playback::OnGameStart(GameManager& gm) {
    if (_started) {
        // The recorded game is over and the board went on to another.
        if (!Done())
            Stop(Outcome::Kind::Mismatch, _turnsSeen + 1, "a new game started before the recorded one ended");
        return;
    }
    _started = true;
    const Mode mode = gm._mode == eGameMode::Endless ? Mode::Endless : Mode::Blitz;
    if (mode != _replay.mode || gm.GameSeed() != _replay.seed)
        Stop(Outcome::Kind::Mismatch, 1, "the board started another game than the recorded one");
}

void Playback::OnTurnEnd(GameManager& gm) {
    if (Done()) return;
    const int turn = gm.stats.turns;
    _turnsSeen = turn;
    const std::uint64_t now = StepNow();
    const Event* m = NextMilestone();
    if (!m || m->kind != Event::Kind::Turn) {
        Stop(Outcome::Kind::Mismatch, turn,
             fmt::format("turn {} ended at step {}; the recording has no such turn", turn, now));
        return;
    }
    const std::uint64_t hash = BoardHash(gm);
    // Number and step are compared before the hash, so a turn that merely came early or late is
    // reported as such.
    if (m->value != turn || m->step != now) {
        Stop(Outcome::Kind::Mismatch, turn,
             fmt::format("turn {} ended at step {}, recorded at step {}", turn, now, m->step));
        return;
    }
    if (m->hash != hash) {
        Stop(Outcome::Kind::Mismatch, turn,
             fmt::format("the board after turn {} (step {}) hashes to {}, recorded {}", turn, now, Hex(hash),
                         Hex(m->hash)));
        return;
    }
    ++_expect;
}

void Playback::OnGameOver(GameManager& gm) {
    if (Done()) return;
    const std::uint64_t now = StepNow();
    const Event* m = NextMilestone();
    const int next = gm.stats.turns + 1;
    if (!m || m->kind != Event::Kind::End) {
        // Names the recorded turn that never came, or else the one after the last finished turn.
        Stop(Outcome::Kind::Mismatch, m && m->kind == Event::Kind::Turn ? static_cast<int>(m->value) : next,
             fmt::format("the game ended at step {}, before the recording did", now));
        return;
    }
    const std::int64_t score = Data::Inst ? Data::Inst->Score() : 0;
    if (m->step != now || m->value != score) {
        Stop(Outcome::Kind::Mismatch, next,
             fmt::format("the game ended at step {} with {} points, recorded at step {} with {}", now, score,
                         m->step, m->value));
        return;
    }
    ++_expect;
    Stop(Outcome::Kind::Ended, gm.stats.turns, "");
    // Set after Stop, which fills in _steps: the count includes the step in which the game ended.
    _outcome.steps = now + 1;
}

void Playback::OnGameExit(GameManager& gm) {
    if (!Done())
        Stop(Outcome::Kind::Mismatch, gm.stats.turns + 1, "the game was left before the recording ended");
}

} // namespace replay
