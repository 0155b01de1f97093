// Resource folder lookup and text loading.
#include "platform/Assets.hpp"

#include "platform/Log.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace gt {
namespace {
std::string& Dir() {
    static std::string dir = [] {
        if (const char* env = std::getenv("GEMTIDE_ASSETS"); env && *env) return std::string(env);
        return std::string(GEMTIDE_DEFAULT_ASSET_DIR);
    }();
    return dir;
}
} // namespace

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
