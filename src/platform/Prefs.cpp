// The key-value stores behind the player record: an in-memory one and the JSON
// file with atomic replacement, numbered side files for what cannot be read.
#include "platform/Prefs.hpp"

#include "platform/Log.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace gt {

namespace {

// Far beyond any real store; a larger file is not read into memory.
constexpr std::size_t kMaxStoreBytes = 16u << 20;

// A key as it appears in a log line: printable, and short.
std::string Quote(std::string_view key) {
    std::string out = "\"";
    for (std::size_t i = 0; i < key.size() && i < 40; ++i) {
        const unsigned char c = static_cast<unsigned char>(key[i]);
        out += c >= 0x20 && c < 0x7f && c != '"' ? static_cast<char>(c) : '?';
    }
    if (key.size() > 40) out += "...";
    return out + "\"";
}

std::string QuoteList(const std::vector<std::string>& keys) {
    std::string out;
    for (std::size_t i = 0; i < keys.size() && i < 5; ++i)
        out += (i ? ", " : "") + Quote(keys[i]);
    // Seven keys print as the first five followed by " and 2 more", which keeps the log line short
    // for a badly damaged store.
    if (keys.size() > 5) out += fmt::format(" and {} more", keys.size() - 5);
    return out;
}

// Makes a label fit to be part of a file name, replacing characters one for one: "a/b.c" becomes
// "a_b_c". With slashes gone the side file stays in the store's folder, and with dots gone a label
// cannot contain ".tmp-", which SideNumber would take for a temporary.
std::string SafeLabel(std::string_view label) {
    std::string out;
    for (const char c : label)
        out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    return out;
}

} // namespace

// ---- MemoryPrefs ----

std::optional<std::string> MemoryPrefs::GetString(std::string_view key) const {
    auto it = _values.find(key);
    if (it == _values.end()) return std::nullopt;
    return it->second;
}

bool MemoryPrefs::SetString(std::string_view key, std::string_view value) {
    // The value is held before failWrites is looked at, so a failed write still leaves it
    // readable, as IPrefs promises.
    _values.insert_or_assign(std::string(key), std::string(value));
    if (failWrites) return false;
    ++_writes;
    return true;
}

bool MemoryPrefs::SetStrings(std::initializer_list<KeyValue> values) {
    for (const auto& [key, value] : values)
        _values.insert_or_assign(std::string(key), std::string(value));
    if (failWrites) return false;
    // The whole batch counts as one write, however many values it holds.
    ++_writes;
    return true;
}

bool MemoryPrefs::Remove(std::string_view key) {
    // Removing an absent key is no error and still counts as a write, matching FilePrefs, which
    // rewrites its file in that case too.
    if (auto it = _values.find(key); it != _values.end()) _values.erase(it);
    if (failWrites) return false;
    ++_writes;
    return true;
}

std::vector<std::string> MemoryPrefs::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [k, v] : _values)
        keys.push_back(k);
    return keys;
}

std::string MemoryPrefs::KeepAside(std::string_view label, std::string_view text) {
    _aside.emplace_back(std::string(label), std::string(text));
    return {};
}

// ---- the stored text ----

PrefsDocument DecodePrefsDocument(std::string_view text) {
    PrefsDocument doc;
    // The false turns exceptions off: malformed text comes back as a discarded value. That case
    // and valid JSON of another kind, such as an array, both return with isObject still false.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return doc;
    doc.isObject = true;
    for (const auto& [key, value] : j.items()) {
        if (value.is_string())
            doc.values.insert_or_assign(key, value.get<std::string>());
        else
            doc.droppedKeys.push_back(key);
    }
    return doc;
}

std::string EncodePrefsDocument(const PrefsValues& values) {
    // Starting from an explicit object makes an empty store encode as {}. A default json value
    // would be written as null, which DecodePrefsDocument rejects as no object.
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values)
        doc[key] = value;
    // Text that is not UTF-8 is stored with replacement characters rather than refused.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// ---- FilePrefs ----

FilePrefs::FilePrefs(std::string directory, std::string fileName, FileSystem& fs)
    : FilePrefs(std::move(directory), std::move(fileName), FileAccess::Shared, fs) {}

FilePrefs::FilePrefs(std::string directory, std::string fileName, FileAccess access, FileSystem& fs)
    : _fs(fs), _access(access), _directory(std::move(directory)), _fileName(std::move(fileName)) {
    _path = (std::filesystem::path(_directory) / _fileName).string();
    std::error_code ec;
    std::filesystem::create_directories(_directory, ec);
    // A folder that cannot be made is only logged; loading goes on and the store can still hold
    // values in memory.
    if (ec) Log("Prefs: cannot create folder {} ({})", _directory, ec.message());
    // A store written before it became owner-only is made so now (a new one is created so).
    if (_access == FileAccess::OwnerOnly) ::chmod(_path.c_str(), 0600);
    Load();
}

