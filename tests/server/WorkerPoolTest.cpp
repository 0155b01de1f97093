// The worker pool under jobs that misbehave (gemtide-pool-probe): each limit
// stops its kind of job, nothing a job starts outlives it, the pool never runs
// more than its workers, and the verifier's answer is read strictly.
#include "server/WorkerPool.hpp"
#include "Processes.hpp"
#include "server/ReplayVerifier.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <future>
#include <thread>

namespace {

using namespace gt::server;
using gt::servertest::ProbeProgram;
using End = ProcessOutcome::End;
using namespace std::chrono_literals;

// `mb` is in units of 2^20 bytes, so 256 becomes 268,435,456. Fields not set here, such as the
// output cap, keep the defaults of ProcessLimits.
ProcessLimits Limits(std::chrono::milliseconds wall, int cpu, std::size_t mb) {
    ProcessLimits l;
    l.wallClock = wall;
    l.cpuSeconds = cpu;
    l.addressSpaceBytes = mb << 20;
    return l;
}

TEST(WorkerPool, FeedsTheInputAndReadsTheAnswer) {
    // 3 << 20 is 3,145,728, the very count the job must print back, so a single byte lost on the
    // way in fails the test.
    const std::string input(3 << 20, 'r'); // larger than a pipe's buffer: written while output is read
    const auto r = RunLimited({ProbeProgram(), "read"}, input, Limits(10s, 5, 256));
    EXPECT_EQ(r.end, End::Exited);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "read 3145728\n");

    const auto quit = RunLimited({ProbeProgram(), "quit"}, input, Limits(10s, 5, 256));
    EXPECT_EQ(quit.end, End::Exited)
        << "a job that ignores its input neither hangs nor kills us with SIGPIPE";

    // Going over the cap does not end the job: it still exits by itself, and what was kept is
    // exactly the default cap, which Limits() leaves alone.
    const auto flood = RunLimited({ProbeProgram(), "flood"}, "", Limits(10s, 5, 256));
    EXPECT_EQ(flood.end, End::Exited);
    EXPECT_EQ(flood.output.size(), ProcessLimits{}.maxOutputBytes) << "output beyond the cap is dropped";

    const auto missing = RunLimited({"/nonexistent/verifier"}, "x", Limits(10s, 5, 256));
    EXPECT_EQ(missing.end, End::SpawnFailed);
    EXPECT_NE(missing.detail.find("No such file"), std::string::npos) << missing.detail;
}

TEST(WorkerPool, EachLimitStopsItsKindOfJob) {
    // One second of CPU against twenty of wall clock, so only the CPU limit can explain an early
    // end. Either signal will do: SIGXCPU comes at the soft limit, SIGKILL at the hard one.
    const auto spin = RunLimited({ProbeProgram(), "spin"}, "", Limits(20s, 1, 256));
    EXPECT_EQ(spin.end, End::Signalled);
    EXPECT_TRUE(spin.signal == SIGXCPU || spin.signal == SIGKILL) << spin.signal;
    EXPECT_LT(spin.elapsed, 5s) << "stopped by the CPU limit, long before the wall clock";

    // A sleeping job uses next to no CPU time, so the wall clock has to be what stops it.
    const auto sleeper = RunLimited({ProbeProgram(), "sleep"}, "", Limits(300ms, 5, 256));
    EXPECT_EQ(sleeper.end, End::WallClock);
    EXPECT_LT(sleeper.elapsed, 2s);

    // The job reports the failed allocation itself, so its output is checked rather than how it
    // ended. The 16 MB run under the same limit shows that the program has room to start and that
    // the size of the request made the difference.
    const auto hog = RunLimited({ProbeProgram(), "alloc", "1024"}, "", Limits(20s, 5, 128));
    EXPECT_EQ(hog.output, "allocation failed\n") << "1 GB does not fit under a 128 MB address-space limit";
    const auto modest = RunLimited({ProbeProgram(), "alloc", "16"}, "", Limits(20s, 5, 128));
    EXPECT_EQ(modest.output, "allocated\n");
}

TEST(WorkerPool, NothingAJobStartsOutlivesIt) {
    const auto r = RunLimited({ProbeProgram(), "orphan"}, "", Limits(10s, 5, 256));
    ASSERT_EQ(r.end, End::Exited);
    // atoi gives 0 when the output holds no number, which the assertion below turns down before a
    // /proc path is built from it.
    const pid_t grandchild = std::atoi(r.output.c_str());
    ASSERT_GT(grandchild, 0);
    // Killed with the job's process group. It was re-parented, so it may linger as
    // a zombie until its new parent reaps it: that counts as ended.
    const auto ended = [&] {
        // The stat file begins "pid (name) state". A missing file fails the extraction and counts
        // as ended; the third word is the state only while the name has no space in it.
        std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
        std::string pid, name, state;
        return !(stat >> pid >> name >> state) || state == "Z";
    };
    bool gone = false;
    // A killed process may take a moment to disappear, so this polls for up to 200 x 10 ms = 2 s
    // and stops at the first sign of the end.
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = ended();
        if (!gone) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(gone) << "grandchild " << grandchild << " still runs";
}

