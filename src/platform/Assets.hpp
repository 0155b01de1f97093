// Where packaged resources live: the folder named by GEMTIDE_ASSETS, else the one
// found from the program's own location (share/gemtide/assets of an installed
// game, the assets folder beside a build's programs), so the game runs from any
// folder and no build path is compiled in. Paths handed to the game are relative to it.
#pragma once
#include <optional>
#include <string>

namespace gt {

const std::string& AssetDir();
// The folder found from the program's location (what AssetDir is without GEMTIDE_ASSETS).
std::string DefaultAssetDir();
void SetAssetDir(std::string dir);

// Full path of a resource given relative to the asset folder.
std::string AssetPath(const std::string& relative);

// The whole text of a resource, or nothing (with one log line) when it is missing.
std::optional<std::string> ReadAssetText(const std::string& relative);

} // namespace gt
