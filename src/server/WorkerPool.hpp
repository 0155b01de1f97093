// Untrusted work in separate processes: each job is a fresh fork/exec of a
// program, fed on standard input, with its output read back. The child runs
// under a CPU-time and an address-space limit (setrlimit) and is killed, with
// anything it started, when it outlives its wall-clock time. The pool bounds
// how many run at once; a job that finds no free worker in time is not run.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gt::server {

struct ProcessLimits {
    std::chrono::milliseconds wallClock{10'000};
    int cpuSeconds = 5;
    std::size_t addressSpaceBytes = 0; // 0: no limit
    std::size_t maxOutputBytes = 64 * 1024;
};

struct ProcessOutcome {
    enum class End {
        Exited,      // exitCode holds the status
        Signalled,   // signal holds the signal (SIGXCPU or SIGKILL after the CPU limit, a crash, ...)
        WallClock,   // killed by us when its time ran out
        SpawnFailed, // the program could not be started (detail says why)
    };
    End end = End::SpawnFailed;
    int exitCode = -1;
    int signal = 0;
    std::string output; // standard output, at most maxOutputBytes
    std::string detail;
    std::chrono::milliseconds elapsed{0};
};

// Runs `argv` (argv[0] is the program's path) with `input` on standard input;
// standard error goes to /dev/null. Safe to call from several threads at once.
ProcessOutcome RunLimited(const std::vector<std::string>& argv, std::string_view input,
                          const ProcessLimits& limits);

class WorkerPool {
public:
    explicit WorkerPool(std::size_t workers);

    // Runs the job once a worker is free; nullopt when none came free within `wait`.
    std::optional<ProcessOutcome> Run(const std::vector<std::string>& argv, std::string_view input,
                                      const ProcessLimits& limits, std::chrono::milliseconds wait);

    std::size_t Workers() const { return _workers; }
    std::size_t PeakBusy() const; // the most jobs that ever ran at once

private:
    const std::size_t _workers;
    mutable std::mutex _m;
    std::condition_variable _free;
    std::size_t _busy = 0;
    std::size_t _peak = 0;
};

} // namespace gt::server
