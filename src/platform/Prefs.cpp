// The key-value stores behind the player record: an in-memory one and the JSON
// file with atomic replacement.
#include "platform/Prefs.hpp"

#include "platform/Log.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gt {

// ---- MemoryPrefs ----

std::optional<std::string> MemoryPrefs::GetString(std::string_view key) const {
    auto it = _values.find(key);
    if (it == _values.end()) return std::nullopt;
    return it->second;
}

bool MemoryPrefs::SetString(std::string_view key, std::string_view value) {
    _values.insert_or_assign(std::string(key), std::string(value));
    if (failWrites) return false;
    ++_writes;
    return true;
}

bool MemoryPrefs::SetStrings(std::initializer_list<KeyValue> values) {
    for (const auto& [key, value] : values)
        _values.insert_or_assign(std::string(key), std::string(value));
    if (failWrites) return false;
    ++_writes;
    return true;
}

void MemoryPrefs::KeepAside(std::string_view label, std::string_view text) {
    _aside.insert_or_assign(std::string(label), std::string(text));
}

// ---- helpers ----

std::string UtcStampForNames() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

namespace {

bool WriteAll(int fd, std::string_view text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A name beside `path` that does not exist yet: `<path>.<tag>-<stamp>`, numbered if needed.
std::string FreeSideName(const std::string& path, std::string_view tag) {
    const std::string base = path + "." + std::string(tag) + "-" + UtcStampForNames();
    std::string candidate = base;
    std::error_code ec;
    for (int i = 2; std::filesystem::exists(candidate, ec); ++i)
        candidate = base + "-" + std::to_string(i);
    return candidate;
}

} // namespace

bool WriteFileAtomically(const std::string& path, std::string_view text, FileAccess access) {
    const std::filesystem::path target(path);
    const std::string dir = target.parent_path().string();
    const std::string temp = path + ".tmp";
    const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0644;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        Log("Prefs: cannot create {} ({})", temp, std::strerror(errno));
        return false;
    }
    // A temporary file left by an earlier run keeps its old mode through O_CREAT: set it.
    bool ok = ::fchmod(fd, mode) == 0;
    ok = ok && WriteAll(fd, text);
    // The data must be on the disk before the rename makes it the store.
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        Log("Prefs: cannot write {} ({})", temp, std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        Log("Prefs: cannot replace {} ({})", path, std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    SyncDirectory(dir);
    return true;
}

// ---- FilePrefs ----

FilePrefs::FilePrefs(std::string directory, std::string fileName, FileAccess access)
    : _directory(std::move(directory)), _access(access) {
    _path = (std::filesystem::path(_directory) / fileName).string();
    std::error_code ec;
    std::filesystem::create_directories(_directory, ec);
    if (ec) Log("Prefs: cannot create folder {} ({})", _directory, ec.message());
    if (_access == FileAccess::OwnerOnly) ::chmod(_path.c_str(), 0600); // no-op when the file is new
    Load();
}

void FilePrefs::Load() {
    std::error_code ec;
    if (!std::filesystem::exists(_path, ec)) return; // first run

    std::string text;
    bool readable = false;
    {
        std::ifstream in(_path, std::ios::binary);
        if (in) {
            std::ostringstream ss;
            ss << in.rdbuf();
            text = ss.str();
            readable = !in.bad();
        }
    }
    std::string problem = readable ? "" : "cannot be read";
    if (readable) {
        const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            problem = "is not a JSON object";
        } else {
            for (const auto& [key, value] : doc.items()) {
                if (!value.is_string()) {
                    problem = "holds a value that is not a string under \"" + key + "\"";
                    break;
                }
                _values.insert_or_assign(key, value.get<std::string>());
            }
        }
    }
    if (problem.empty()) return;

    _values.clear();
    const std::string aside = FreeSideName(_path, "unreadable");
    if (::rename(_path.c_str(), aside.c_str()) == 0) {
        _setAsidePath = aside;
        LogWarning("Prefs: {} {}; kept as {} and starting a fresh store", _path, problem, aside);
    } else {
        // Leave the file where it is; the next write replaces it, so keep a copy first.
        LogWarning("Prefs: {} {} and could not be renamed ({}); starting a fresh store", _path, problem,
                   std::strerror(errno));
        if (readable && WriteFileAtomically(aside, text, _access)) _setAsidePath = aside;
    }
}

std::optional<std::string> FilePrefs::GetString(std::string_view key) const {
    auto it = _values.find(key);
    if (it == _values.end()) return std::nullopt;
    return it->second;
}

bool FilePrefs::SetString(std::string_view key, std::string_view value) {
    _values.insert_or_assign(std::string(key), std::string(value));
    return Write();
}

bool FilePrefs::SetStrings(std::initializer_list<KeyValue> values) {
    for (const auto& [key, value] : values)
        _values.insert_or_assign(std::string(key), std::string(value));
    return Write();
}

bool FilePrefs::Write() const {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : _values)
        doc[key] = value;
    // Damaged text kept under a key may hold bytes that are not UTF-8; store them replaced, never throw.
    return WriteFileAtomically(
        _path, doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", _access);
}

void FilePrefs::KeepAside(std::string_view label, std::string_view text) {
    const std::string path = (std::filesystem::path(_directory) / (std::string(label) + ".txt")).string();
    if (WriteFileAtomically(path, text, _access)) Log("Prefs: kept a copy in {}", path);
}

} // namespace gt
