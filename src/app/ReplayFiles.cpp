// Replay files: whole-file writes, size-capped reads, and the folder of the
// newest games, named by UTC time so that their names sort as they were played.
#include "app/ReplayFiles.hpp"

#include "platform/Log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace replayfiles {
namespace {

// Writes and reads replay files and keeps a folder of the newest games. Save writes a temporary
// file and renames it over the target, so an interrupted write does not leave half a replay under
// the real name. KeepRecent builds a name that sorts after the newest one kept, saves through Save
// and then deletes the oldest. The folder is its own index: order and age come from the names
// alone, and IsKeptName decides which files count.
constexpr std::string_view kExtension = ".replay";
constexpr std::size_t kStampLength = 19; // YYYYMMDD-HHMMSS-mmm

// A name this folder gave: the time, a three-digit number, then anything up to the extension.
bool IsKeptName(const std::string& name) {
    // The shortest name is 19 + 5 + 7 = 31 characters; this also keeps the indexing below in
    // bounds.
    if (name.size() < kStampLength + 5 + kExtension.size()) return false;
    if (name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0) return false;
    for (std::size_t i = 0; i < kStampLength + 4; ++i) {
        // Dashes belong at 8, 15 and 19, digits elsewhere up to 22. KeepRecent depends on this
        // when it passes the three digits to stoi.
        const bool dash = i == 8 || i == 15 || i == kStampLength;
        if (dash ? name[i] != '-' : (name[i] < '0' || name[i] > '9')) return false;
    }
    return name[kStampLength + 4] == '-';
}

} // namespace

bool Save(const std::string& path, const replay::Replay& r) {
    const std::string text = replay::Write(r);
    // Beside the target, so the rename stays within one folder; the process id keeps two running
    // copies off each other's temporary file.
    const std::string temp = fmt::format("{}.tmp-{}", path, getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        // Tested after the flush, so a failed open, write or flush all end here.
        if (!out) {
            gt::Log("Could not write the replay {}", path);
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        gt::Log("Could not write the replay {}: {}", path, ec.message());
        // Reuses `ec`, so the message has to be logged before this call.
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

std::optional<replay::Replay> Load(const std::string& path, std::string* error) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        if (error) *error = path + ": not a readable file";
        return std::nullopt;
    }
    // With an error code, file_size returns the largest value on failure, so an unknown size is
    // refused too.
    if (fs::file_size(path, ec) > replay::MaxFileBytes) {
        if (error) *error = fmt::format("{}: larger than {} MB", path, replay::MaxFileBytes >> 20);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        if (error) *error = path + ": could not be read";
        return std::nullopt;
    }
    std::string why;
    auto r = replay::Read(text.str(), &why);
    if (!r && error) *error = path + ": " + why;
    return r;
}

std::string NumberedPath(const std::string& path, int game) {
    // The first game keeps the plain path; game 2 of "out/run.replay" becomes "out/run-2.replay".
    if (game <= 1) return path;
    const fs::path p(path);
    return (p.parent_path() / fmt::format("{}-{}{}", p.stem().string(), game, p.extension().string()))
        .string();
}

std::string FolderIn(const std::string& dataFolder) {
    if (dataFolder.empty()) return {};
    return (fs::path(dataFolder) / "replays").string();
}

std::string KeepRecent(const std::string& folder, const replay::Replay& r) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        gt::Log("Could not make the replay folder {}: {}", folder, ec.message());
        return {};
    }
    std::vector<std::string> kept;
    // Other files in the folder are passed over, so they are neither counted nor deleted.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && IsKeptName(entry.path().filename().string()))
            kept.push_back(entry.path().filename().string());
    std::sort(kept.begin(), kept.end());

    // "<UTC time to the millisecond>-<n>-<mode>.replay": later games sort later,
    // also when several end in one millisecond or the clock steps back.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char date[20];
    std::strftime(date, sizeof date, "%Y%m%d-%H%M%S", &utc);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::string stamp = fmt::format("{}-{:03}", date, ms);
    int n = 0;
    // Fixed-width digits make text order equal time order. If the newest name ends its stamp in
    // 500 with number 000 and the clock now says 200, the new game takes stamp 500 and number 001.
    if (!kept.empty() && kept.back().substr(0, kStampLength) >= stamp) {
        stamp = kept.back().substr(0, kStampLength);
        n = std::stoi(kept.back().substr(kStampLength + 1, 3)) + 1;
    }
    const std::string name =
        fmt::format("{}-{:03}-{}{}", stamp, n % 1000, replay::ModeName(r.mode), kExtension);
    const std::string path = (fs::path(folder) / name).string();
    // A failed save returns before the clean-up, so no older game is lost for it.
    if (!Save(path, r)) return {};
    kept.push_back(name);
    std::sort(kept.begin(), kept.end());
    // Adding on the left avoids an unsigned subtraction going below zero while the folder holds
    // fewer than KeptGames.
    for (std::size_t i = 0; i + KeptGames < kept.size(); ++i)
        fs::remove(fs::path(folder) / kept[i], ec);
    return path;
}

} // namespace replayfiles
