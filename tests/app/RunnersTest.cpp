// The headless run refuses what it cannot do before it starts: a screenshot it
// could not write, a script that is no file (a folder, a FIFO that would hang
// the start), a temporary record folder it cannot make. And it plays a whole
// game on a record store whose every save fails.
#include "app/Runners.hpp"
#include "app/Assembly.hpp"
#include "app/Bot.hpp"
#include "app/Options.hpp"
#include "board/GameManager.hpp"
#include "platform/Log.hpp"
#include "platform/Prefs.hpp"
#include "platform/Random.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "player/Data.hpp"
#include "support/FaultyFileSystem.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Drives the headless run inside the test process and judges it by its exit code, its summary text
// and the lines it logs. The fixture gives each test an empty folder and a log sink that gathers
// lines in logs. Two tests go through Run, which parses arguments and calls RunHeadless; the third
// assembles a game by hand on a HeadlessBackend, so that it can supply a record store with a
// failing file system.
struct RunnersTest : ::testing::Test {
    gt::test::TempDir tmp{"gemtide-runners"};
    fs::path dir;
    std::vector<std::string> logs;
    void SetUp() override {
        dir = tmp / "t";
        fs::remove_all(dir);
        fs::create_directories(dir);
        gt::SetLogSink([this](gt::LogKind, std::string_view line) { logs.emplace_back(line); });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it must be taken off before the fixture is
        // destroyed.
        gt::SetLogSink(nullptr);
        fs::remove_all(dir);
    }
    // Runs the program's headless path; the summary line appears only after a run.
    int Run(std::vector<std::string> args, std::string* out) {
        args.insert(args.begin(), "--headless");
        const ParseResult parsed = ParseOptions(args);
        // This is EXPECT because the ASSERT macros return without a value, which does not compile
        // in a function returning int.
        EXPECT_TRUE(parsed.error.empty()) << parsed.error;
        std::ostringstream summary;
        const int rc = RunHeadless(parsed.options, summary);
        *out = summary.str();
        return rc;
    }
};

} // namespace

TEST_F(RunnersTest, WhatCannotBeWrittenOrReadIsRefusedBeforeTheRun) {
    ::mkfifo((dir / "fifo").c_str(), 0644);
    // This one-byte file stands where a screenshot folder is asked for; its size is checked again
    // at the end to show it was not overwritten.
    std::ofstream(dir / "file") << "x";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"screenshot into a missing folder",
         {"--screenshot", (dir / "none" / "a.png").string()},
         "does not exist"},
        {"screenshot onto a folder", {"--screenshot", dir.string()}, "a folder, not a file"},
        {"screenshots into a file", {"--screenshot-every", "10", (dir / "file").string()}, "Cannot make"},
        {"a folder as the script", {"--script", dir.string()}, "is a folder, not a regular file"},
        {"a FIFO as the script", {"--script", (dir / "fifo").string()}, "is a FIFO, not a regular file"},
        {"a missing script", {"--script", (dir / "none.txt").string()}, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lines from the previous case would upset the count of exactly one below.
        logs.clear();
        std::vector<std::string> args = c.args;
        // Should a check let a case through, the run is still short: 5 seconds is 300 frames.
        args.insert(args.end(), {"--seconds", "5"});
        std::string out;
        // Refused arguments end with 2, whereas the temporary record folder that cannot be made
        // ends with 1.
        EXPECT_EQ(Run(args, &out), 2);
        EXPECT_EQ(out, "") << "the game ran before the check";
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].find(c.says), std::string::npos) << logs[0];
    }
    EXPECT_EQ(fs::file_size(dir / "file"), 1u);
}

TEST_F(RunnersTest, TemporaryPrefsWithABadTmpdirEndWithAClearError) {
    const char* old = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer from getenv; afterwards old
    // only tells whether the variable was set.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", (dir / "missing").c_str(), 1);
    std::string out;
    const int rc = Run({"--temp-prefs", "--seconds", "1"}, &out);
    // The environment belongs to the whole process, so it is put back before any check can leave
    // the test early.
    old ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR");
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(out, "");
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(logs[0].find("TMPDIR=" + (dir / "missing").string()), std::string::npos) << logs[0];
}

TEST_F(RunnersTest, ABotGamePlaysToItsEndWhileEverySaveFails) {
    gt::HeadlessBackend backend;
    ASSERT_TRUE(backend.Ok());
    gt::test::FaultyFileSystem full;
    // Writing fails with ENOSPC, the error a full disk gives.
    full.Inject({gt::test::FsStep::Write, 1, ENOSPC, false, true});
    gt::FilePrefs prefs(dir.string(), "prefs.json", full);
    gt::Random::Seed(3);
    {
        // The inner block destroys the game before the store and backend it points to, and before
        // the file checks that follow.
        Assembly::Config config;
        config.prefs = &prefs;
        config.haptics = &backend.Haptics();
        Assembly game(config);
        backend.SetScene(game.World(), game.Canvas());
        game.StartGame(eGameMode::Blitz);
        // The bot takes the GameManager through Inst, so the game is assembled and started first.
        Bot bot(*GameManager::Inst);
        int frames = 0;
        // The cap of 60 * 120 = 7200 frames, two minutes at 60 a second, stops the loop if the
        // game never ends.
        while (!GameManager::Inst->GameOverDone() && frames < 60 * 120) {
            backend.Step(
                [&] {
                    game.BeforeFrame();
                    bot.BeforeFrame();
                },
                gt::HeadlessBackend::Draw::No);
            ++frames;
        }
        EXPECT_TRUE(GameManager::Inst->GameOverDone());
        // Shows that the bot really took turns, rather than the game merely running out.
        EXPECT_GT(bot.Turns(), 5);
        ASSERT_NE(Data::Inst, nullptr);
        EXPECT_EQ(Data::Inst->LifeCnt(), 4) << "the new record lives on in memory, less the game's life";
    }
    // Without this, a run that never tried to save would also leave no file and pass.
    EXPECT_TRUE(full.Struck());
    EXPECT_FALSE(fs::exists(dir / "prefs.json"));
}
