// Default service addresses from the asset folder, overridden by the environment.
#include "services/ServiceSettings.hpp"

#include <cstdlib>
#include <filesystem>

ServiceSettings ServiceSettings::Defaults(const std::string& assetDir) {
    ServiceSettings s;
    std::error_code ec;
    // A file address needs a full path, so a relative `assetDir` is resolved against the working
    // directory; with the error_code overload a failure keeps the path as given instead of
    // throwing.
    std::filesystem::path cloud = std::filesystem::absolute(std::filesystem::path(assetDir) / "Cloud", ec);
    if (ec) cloud = std::filesystem::path(assetDir) / "Cloud";
    s.web.fileRoot = cloud.string();
    s.versionUrl = gt::FileUrl((cloud / "RemoteConfig.json").string());
    s.storageUrl = gt::FileUrl(cloud.string()) + "/";
    return s;
}

ServiceSettings ServiceSettings::FromEnvironment(const std::string& assetDir) {
    ServiceSettings s = Defaults(assetDir);
    // A variable set to an empty string counts as unset, and `web.fileRoot` keeps its default
    // either way.
    if (const char* v = std::getenv("GEMTIDE_VERSION_URL"); v && *v) s.versionUrl = v;
    if (const char* v = std::getenv("GEMTIDE_STORAGE_URL"); v && *v) s.storageUrl = v;
    return s;
}
