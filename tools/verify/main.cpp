// gemtide-verify: proves a reported score by playing its replay again with the
// game's own rules, headless, without a window or drawing. The online server
// runs it for every report:
//   gemtide-verify [--max-steps N] < REPLAY
// and reads the one line it prints (see src/server/ReplayVerifier.hpp):
//   verified mode=<blitz|endless> score=<n> steps=<n>   exit 0
//   mismatch turn=<n>                                   exit 1
//   unreadable <reason>                                 exit 2
//   unknown-rules version=<v>                           exit 3
//   too-long steps=<n>                                  exit 4
//   too-costly memory                                   exit 5 (out of the server's memory limit)
// A game is never simulated past the longest its mode allows (below), whatever
// --max-steps says. Details of a mismatch go to standard error.
#include "app/HeadlessGame.hpp"
#include "board/RulesVersion.hpp"
#include "platform/Log.hpp"
#include "replay/Playback.hpp"

#include <fmt/format.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <iterator>
#include <new>
#include <string>
#include <system_error>

namespace {

// The longest game each mode allows, in 1/60 s steps: Blitz is a minute with
// its ready phase, the last turn and the end's firings (well under 6 minutes);
// Endless ends only when the board runs out of moves (5 hours is beyond any
// game a person plays in one sitting).
constexpr std::uint64_t kBlitzCap = 20'000;
constexpr std::uint64_t kEndlessCap = 1'080'000;

// One answer leaves the program, whichever thread gives it: the status of the
// answer that took the output (-1 while none has), and whether its line is out.
std::atomic<int> gAnswer{-1};
std::atomic<bool> gAnswerWritten{false};

// Writes the whole line with no allocation and no buffer between.
void WriteAll(const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(1, text, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Memory the server's address-space limit does not allow (an allocation, a
// thread's stack, on any thread) ends the check with its own answer, not a
// crash: the replay asked for more than a check may use. An answer already
// given stands: memory that runs out after it (while the game is taken down, or
// on a worker thread while the line is written) ends the process with that
// answer's status once its line is out, and prints nothing more. Nothing here
// allocates.
[[noreturn]] void OutOfMemory() {
    int none = -1;
    if (gAnswer.compare_exchange_strong(none, 5)) {
        static const char kAnswer[] = "too-costly memory\n";
        WriteAll(kAnswer, sizeof kAnswer - 1);
        _exit(5);
    }
    while (!gAnswerWritten.load())
        sched_yield();
    _exit(gAnswer.load());
}

void AnswerOutOfMemory() {
    std::set_new_handler(OutOfMemory);
    std::set_terminate([] {
        if (const auto e = std::current_exception()) {
            try {
                std::rethrow_exception(e);
            } catch (const std::bad_alloc&) {
                OutOfMemory();
            } catch (const std::system_error& s) {
                if (s.code() == std::errc::resource_unavailable_try_again) OutOfMemory();
            } catch (...) {
            }
        }
        std::abort();
    });
}

int Answer(int code, const std::string& line) {
    const std::string text = line + "\n"; // made before the output is taken
    int none = -1;
    if (!gAnswer.compare_exchange_strong(none, code))
        for (;;)
            pause(); // memory ran out on another thread, which is ending the program with its answer
    WriteAll(text.data(), text.size());
    gAnswerWritten.store(true);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    AnswerOutOfMemory();
    // Standard output holds the answer alone; the game's debug lines are dropped
    // and its warnings go to standard error.
    gt::SetLogSink([](gt::LogKind kind, std::string_view text) {
        if (kind == gt::LogKind::Warning)
            std::fprintf(stderr, "warning: %.*s\n", static_cast<int>(text.size()), text.data());
    });
    std::uint64_t maxSteps = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--max-steps" && i + 1 < argc) {
            const std::string v = argv[++i];
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), maxSteps);
            if (ec != std::errc() || end != v.data() + v.size() || maxSteps == 0)
                return Answer(2, "unreadable --max-steps needs a whole number above 0");
        } else {
            return Answer(2, "unreadable usage: gemtide-verify [--max-steps N] < REPLAY");
        }
    }

    // Read one byte past the cap, so an oversized replay is refused, not cut.
    std::string text;
    text.reserve(1 << 16);
    char buffer[1 << 16];
    while (text.size() <= replay::MaxFileBytes) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, stdin);
        if (n == 0) break;
        text.append(buffer, n);
    }
    std::string error;
    auto r = replay::Read(text, &error);
    if (!r) return Answer(2, "unreadable " + error);
    if (r->rules != RulesVersion) return Answer(3, fmt::format("unknown-rules version={}", r->rules));
    const replay::Event* ending = r->Ending();
    if (ending->kind != replay::Event::Kind::End)
        return Answer(2, "unreadable the game was left before its end");

    const std::uint64_t modeCap = r->mode == replay::Mode::Blitz ? kBlitzCap : kEndlessCap;
    const std::uint64_t cap = maxSteps ? std::min(maxSteps, modeCap) : modeCap;
    // The recording's own length is known before anything is played.
    if (ending->step >= cap) return Answer(4, fmt::format("too-long steps={}", ending->step + 1));

    HeadlessGame::Settings s;
    s.playback = std::move(*r);
    s.maxSteps = cap;
    s.effects = false;
    s.sound = false;
    HeadlessGame game(std::move(s));
    if (!game.Ok()) {
        std::fputs("the headless game could not be built\n", stderr);
        return 70; // not an answer of the protocol: the server counts it as a failed check
    }
    replay::Playback& playback = *game.Playback();
    for (std::uint64_t i = 0; i <= cap && !playback.Done(); ++i)
        game.Step();
    const auto& result = playback.Result();
    using Kind = replay::Playback::Outcome::Kind;
    switch (result.kind) {
    case Kind::Ended:
        return Answer(0,
                      fmt::format("verified mode={} score={} steps={}",
                                  replay::ModeName(playback.Recording().mode), result.score, result.steps));
    case Kind::TooLong:
        return Answer(4, fmt::format("too-long steps={}", result.steps));
    case Kind::Mismatch:
    case Kind::Left:
    case Kind::Running:
        break;
    }
    std::fprintf(stderr, "%s\n", result.detail.c_str());
    return Answer(1, fmt::format("mismatch turn={}", std::max(result.turn, 1)));
}
