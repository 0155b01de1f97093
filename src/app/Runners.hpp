// The program's ways to run: the window (play), headless (a fixed-step
// simulation with screenshots and a one-line summary) and the playback of a
// replay. Each returns the exit code.
#pragma once
#include "app/Options.hpp"
#include "replay/Playback.hpp"
#include "replay/ReplayFile.hpp"

#include <iosfwd>
#include <optional>

int RunWindow(const Options& options);
// The summary line goes to `out`; log lines go to the engine's log.
int RunHeadless(const Options& options, std::ostream& out);

// --replay: plays the recording back headless, or in the window with --watch;
// the verdict line goes to `out`. 0: as recorded; 1: it differs; 2: unreadable.
int RunReplay(const Options& options, std::ostream& out);
int WatchReplay(const Options& options, const replay::Replay& r, std::ostream& out);
// The recording of --replay, if it can be played by this game (else the reason goes to `out`).
std::optional<replay::Replay> LoadReplayToPlay(const Options& options, std::ostream& out);
int ReportReplay(const Options& options, const replay::Replay& r, const replay::Playback::Outcome& result,
                 std::ostream& out);
