// Resource folder lookup and text loading.
#include "platform/Assets.hpp"

#include "platform/Log.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace gt {
namespace {

namespace fs = std::filesystem;

// The folder of the running program (its own file, wherever it was started from).
fs::path ProgramFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty()) return self.parent_path();
    return fs::current_path(ec);
}

bool HoldsAssets(const fs::path& dir) {
    std::error_code ec;
    return fs::is_regular_file(dir / "DataTable" / "SoundTable.csv", ec);
}

std::string& Dir() {
    static std::string dir = [] {
        if (const char* env = std::getenv("GEMTIDE_ASSETS"); env && *env) return std::string(env);
        return DefaultAssetDir();
    }();
    return dir;
}

} // namespace

std::string DefaultAssetDir() {
    // Installed: <prefix>/bin/gemtide and <prefix>/share/gemtide/assets. In a build
    // tree the assets lie beside the programs (or a folder or two above a tool's).
    const fs::path bin = ProgramFolder();
    const fs::path candidates[] = {bin / ".." / "share" / "gemtide" / "assets", bin / "assets",
                                   bin / ".." / "assets", bin / ".." / ".." / "assets"};
    for (const fs::path& c : candidates)
        if (HoldsAssets(c)) return fs::weakly_canonical(c).string();
#ifdef GEMTIDE_DEFAULT_ASSET_DIR
    return GEMTIDE_DEFAULT_ASSET_DIR; // builds of single tools that name their asset folder
#else
    Log("No asset folder beside {} (set GEMTIDE_ASSETS to one)", bin.string());
    return (bin / "assets").string();
#endif
}

const std::string& AssetDir() {
    return Dir();
}
void SetAssetDir(std::string dir) {
    Dir() = std::move(dir);
}

std::string AssetPath(const std::string& relative) {
    return Dir() + "/" + relative;
}

std::optional<std::string> ReadAssetText(const std::string& relative) {
    std::ifstream in(AssetPath(relative), std::ios::binary);
    if (!in) {
        Log("Resource missing: {}", relative);
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace gt
