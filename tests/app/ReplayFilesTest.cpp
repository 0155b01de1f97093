// Replays on disk: the folder of the last games keeps the newest 20 and nothing
// half written, numbered names for a run's later games, and a file that is not
// a replay (or not a file) is refused with its name.
#include "app/ReplayFiles.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Writes replays into a throwaway folder and reads them back through the replayfiles functions,
// checking what is kept, how files are named and what is refused. TempDir makes a uniquely named
// folder for one test and deletes it with its contents when it goes out of scope. Game builds the
// small replays that are saved and compared.
struct TempDir {
    TempDir() {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string.
        std::string pattern = (fs::temp_directory_path() / "gemtide-replays-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        // The error_code overload reports a failed removal here instead of throwing out of a
        // destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// Builds a replay with a single End event. The seed is also the end value, so games with different
// seeds compare unequal.
replay::Replay Game(std::uint64_t seed) {
    replay::Replay r;
    r.rules = 1;
    r.seed = seed;
    r.screenWidth = 720;
    r.screenHeight = 1280;
    replay::Event end;
    end.step = 10;
    end.kind = replay::Event::Kind::End;
    end.value = static_cast<std::int64_t>(seed);
    r.events.push_back(end);
    return r;
}

TEST(ReplayFiles, TheFolderKeepsTheNewestTwenty) {
    TempDir home;
    const std::string folder = replayfiles::FolderIn(home.path.string());
    std::vector<std::string> paths;
    for (std::uint64_t i = 0; i < 25; ++i) {
        paths.push_back(replayfiles::KeepRecent(folder, Game(i)));
        ASSERT_FALSE(paths.back().empty());
    }
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(folder))
        left.push_back(e.path());
    // Every entry in the folder is counted, so one leftover temporary file would break the match.
    ASSERT_EQ(left.size(), static_cast<std::size_t>(replayfiles::KeptGames)) << "and no temporary files";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        // With 25 games written and 20 kept, the first 25 - 20 = 5 must be gone: indexes 0 to 4
        // are missing, 5 to 24 exist.
        EXPECT_EQ(fs::exists(paths[i]), i >= 5);
    }
    std::string error;
    const auto last = replayfiles::Load(paths.back(), &error);
    ASSERT_TRUE(last) << error;
    EXPECT_EQ(*last, Game(24));
}

TEST(ReplayFiles, LaterGamesOfARunGetNumberedNames) {
    EXPECT_EQ(replayfiles::NumberedPath("out/game.replay", 1), "out/game.replay");
    // The number goes before the extension, or at the end when there is none; game 1 keeps the
    // plain name.
    EXPECT_EQ(replayfiles::NumberedPath("out/game.replay", 3), "out/game-3.replay");
    EXPECT_EQ(replayfiles::NumberedPath("game", 2), "game-2");
}

TEST(ReplayFiles, WhatIsNotAReplayIsRefusedByName) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(replayfiles::Load(dir.path.string(), &error));
    EXPECT_NE(error.find("not a readable file"), std::string::npos) << error;

    const std::string fifo = (dir.path / "fifo").string();
    // A plain blocking open of a FIFO for reading waits for a writer, and none ever comes here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(replayfiles::Load(fifo, &error)) << "read without hanging on the pipe";

    const std::string text = (dir.path / "notes.replay").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before Load
    // reads it.
    std::ofstream(text) << "gemtide-replay 1\nrules 1\n";
    EXPECT_FALSE(replayfiles::Load(text, &error));
    EXPECT_EQ(error, text + ": line 2: the header is cut short");

    // Save does not create the missing parent folder; it returns false.
    EXPECT_FALSE(replayfiles::Save((dir.path / "missing" / "x.replay").string(), Game(1)));
}

} // namespace
