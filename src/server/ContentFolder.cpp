// Path checks in two layers: the request's own segments first (cheap, and they
// refuse anything suspicious outright), then the canonical path of the file must
// still lie inside the folder's canonical path.
#include "server/ContentFolder.hpp"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace gt::server {
namespace {

// Maps a requested path to a real file below one fixed folder, together with its content type. The
// constructor resolves the folder once; Resolve then checks the request's text, picks the type by
// extension and only afterwards touches the disk. Canonical follows symbolic links and yields
// nothing for a path that does not exist, so the containment test compares real locations.
std::optional<std::string> Canonical(const std::string& path) {
    char buf[PATH_MAX];
    if (!realpath(path.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}

const char* TypeOf(std::string_view name) {
    // The last dot of the whole path counts and case matters: "a.csv/b" gives "csv/b" and "x.PNG"
    // gives "PNG", both unknown.
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    const std::string_view ext = name.substr(dot + 1);
    if (ext == "csv") return "text/csv; charset=utf-8";
    if (ext == "json") return "application/json";
    if (ext == "txt") return "text/plain; charset=utf-8";
    if (ext == "png") return "image/png";
    return nullptr;
}

bool SafeSegment(std::string_view s) {
    if (s.empty() || s.front() == '.' || s.size() > 255) return false; // also "." and ".."
    for (char c : s) {
        // Without the cast, bytes of UTF-8 names could be negative where char is signed and be
        // refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '\\' || c == ':') return false;
    }
    return true;
}

} // namespace

ContentFolder::ContentFolder(const std::string& root) {
    const auto c = Canonical(root);
    struct stat st {};
    if (!c || stat(c->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw std::runtime_error("content folder '" + root + "' is not a readable folder");
    // "/" is stored as an empty string because Resolve adds the slash itself.
    _root = *c == "/" ? std::string() : *c;
}

std::optional<ContentFolder::File> ContentFolder::Resolve(std::string_view relative) const {
    if (relative.empty() || relative.size() > 1024) return std::nullopt;
    std::size_t start = 0;
    // The bound includes the end of the text, so "a/" yields a last empty segment and is refused.
    while (start <= relative.size()) {
        const auto slash = relative.find('/', start);
        const auto end = slash == std::string_view::npos ? relative.size() : slash;
        if (!SafeSegment(relative.substr(start, end - start))) return std::nullopt;
        start = end + 1;
    }
    const char* type = TypeOf(relative);
    if (!type) return std::nullopt;
    const auto real = Canonical(_root + "/" + std::string(relative));
    // The slash belongs to the comparison: without it, a root "/data" would also accept
    // "/database/x.csv".
    if (!real || real->compare(0, _root.size() + 1, _root + "/") != 0) return std::nullopt;
    struct stat st {};
    if (stat(real->c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > kMaxFileBytes)
        return std::nullopt;
    return File{*real, type};
}

} // namespace gt::server