TEST(WorkerPool, RunsNoMoreThanItsWorkersAndGivesUpWaiting) {
    WorkerPool pool(2);
    const auto limits = Limits(400ms, 5, 256);
    const auto started = std::chrono::steady_clock::now();
    // Declared after the pool and the limits that the jobs capture by reference: on an early
    // return these futures are destroyed first, and each waits for its thread.
    std::vector<std::future<std::optional<ProcessOutcome>>> jobs;
    for (int i = 0; i < 4; ++i)
        jobs.push_back(std::async(std::launch::async, [&] {
            // Each job holds its worker until the 400 ms wall clock, so the second pair waits
            // about that long, well within the 10 s allowed.
            return pool.Run({ProbeProgram(), "sleep"}, "", limits, 10s);
        }));
    for (auto& j : jobs) {
        const auto r = j.get();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->end, End::WallClock);
    }
    // Exactly two, not just at most two: the pool must also use both its workers.
    EXPECT_EQ(pool.PeakBusy(), 2u);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 800ms) << "four 400 ms jobs on two workers";

    WorkerPool one(1);
    auto busy = std::async(std::launch::async, [&] {
        return one.Run({ProbeProgram(), "sleep"}, "", limits, 1s);
    });
    // Gives the other thread time to take the only worker. The next call then gives up at about
    // 150 ms, while the sleeper holds on until about 400 ms.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(one.Run({ProbeProgram(), "read"}, "", limits, 50ms)) << "no worker free within the wait";
    // A job stopped by its limit still returns an outcome; the result is empty only when no worker
    // came free.
    EXPECT_TRUE(busy.get());
}

TEST(Verdict, ReadsOnlyTheAnswersTheProtocolAllows) {
    // Builds the outcome of an exited job by hand, so the reading is tested without starting a
    // process.
    const auto answer = [](int code, std::string line) {
        ProcessOutcome o;
        o.end = End::Exited;
        o.exitCode = code;
        o.output = std::move(line);
        return ReadVerdict(o);
    };
    using K = Verdict::Kind;
    const auto ok = answer(0, "verified mode=blitz score=1234 steps=3700\n");
    EXPECT_EQ(ok.kind, K::Verified);
    EXPECT_EQ(ok.mode, "blitz");
    EXPECT_EQ(ok.score, 1234);

    EXPECT_EQ(answer(1, "mismatch turn=17\n").kind, K::Mismatch);
    EXPECT_EQ(answer(1, "too-long steps=20000\n").kind, K::TooLong);
    EXPECT_EQ(answer(1, "unknown-rules version=9\n").kind, K::UnknownRules);
    EXPECT_EQ(answer(1, "unreadable no header\n").kind, K::Unreadable);
    // Running out of memory has its own exit code, 5; the same line with code 0 is in the list of
    // failures below.
    EXPECT_EQ(answer(5, "too-costly memory\n").kind, K::TooCostly);
    // Anything else is a verifier failure, never a pass.
    for (const auto& [code, line] :
         std::vector<std::pair<int, std::string>>{{1, "verified mode=blitz score=1234"}, // a pass must exit 0
                                                  {0, "mismatch turn=3"},                // a refusal must not
                                                  {0, "too-costly memory"},
                                                  {0, "verified mode=arcade score=5"},
                                                  {0, "verified mode=blitz score=-5"},
                                                  {0, "verified mode=blitz score=12ab"},
                                                  {0, "verified mode=blitz"},
                                                  {0, ""},
                                                  {2, "Segmentation fault"}})
        EXPECT_EQ(answer(code, line).kind, K::Broken) << code << " " << line;

    // With no answer to read, the signal decides: SIGXCPU means the CPU time was used up, a cost
    // of the replay, while SIGSEGV is a crash of the verifier.
    ProcessOutcome killed;
    killed.end = End::Signalled;
    killed.signal = SIGXCPU;
    EXPECT_EQ(ReadVerdict(killed).kind, K::TooCostly);
    killed.signal = SIGSEGV;
    EXPECT_EQ(ReadVerdict(killed).kind, K::Broken);
    ProcessOutcome late;
    late.end = End::WallClock;
    EXPECT_EQ(ReadVerdict(late).kind, K::TooCostly);
}

} // namespace