void FilePrefs::Load() {
    // A missing file leaves _problem empty, so the first write creates it. Any other failure sets
    // _problem, which makes Write refuse for the rest of the run.
    const FileRead read = ReadRegularFile(_fs, _path, kMaxStoreBytes);
    if (read.status == FileRead::Status::Missing) return; // first run
    if (read.status != FileRead::Status::Ok) {
        // What could not be read may still be the player's; it is neither renamed nor replaced.
        _problem = read.problem;
        LogWarning("Prefs: {} {}; it is left as it is and nothing is saved this run", _path, read.problem);
        return;
    }

    PrefsDocument doc = DecodePrefsDocument(read.text);
    std::string error;
    if (!doc.isObject) {
        const std::string side = SideName({});
        // Renaming comes first and does not replace an existing file. If it fails, the text
        // already read is written out as a copy, and the original stays in place until the next
        // save replaces it. Only when both fail does the store become unwritable.
        if (_fs.RenameNoReplace(_path, side) == 0) {
            _setAsidePath = side;
            LogWarning("Prefs: {} is not a JSON object; kept as {}, starting a fresh store", _path, side);
        } else if (WriteFileAtomically(_fs, side, read.text, &error, _access)) {
            _setAsidePath = side;
            LogWarning("Prefs: {} is not a JSON object; copied to {}, starting a fresh store", _path, side);
        } else {
            _problem = "is not a JSON object and no copy of it could be kept";
            LogWarning("Prefs: {} {} ({}); it is left as it is and nothing is saved this run", _path,
                       _problem, error);
            return;
        }
        // Pruning runs after the new side file exists, so that file is counted and, having the
        // highest number, is kept.
        PruneSideFiles();
        return;
    }

    // The readable values are taken before the copy is tried, so they can be read this run even if
    // the copy fails and writing is refused.
    _values = std::move(doc.values);
    if (doc.droppedKeys.empty()) return;
    // The next write drops those members, so the file as it was is kept first.
    const std::string side = SideName({});
    // A copy and not a rename, because the file stays in use as the store.
    if (!WriteFileAtomically(_fs, side, read.text, &error, _access)) {
        _problem = "holds members that are not texts and no copy of it could be kept";
        LogWarning("Prefs: {} {} ({}); it is left as it is and nothing is saved this run", _path, _problem,
                   error);
        return;
    }
    _setAsidePath = side;
    PruneSideFiles();
    LogWarning("Prefs: {}: dropped {} (not texts), kept the other {}; the file as it was is kept as {}",
               _path, QuoteList(doc.droppedKeys), _values.size(), side);
}

std::optional<std::string> FilePrefs::GetString(std::string_view key) const {
    auto it = _values.find(key);
    if (it == _values.end()) return std::nullopt;
    return it->second;
}

bool FilePrefs::SetString(std::string_view key, std::string_view value) {
    // Memory is changed first, so GetString returns the new value even when Write fails.
    _values.insert_or_assign(std::string(key), std::string(value));
    return Write();
}

bool FilePrefs::SetStrings(std::initializer_list<KeyValue> values) {
    for (const auto& [key, value] : values)
        _values.insert_or_assign(std::string(key), std::string(value));
    // One Write after all values are in the map puts the batch into a single file replacement;
    // writing inside the loop could leave half of it on disk after a crash.
    return Write();
}

bool FilePrefs::Remove(std::string_view key) {
    if (auto it = _values.find(key); it != _values.end()) _values.erase(it);
    return Write();
}

std::vector<std::string> FilePrefs::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [k, v] : _values)
        keys.push_back(k);
    return keys;
}

bool FilePrefs::Write() {
    // Refusing here protects a file that could not be read or copied aside from being replaced by
    // this run's values. The reason is logged once, not at each attempt.
    if (!_problem.empty()) {
        if (!_refusalLogged) Log("Prefs: not saving to {}: it {}", _path, _problem);
        _refusalLogged = true;
        return false;
    }
    std::string error;
    // The whole map is written each time, so the first save that works also stores changes from
    // earlier failed ones. After three failures in a row, the log holds the first error and then a
    // line counting 3.
    if (WriteFileAtomically(_fs, _path, EncodePrefsDocument(_values), &error, _access)) {
        if (_failedWrites > 0) Log("Prefs: saving works again after {} failed save(s)", _failedWrites);
        _failedWrites = 0;
        return true;
    }
    // A full disk fails every save: the first failure is reported, the rest counted.
    if (_failedWrites++ == 0) Log("Prefs: saving failed: {}", error);
    return false;
}

