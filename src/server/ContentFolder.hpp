// The more-games catalogue served from a folder (its CSV table and the icons),
// so the game can fetch it from the same server. A request can only ever reach
// a regular file of a known kind inside the folder: no "..", no hidden names,
// no symbolic link that leads outside.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace gt::server {

class ContentFolder {
public:
    // Throws std::runtime_error when `root` is not a readable folder.
    explicit ContentFolder(const std::string& root);

    struct File {
        std::string path;        // the real path, inside the folder
        std::string contentType; // by extension
    };
    // `relative` is the decoded path after /content/, e.g. "MoreGame/Datas/AppConfig.csv".
    std::optional<File> Resolve(std::string_view relative) const;

    static constexpr std::size_t kMaxFileBytes = 8u << 20;

private:
    std::string _root; // canonical, without a trailing slash
};

} // namespace gt::server
