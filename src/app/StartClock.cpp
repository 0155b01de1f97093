// The two start clocks: one read while the program's statics are set up, and the
// process's own start time from /proc (in clock ticks since boot).
#include "app/StartClock.hpp"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
const std::chrono::steady_clock::time_point kLoaded = std::chrono::steady_clock::now();
} // namespace

namespace startclock {

double SinceLoad() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kLoaded).count();
}

std::optional<double> SinceExec() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses: the fields follow the last ')'.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long startTicks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) startTicks = std::stoull(field);
    const long hz = sysconf(_SC_CLK_TCK);
    timespec boot{};
    if (startTicks == 0 || hz <= 0 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return std::nullopt;
    const double nowMs = static_cast<double>(boot.tv_sec) * 1000.0 + static_cast<double>(boot.tv_nsec) / 1e6;
    return nowMs - static_cast<double>(startTicks) * 1000.0 / static_cast<double>(hz);
}

} // namespace startclock
