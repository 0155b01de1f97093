// Log lines go out whole (one write per line), so threads never interleave.
#include "server/ServerLog.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace gt::server {

void ServerLogWrite(std::string_view level, std::string_view text) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The time stamp has whole seconds only, so the milliseconds are taken separately from the
    // same clock reading.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
    const std::string line = fmt::format("{}.{:03}Z {} {}\n", stamp, ms, level, text);
    // One mutex serves every caller. The line is formatted before the lock is taken, so threads
    // wait only for the write and the flush.
    static std::mutex m;
    std::lock_guard lock(m);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace gt::server
