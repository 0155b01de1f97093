// Replays on disk: writing one whole (a temporary file renamed into place, so a
// crash never leaves half a replay), reading one, and the folder of the last
// games a player played, which keeps the newest 20.
#pragma once
#include "replay/ReplayFile.hpp"

#include <optional>
#include <string>

namespace replayfiles {

inline constexpr int KeptGames = 20;

// False (with one log line) when the file could not be written.
bool Save(const std::string& path, const replay::Replay& r);
// The replay in `path`, or nothing with the reason in `error` ("FILE: line 3: ...").
std::optional<replay::Replay> Load(const std::string& path, std::string* error);

// `path` for a run's first game, "<stem>-<n><extension>" for its n-th.
std::string NumberedPath(const std::string& path, int game);

// The folder of the last games under the per-user data folder ("" when there is none).
std::string FolderIn(const std::string& dataFolder);
// Saves `r` into `folder` under a name that sorts by time, then removes all but
// the newest KeptGames replays there. Returns the file's path ("" on failure).
std::string KeepRecent(const std::string& folder, const replay::Replay& r);

} // namespace replayfiles
