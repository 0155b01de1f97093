// The program's two ways to run: the window (play) and headless (a fixed-step
// simulation with screenshots and a one-line summary). Each returns the exit code.
#pragma once
#include "app/Options.hpp"

#include <iosfwd>

int RunWindow(const Options& options);
// The summary line goes to `out`; log lines go to the engine's log.
int RunHeadless(const Options& options, std::ostream& out);
