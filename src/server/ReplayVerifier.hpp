// Scores proven by replay: a reported game is played again by a separate
// verifier program (the game's own rules, headless), in the worker pool, and its
// one-line answer decides whether the score stands.
//
// The verifier's protocol: the replay on standard input, the arguments
// "--max-steps N" (the longest game the board's mode allows, in 1/60 s steps),
// and one line on standard output:
//   verified mode=<blitz|endless> score=<n> steps=<n>      (exit status 0)
//   mismatch turn=<n>            the board after turn n differs from the recorded one
//   too-long steps=<n>           the game did not end within the cap
//   unknown-rules version=<v>    recorded with rules this verifier does not have
//   unreadable <reason>          not a replay
//   too-costly <what>            the check ran out of a resource it is allowed
//                                (memory under the server's limit)
// Every answer but the first exits with a status other than 0.
#pragma once
#include "online/Boards.hpp"
#include "server/WorkerPool.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gt::server {

struct Verdict {
    enum class Kind {
        Verified,     // mode and score hold what the replay reached
        Mismatch,     // the replay diverges from its own record
        TooLong,      // longer than the mode's cap
        UnknownRules, // recorded with other rules: the player must update the game
        Unreadable,   // not a replay
        TooCostly,    // killed by its CPU, memory or wall-clock limit
        Busy,         // no worker came free in time (nothing was checked)
        Broken,       // the verifier failed in a way the protocol does not describe
    };
    Kind kind = Kind::Broken;
    std::string mode;
    std::int64_t score = 0;
    std::string detail; // for the log and the error message; never holds the replay
};

// Reads the answer of one verifier run.
Verdict ReadVerdict(const ProcessOutcome& outcome);

class ReplayVerifier {
public:
    struct Settings {
        std::string program;
        std::size_t workers = 2;
        ProcessLimits limits;
        std::array<std::uint64_t, 2> maxSteps{20'000, 1'080'000}; // blitz, endless
        std::chrono::milliseconds queueWait{5'000};
    };
    explicit ReplayVerifier(Settings settings);

    Verdict Check(online::Board board, std::string_view replay);
    std::size_t PeakBusy() const { return _pool.PeakBusy(); }

private:
    Settings _s;
    WorkerPool _pool;
};

} // namespace gt::server
