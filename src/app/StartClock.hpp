// How long the program has been running: from its first moment (a static set
// while the program loads, before main) and, coarser, from the exec the system
// recorded. The start-up figures of the log are read here.
#pragma once
#include <chrono>
#include <optional>

namespace startclock {

// Milliseconds since the program was loaded.
double SinceLoad();
// Milliseconds since the system started the process (to its 10 ms clock tick), when known.
std::optional<double> SinceExec();

} // namespace startclock
