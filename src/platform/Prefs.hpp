// The stored key-value settings: string values under string keys, kept across
// runs. FilePrefs keeps them in one JSON file written atomically on every change;
// MemoryPrefs keeps them in memory only (tests, the headless backend, and a copy
// of the player's store when another copy of the game holds it).
#pragma once
#include "platform/FileSystem.hpp"

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gt {

using PrefsValues = std::map<std::string, std::string, std::less<>>;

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
    // Removes `key` (and writes the store); false when that could not be written.
    virtual bool Remove(std::string_view key) = 0;
    virtual std::vector<std::string> Keys() const = 0;
    // Keeps a copy of damaged data where a person can find it later: a numbered
    // side file next to the store, never inside it. Returns where it went; empty
    // when the store has no such place or the copy could not be made.
    virtual std::string KeepAside(std::string_view label, std::string_view text) = 0;
};

class MemoryPrefs : public IPrefs {
public:
    MemoryPrefs() = default;
    explicit MemoryPrefs(PrefsValues values) : _values(std::move(values)) {}

    std::optional<std::string> GetString(std::string_view key) const override;
    bool SetString(std::string_view key, std::string_view value) override;
    bool SetStrings(std::initializer_list<KeyValue> values) override;
    bool Remove(std::string_view key) override;
    std::vector<std::string> Keys() const override;
    std::string KeepAside(std::string_view label, std::string_view text) override;

    // Tests: every successful write, and what was kept aside (label, text) in order.
    int WriteCount() const { return _writes; }
    const std::vector<std::pair<std::string, std::string>>& KeptAside() const { return _aside; }
    // Tests: makes every following write fail, as a full disk would.
    bool failWrites = false;

private:
    PrefsValues _values;
    std::vector<std::pair<std::string, std::string>> _aside;
    int _writes = 0;
};

// The stored file's text: one JSON object of string values.
struct PrefsDocument {
    bool isObject = false; // false: the text is not a JSON object at all
    PrefsValues values;
    std::vector<std::string> droppedKeys; // members whose value is not a string
};
PrefsDocument DecodePrefsDocument(std::string_view text);
std::string EncodePrefsDocument(const PrefsValues& values);

// One JSON object of string values in `<directory>/<fileName>`. The directory is
// created when missing. Every change rewrites the whole file atomically (see
// WriteFileAtomically), through `fs`.
//
// Opening: a file that reads as text but is not such an object is renamed to a
// numbered side file and a fresh store starts; members that are not strings are
// dropped, the other members kept, and the original is copied to a side file.
// A file that cannot be read at all (permissions, a FIFO or folder in its place,
// an I/O error) is never renamed or replaced: the store then keeps its values in
// memory for the run and reports every write as failed. The newest ten side
// files are kept.
class FilePrefs : public IPrefs {
public:
    explicit FilePrefs(std::string directory, std::string fileName = "prefs.json",
                       FileSystem& fs = FileSystem::Real());
    // `access` OwnerOnly: the store and its side files are readable by their owner alone.
    FilePrefs(std::string directory, std::string fileName, FileAccess access,
              FileSystem& fs = FileSystem::Real());

    std::optional<std::string> GetString(std::string_view key) const override;
    bool SetString(std::string_view key, std::string_view value) override;
    bool SetStrings(std::initializer_list<KeyValue> values) override;
    bool Remove(std::string_view key) override;
    std::vector<std::string> Keys() const override;
    // Written as `<fileName>.unreadable-<n>.<label>` beside the store.
    std::string KeepAside(std::string_view label, std::string_view text) override;

    const std::string& Path() const { return _path; }
    // False when the file found at start could not be read; nothing is written then.
    bool Writable() const { return _problem.empty(); }
    // Why the store is not writable, as the log said.
    const std::string& Problem() const { return _problem; }
    // Where an unreadable or partly unreadable file was kept when this store opened; empty if none.
    const std::string& SetAsidePath() const { return _setAsidePath; }

    // Removes temporary files that writers killed mid-write left behind. Only for
    // the holder of the folder's lock (PrefsFolderLock), as other writers' files
    // would look the same.
    void RemoveLeftoverTemporaries();

    // The values of the store at `directory`, read without taking the folder or
    // writing anything; empty when there is no readable store.
    static PrefsValues ReadOnlyCopy(const std::string& directory, const std::string& fileName = "prefs.json",
                                    FileSystem& fs = FileSystem::Real());

    static constexpr int KeptAsideLimit = 10;

private:
    void Load();
    bool Write();
    // The next free side-file name, `<fileName>.unreadable-<n>` plus `.label` when given.
    std::string SideName(std::string_view label);
    void PruneSideFiles();

    FileSystem& _fs;
    FileAccess _access = FileAccess::Shared;
    std::string _directory;
    std::string _fileName;
    std::string _path;
    std::string _problem;
    std::string _setAsidePath;
    bool _refusalLogged = false;
    int _failedWrites = 0; // in a row, since the last save that worked
    PrefsValues _values;
};

// Through the machine's own file system; false (and one log line) on failure.
bool WriteFileAtomically(const std::string& path, std::string_view text,
                         FileAccess access = FileAccess::Shared);

// "20240501T123456Z": a compact UTC stamp for names of kept-aside files.
std::string UtcStampForNames();

} // namespace gt
