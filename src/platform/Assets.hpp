// Where packaged resources live: the asset folder next to the build, or the
// folder named by GEMTIDE_ASSETS. Paths handed to the game are relative to it.
#pragma once
#include <optional>
#include <string>

namespace gt {

const std::string& AssetDir();
void SetAssetDir(std::string dir);

// Full path of a resource given relative to the asset folder.
std::string AssetPath(const std::string& relative);

// The whole text of a resource, or nothing (with one log line) when it is missing.
std::optional<std::string> ReadAssetText(const std::string& relative);

} // namespace gt
