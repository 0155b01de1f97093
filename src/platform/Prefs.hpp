// The stored key-value settings: string values under string keys, kept across
// runs. FilePrefs keeps them in one JSON file written atomically on every change;
// MemoryPrefs keeps them in memory only (tests and the headless backend).
#pragma once
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace gt {

// Who may read a written file: everyone (0644), or its owner alone (0600, for secrets).
enum class FileAccess { Shared, OwnerOnly };

class IPrefs {
public:
    virtual ~IPrefs() = default;

    virtual std::optional<std::string> GetString(std::string_view key) const = 0;
    // Stores `value` under `key`; false when the store could not be written
    // (the value is still held for the rest of the run).
    virtual bool SetString(std::string_view key, std::string_view value) = 0;
    // Stores several values in one write: after a crash the store holds either
    // all of them or none. False as for SetString.
    using KeyValue = std::pair<std::string_view, std::string_view>;
    virtual bool SetStrings(std::initializer_list<KeyValue> values) = 0;
    // Keeps a copy of damaged data where a person can find it later (a side file
    // next to the store). Stores without such a place keep nothing extra.
    virtual void KeepAside(std::string_view label, std::string_view text) {
        (void)label;
        (void)text;
    }
};

class MemoryPrefs : public IPrefs {
public:
    std::optional<std::string> GetString(std::string_view key) const override;
    bool SetString(std::string_view key, std::string_view value) override;
    bool SetStrings(std::initializer_list<KeyValue> values) override;
    void KeepAside(std::string_view label, std::string_view text) override;

    // Tests: every successful write, and what was kept aside.
    int WriteCount() const { return _writes; }
    const std::map<std::string, std::string, std::less<>>& KeptAside() const { return _aside; }
    // Tests: makes every following write fail, as a full disk would.
    bool failWrites = false;

private:
    std::map<std::string, std::string, std::less<>> _values;
    std::map<std::string, std::string, std::less<>> _aside;
    int _writes = 0;
};

// One JSON object of string values in `<directory>/<fileName>`. The directory is
// created when missing. Every change rewrites the whole file through a temporary
// file (written, flushed, synced, renamed over the old one), so a crash leaves
// either the old or the new file, never half of one. A file that cannot be read
// as such an object is renamed aside (never deleted) and a fresh store starts.
class FilePrefs : public IPrefs {
public:
    // OwnerOnly keeps the file readable by the user alone (an existing file is narrowed to that).
    explicit FilePrefs(std::string directory, std::string fileName = "prefs.json",
                       FileAccess access = FileAccess::Shared);

    std::optional<std::string> GetString(std::string_view key) const override;
    bool SetString(std::string_view key, std::string_view value) override;
    bool SetStrings(std::initializer_list<KeyValue> values) override;
    // Written as `<directory>/<label>.txt`, atomically like the store itself.
    void KeepAside(std::string_view label, std::string_view text) override;

    const std::string& Path() const { return _path; }
    // Where an unreadable file was moved when this store opened; empty if none.
    const std::string& SetAsidePath() const { return _setAsidePath; }

private:
    void Load();
    bool Write() const;

    std::string _directory;
    std::string _path;
    std::string _setAsidePath;
    FileAccess _access = FileAccess::Shared;
    std::map<std::string, std::string, std::less<>> _values;
};

// Writes `text` to `path` through a temporary file in the same folder: write,
// flush, fsync, rename, then sync the folder. False (and one log line) on failure.
bool WriteFileAtomically(const std::string& path, std::string_view text,
                         FileAccess access = FileAccess::Shared);

// "20240501T123456Z": a compact UTC stamp for names of kept-aside files and keys.
std::string UtcStampForNames();

} // namespace gt
