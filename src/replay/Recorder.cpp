// The recorder: what each step's input was as the board read it, in world
// units, and the game's own milestones, stamped with the step they belong to.
#include "replay/Recorder.hpp"

#include "board/BoardHash.hpp"
#include "board/GameManager.hpp"
#include "board/RulesVersion.hpp"
#include "platform/Input.hpp"
#include "platform/Log.hpp"
#include "player/Data.hpp"

#include <cmath>

namespace replay {
namespace {

// Room for a long game's events, reserved once at its start.
constexpr std::size_t kReservedEvents = 8192;

std::int32_t Cells(float v) {
    return static_cast<std::int32_t>(std::lround(v * PositionScale));
}

} // namespace

Recorder::Recorder(GameManager& gm, Finished finished)
    : _gm(gm), _world(gt::World::Current()), _finished(std::move(finished)) {
    if (!Inst) Inst = this;
    _gm.observer = this;
}

Recorder::~Recorder() {
    if (_gm.observer == this) _gm.observer = nullptr;
    if (Inst == this) Inst = nullptr;
}

std::uint64_t Recorder::StepNow() const {
    // Before the first capture, or between a capture and its step (the step
    // itself included), an event belongs to the captured step.
    if (!_captured) return 0;
    const bool stepStillOn =
        _world.InStep() || _world.Clock(gt::TimeDomain::Interface).count == _clockAtCapture;
    return stepStillOn ? _steps - 1 : _steps;
}

void Recorder::Push(Event e) {
    if (_recording) _replay.events.push_back(e);
}

void Recorder::BeforeStep() {
    if (!_recording) return;
    const std::uint64_t step = _steps++;
    _captured = true;
    _clockAtCapture = _world.Clock(gt::TimeDomain::Interface).count;

    const gt::Vector3 at = gt::Input::PointerWorldPosition();
    const gt::Vector3 pressedAt = gt::Input::PointerDownWorldPosition();
    const bool down = gt::Input::PointerDown(), up = gt::Input::PointerUp(), held = gt::Input::PointerHeld();
    const auto push = [&](Event::Kind k, gt::Vector3 where) {
        Event e;
        e.step = step;
        e.kind = k;
        e.x = Cells(where.x);
        e.y = Cells(where.y);
        Push(e);
        _x = e.x;
        _y = e.y;
    };
    // The flags and points the board reads, rebuilt by the same calls in the
    // same order: a press keeps its own point and a move in the same step goes
    // on from it; a press and a release in one step is a tap; a release and a
    // press, a new press of a pointer that was already down.
    if (down) {
        if (up && held) push(Event::Kind::Release, at);
        push(Event::Kind::Press, pressedAt);
        if (up && !held)
            push(Event::Kind::Release, at);
        else if (Cells(at.x) != _x || Cells(at.y) != _y)
            push(Event::Kind::Move, at);
    } else if (up) {
        push(Event::Kind::Release, at);
    } else if (held && (Cells(at.x) != _x || Cells(at.y) != _y)) {
        push(Event::Kind::Move, at); // a pointer that is up has no say in the game
    }
    _held = held;

    for (int k = 0; k < static_cast<int>(gt::Key::Count); ++k)
        if (gt::Input::KeyDown(static_cast<gt::Key>(k))) {
            Event key;
            key.step = step;
            key.kind = Event::Kind::Key;
            key.key = static_cast<gt::Key>(k);
            Push(key);
        }
    // Losing the window's focus pauses the game.
    if (gt::Input::FocusLost()) {
        Event lost;
        lost.step = step;
        lost.kind = Event::Kind::FocusLost;
        Push(lost);
    }
}

void Recorder::LogAnswer(std::string_view what, int value) {
    if (!_recording) return;
    const auto name = _replay.NameIndex(what);
    if (!name) {
        gt::Log("Replay: the answer name '{}' cannot be recorded", what);
        return;
    }
    Event e;
    e.step = StepNow();
    e.kind = Event::Kind::Answer;
    e.name = *name;
    e.value = value;
    Push(e);
}

void Recorder::LogArrive(std::string_view what, int value) {
    if (!_recording) return;
    const auto name = _replay.NameIndex(what);
    if (!name) {
        gt::Log("Replay: the result name '{}' cannot be recorded", what);
        return;
    }
    Event e;
    e.step = StepNow();
    e.kind = Event::Kind::Arrive;
    e.name = *name;
    e.value = value;
    Push(e);
}

void Recorder::OnGameStart(GameManager& gm) {
    if (_recording) Finish(Event::Kind::Left);
    _replay = Replay{};
    _replay.rules = RulesVersion;
    _replay.mode = gm._mode == eGameMode::Endless ? Mode::Endless : Mode::Blitz;
    _replay.seed = gm.GameSeed();
    _replay.settings.blitzSeconds = gm._timerMax;
    _replay.screenWidth = gt::Screen::Width();
    _replay.screenHeight = gt::Screen::Height();
    _replay.events.reserve(kReservedEvents);
    // A game started between a capture and its step (by a key read after the
    // capture) begins with that step: it is the game's step 0, and its input
    // was the last game's.
    const bool midStep = _captured && _world.Clock(gt::TimeDomain::Interface).count == _clockAtCapture;
    _steps = midStep ? 1 : 0;
    _captured = midStep;
    _held = gt::Input::PointerHeld();
    _recording = true;
}

void Recorder::OnTurnEnd(GameManager& gm) {
    Event e;
    e.step = StepNow();
    e.kind = Event::Kind::Turn;
    e.value = gm.stats.turns;
    e.hash = BoardHash(gm);
    Push(e);
}

void Recorder::OnGameOver(GameManager&) {
    if (_recording) Finish(Event::Kind::End);
}

void Recorder::OnGameExit(GameManager&) {
    if (_recording) Finish(Event::Kind::Left);
}

std::optional<std::string> Recorder::EndedGameText() const {
    const Event* end = _replay.Ending();
    if (_recording || !end || end->kind != Event::Kind::End) return std::nullopt;
    if (!_gm.GameOverDone() || _gm.GameSeed() != _replay.seed) return std::nullopt;
    return Write(_replay);
}

std::optional<std::string> Recorder::EndedGameTextOfWorld() {
    const Recorder* r = Inst;
    return r ? r->EndedGameText() : std::nullopt;
}

void Recorder::Finish(Event::Kind how) {
    Event e;
    e.step = StepNow();
    e.kind = how;
    e.value = Data::Inst ? Data::Inst->Score() : 0;
    Push(e);
    _recording = false;
    if (_finished) _finished(_replay);
}

} // namespace replay