std::string FilePrefs::KeepAside(std::string_view label, std::string_view text) {
    // Only the file name uses the cleaned label; the log line below shows the label as given.
    const std::string side = SideName(SafeLabel(label));
    std::string error;
    if (!WriteFileAtomically(_fs, side, text, &error, _access)) {
        Log("Prefs: could not keep a copy of {}: {}", label, error);
        return {};
    }
    PruneSideFiles();
    return side;
}

namespace {

// The number n of a side file `<fileName>.unreadable-<n>[.<label>]`; temporaries do not count.
std::optional<long long> SideNumber(std::string_view name, std::string_view fileName) {
    const std::string prefix = std::string(fileName) + ".unreadable-";
    // Temporaries are skipped because a side file being written may carry the same prefix and
    // number.
    if (name.substr(0, prefix.size()) != prefix || name.find(".tmp-") != std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = name.substr(prefix.size());
    long long n = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    // Rejects a missing number, one too large for long long, and a negative one, which from_chars
    // would otherwise accept.
    if (ec != std::errc{} || end == rest.data() || n < 0) return std::nullopt;
    // The number must end the name or be followed by a dot: "prefs.json.unreadable-12.old" gives
    // 12, "prefs.json.unreadable-12x" gives nothing.
    if (end != rest.data() + rest.size() && *end != '.') return std::nullopt;
    return n;
}

} // namespace

// Takes one more than the highest number in the folder, not the first gap: with 3 and 7 present
// the next is 8, with none it is 1. PruneSideFiles relies on this, reading a higher number as
// newer. The name is not reserved, so a second call before the file is written returns the same
// number.
std::string FilePrefs::SideName(std::string_view label) {
    long long last = 0;
    for (const std::string& name : _fs.List(_directory))
        if (const auto n = SideNumber(name, _fileName)) last = std::max(last, *n);
    std::string name = fmt::format("{}.unreadable-{}", _fileName, last + 1);
    if (!label.empty()) name += "." + std::string(label);
    return (std::filesystem::path(_directory) / name).string();
}

void FilePrefs::PruneSideFiles() {
    std::vector<std::pair<long long, std::string>> sides;
    for (const std::string& name : _fs.List(_directory))
        if (const auto n = SideNumber(name, _fileName)) sides.emplace_back(*n, name);
    if (sides.size() <= static_cast<std::size_t>(KeptAsideLimit)) return;
    // Highest number first, so the entries past the limit are the oldest: of files 1 to 12, 2 and
    // 1 are removed. Sorting by name would put 10 before 9.
    std::sort(sides.begin(), sides.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = KeptAsideLimit; i < sides.size(); ++i)
        _fs.Unlink((std::filesystem::path(_directory) / sides[i].second).string());
}

void FilePrefs::RemoveLeftoverTemporaries() {
    int removed = 0;
    // Side files start with the store's file name as well, so their temporaries are removed here
    // too. Only files whose removal succeeded are counted.
    for (const std::string& name : _fs.List(_directory))
        if (name.rfind(_fileName, 0) == 0 && name.find(".tmp-") != std::string::npos &&
            _fs.Unlink((std::filesystem::path(_directory) / name).string()) == 0)
            ++removed;
    if (removed) Log("Prefs: removed {} temporary file(s) left by an interrupted save", removed);
}

PrefsValues FilePrefs::ReadOnlyCopy(const std::string& directory, const std::string& fileName,
                                    FileSystem& fs) {
    // Being static, this runs no constructor, so it creates no folder, changes no permissions and
    // sets nothing aside. Text that is not an object gives an empty map, and members that are not
    // strings are left out without a log line.
    const FileRead read =
        ReadRegularFile(fs, (std::filesystem::path(directory) / fileName).string(), kMaxStoreBytes);
    if (read.status != FileRead::Status::Ok) return {};
    return DecodePrefsDocument(read.text).values;
}

bool WriteFileAtomically(const std::string& path, std::string_view text, FileAccess access) {
    std::string error;
    if (WriteFileAtomically(FileSystem::Real(), path, text, &error, access)) return true;
    Log("{}", error);
    return false;
}

std::string UtcStampForNames() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    // gmtime_r fills the local tm, where gmtime would use a buffer shared between threads. The
    // stamp has whole seconds, so two calls within one second return the same text.
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

} // namespace gt
