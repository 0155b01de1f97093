// `gemtide --replay FILE`: a recording played back headless, its verdict on one
// line: the game ended (or was left) as recorded, or the first turn that differs.
#include "app/HeadlessGame.hpp"
#include "app/ReplayFiles.hpp"
#include "app/Runners.hpp"
#include "board/RulesVersion.hpp"
#include "replay/Playback.hpp"

#include <fmt/format.h>

#include <ostream>

// Loading, playback and verdict are separate steps, so the headless and the windowed run share one
// set of checks and one report. RunReplay loads the recording, then either hands it to WatchReplay
// or steps a HeadlessGame until its Playback is done. ReportReplay turns the outcome into the
// verdict line and the exit code.
std::optional<replay::Replay> LoadReplayToPlay(const Options& o, std::ostream& out) {
    std::string error;
    auto r = replayfiles::Load(o.replay, &error);
    if (!r) {
        out << "unreadable " << error << '\n';
        return std::nullopt;
    }
    // Refused before a single turn is played: under other rules a difference would say nothing
    // about the game itself.
    if (r->rules != RulesVersion) {
        out << fmt::format("{}: recorded with rules {}; this game plays rules {}\n", o.replay, r->rules,
                           RulesVersion);
        return std::nullopt;
    }
    return r;
}

int ReportReplay(const Options& o, const replay::Replay& r, const replay::Playback::Outcome& result,
                 std::ostream& out) {
    using Kind = replay::Playback::Outcome::Kind;
    const std::string game = fmt::format("{} seed {}", replay::ModeName(r.mode), r.seed);
    switch (result.kind) {
    case Kind::Ended:
        out << fmt::format("{}: {} ended as recorded: {} turns, score {}, {} steps\n", o.replay, game,
                           result.turn, result.score, result.steps);
        return 0;
    case Kind::Left:
        out << fmt::format("{}: {} played as recorded until it was left: {} turns, score {}\n", o.replay,
                           game, result.turn, result.score);
        return 0;
    case Kind::Mismatch:
        out << fmt::format("{}: {} differs at turn {}: {}\n", o.replay, game, result.turn, result.detail);
        return 1;
    case Kind::TooLong:
    // A playback still Running when the step budget is spent is reported like TooLong, as a game
    // that did not end as recorded.
    case Kind::Running:
        break;
    }
    out << fmt::format("{}: {} did not end as recorded ({})\n", o.replay, game, result.detail);
    return 1;
}

int RunReplay(const Options& o, std::ostream& out) {
    const auto r = LoadReplayToPlay(o, out);
    if (!r) return 2;
    if (o.watch) return WatchReplay(o, *r, out);

    HeadlessGame::Settings s;
    // A copy, so that *r is still whole for the report after the settings have been moved into the
    // game.
    s.playback = *r;
    s.effects = o.effects;
    HeadlessGame game(std::move(s));
    if (!game.Ok()) return 2;
    replay::Playback& playback = *game.Playback();
    // A game that keeps going past its recorded end is caught at the step after it.
    const std::uint64_t steps = playback.EndStep() + 2;
    // With the end at step 100 the budget is 102 steps, numbered 0 to 101, so a game that never
    // finishes still leaves the loop.
    for (std::uint64_t i = 0; i < steps && !playback.Done(); ++i)
        game.Step();
    return ReportReplay(o, *r, playback.Result(), out);
}
