// The file store behind the player record: values survive a restart, every write
// replaces the file whole under a name no other writer uses, an unreadable file
// is kept aside as a numbered side file (the newest ten kept), a damaged member
// costs only itself, and a file that cannot be read at all is never renamed or
// replaced. The folder lock keeps a second copy of the game out and is released
// when its holder is killed.
#include "platform/Prefs.hpp"
#include "platform/Log.hpp"
#include "platform/PrefsLock.hpp"
#include "player/Data.hpp"
#include "support/FaultyFileSystem.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using gt::test::FaultyFileSystem;
using gt::test::FsStep;

namespace {

struct PrefsFileTest : ::testing::Test {
    gt::test::TempDir tmp{"gemtide-prefs"};
    fs::path dir;
    std::vector<std::string> logs;

    void SetUp() override {
        dir = tmp / "t";
        fs::remove_all(dir);
        gt::SetLogSink([this](gt::LogKind, std::string_view line) { logs.emplace_back(line); });
    }
    void TearDown() override {
        gt::SetLogSink(nullptr);
        fs::remove_all(dir);
    }
    std::string File() const { return (dir / "prefs.json").string(); }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void Write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out << text;
    }
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> SideFiles() const {
        std::vector<std::string> names;
        for (const std::string& n : Listing())
            if (n.find(".unreadable-") != std::string::npos) names.push_back(n);
        return names;
    }
};

} // namespace

TEST_F(PrefsFileTest, ValuesSurviveARestartAndNoTemporaryFileIsLeft) {
    {
        gt::FilePrefs p(dir.string());
        EXPECT_FALSE(p.GetString("GameData").has_value());
        EXPECT_TRUE(p.SetString("GameData", R"({"lifeCnt":5})"));
        EXPECT_TRUE(p.SetString("other", "text with \"quotes\" and \n a newline"));
        EXPECT_TRUE(p.SetString("gone", "x"));
        EXPECT_TRUE(p.Remove("gone"));
    }
    gt::FilePrefs again(dir.string());
    EXPECT_EQ(again.GetString("GameData"), R"({"lifeCnt":5})");
    EXPECT_EQ(again.GetString("other"), "text with \"quotes\" and \n a newline");
    EXPECT_EQ(again.Keys(), (std::vector<std::string>{"GameData", "other"}));
    EXPECT_EQ(Listing(), std::vector<std::string>{"prefs.json"});
    EXPECT_TRUE(nlohmann::json::parse(Read(File())).is_object());
}

TEST_F(PrefsFileTest, AFileThatIsNoObjectIsRenamedToANumberedSideFile) {
    const std::vector<std::string> damaged = {"{\"GameData\": \"{\\\"lifeCnt\\\":5", "[1, 2]", "\"text\"",
                                              std::string("\0\0\0", 3), "{\"a\":\"\xff\"}"};
    fs::create_directories(dir);
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        const std::string& text = damaged[i];
        SCOPED_TRACE(i);
        Write(File(), text);
        logs.clear();

        gt::FilePrefs p(dir.string());
        EXPECT_TRUE(p.Writable());
        EXPECT_FALSE(p.GetString("GameData").has_value());
        const std::string expected = (dir / ("prefs.json.unreadable-" + std::to_string(i + 1))).string();
        ASSERT_EQ(p.SetAsidePath(), expected);
        EXPECT_EQ(Read(p.SetAsidePath()), text); // kept byte for byte, never deleted
        EXPECT_FALSE(fs::exists(File()));
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].find(p.SetAsidePath()), std::string::npos) << logs[0];
        EXPECT_TRUE(p.SetString("GameData", "{}"));
    }
    // Two unreadable files in the same second: each keeps its own copy.
    EXPECT_EQ(SideFiles().size(), damaged.size());
}

TEST_F(PrefsFileTest, OnlyTheNewestTenSideFilesAreKept) {
    fs::create_directories(dir);
    for (int i = 1; i <= 14; ++i) {
        Write(File(), "damaged " + std::to_string(i));
        gt::FilePrefs p(dir.string());
        p.KeepAside("GameData", "record " + std::to_string(i));
    }
    const std::vector<std::string> sides = SideFiles();
    ASSERT_EQ(sides.size(), 10u);
    // 28 side files were made (one for each file, one for each record); numbers 19 to 28 remain.
    for (int n = 19; n <= 28; ++n) {
        const std::string name = n % 2 ? "prefs.json.unreadable-" + std::to_string(n)
                                       : "prefs.json.unreadable-" + std::to_string(n) + ".GameData";
        EXPECT_NE(std::find(sides.begin(), sides.end(), name), sides.end()) << name;
    }
    EXPECT_EQ(Read(dir / "prefs.json.unreadable-28.GameData"), "record 14");
    EXPECT_EQ(Read(dir / "prefs.json.unreadable-27"), "damaged 14");
}

TEST_F(PrefsFileTest, AMemberThatIsNoTextCostsOnlyItself) {
    const std::string text = R"({"GameData":"{\"coinCnt\":7}","volume":0.5,"list":[1],"name":"Ann"})";
    Write(File(), text);
    gt::FilePrefs p(dir.string());
    EXPECT_TRUE(p.Writable());
    EXPECT_EQ(p.GetString("GameData"), R"({"coinCnt":7})");
    EXPECT_EQ(p.GetString("name"), "Ann");
    EXPECT_EQ(p.Keys(), (std::vector<std::string>{"GameData", "name"}));
    // The file as it was is kept before the next write drops those members.
    ASSERT_FALSE(p.SetAsidePath().empty());
    EXPECT_EQ(Read(p.SetAsidePath()), text);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("\"list\", \"volume\""), std::string::npos) << logs[0];
    EXPECT_NE(logs[0].find(p.SetAsidePath()), std::string::npos) << logs[0];
    EXPECT_TRUE(p.SetString("name", "Bo"));
    gt::FilePrefs again(dir.string());
    EXPECT_EQ(again.GetString("GameData"), R"({"coinCnt":7})");
    EXPECT_TRUE(again.SetAsidePath().empty());
}

TEST_F(PrefsFileTest, AFifoInPlaceOfTheStoreIsRefusedWithoutWaiting) {
    fs::create_directories(dir);
    ASSERT_EQ(::mkfifo(File().c_str(), 0644), 0);
    const auto start = std::chrono::steady_clock::now();
    gt::FilePrefs p(dir.string()); // a blocking open would wait here for ever
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(p.Writable());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("is a FIFO, not a regular file"), std::string::npos) << logs[0];
    // Never replaced: the game runs on, saving nothing.
    EXPECT_FALSE(p.SetString("GameData", "{}"));
    EXPECT_EQ(p.GetString("GameData"), "{}");
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Listing(), std::vector<std::string>{"prefs.json"});
}

TEST_F(PrefsFileTest, AStoreThatCannotBeReadIsNeverRenamedOrReplaced) {
    // What root is never denied, a failing file system is: every way a read can fail.
    struct Case {
        const char* what;
        FaultyFileSystem::Fault fault;
    };
    const std::vector<Case> cases = {
        {"permission denied", {FsStep::OpenFile, 1, EACCES}},
        {"I/O error while reading", {FsStep::Read, 1, EIO}},
    };
    const std::string text = R"({"GameData":"{\"coinCnt\":900}"})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        Write(File(), text);
        FaultyFileSystem faulty;
        faulty.Inject(c.fault);
        logs.clear();
        gt::FilePrefs p(dir.string(), "prefs.json", faulty);
        faulty.Clear();
        EXPECT_FALSE(p.Writable());
        EXPECT_FALSE(p.GetString("GameData").has_value());
        ASSERT_FALSE(logs.empty());
        EXPECT_NE(logs[0].find("left as it is"), std::string::npos) << logs[0];

        // The game starts a new record in memory; the player's file stays exactly as it was.
        Data d(p);
        d.LoadGameData();
        d.SetCoinCnt(1);
        EXPECT_EQ(Read(File()), text);
        EXPECT_EQ(Listing(), std::vector<std::string>{"prefs.json"});
    }
    // Found by the real file system too, where permissions apply (not to root).
    if (::geteuid() != 0) {
        fs::remove_all(dir);
        Write(File(), text);
        fs::permissions(File(), fs::perms::none);
        gt::FilePrefs p(dir.string());
        EXPECT_FALSE(p.Writable());
        EXPECT_FALSE(p.SetString("GameData", "{}"));
        fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(Read(File()), text);
    }
}

TEST_F(PrefsFileTest, ADamagedRecordIsKeptInASideFileNotInTheStore) {
    {
        gt::FilePrefs p(dir.string());
        p.SetString("GameData", "{\"isSfxMute\":tr");
    }
    gt::FilePrefs p(dir.string());
    Data d(p);
    d.LoadGameData();
    EXPECT_EQ(d.LifeCnt(), 5);
    EXPECT_EQ(Read(dir / "prefs.json.unreadable-1.GameData"), "{\"isSfxMute\":tr");
    EXPECT_EQ(p.Keys(), std::vector<std::string>{"GameData"});

    // After a restart the fresh record is what loads.
    gt::FilePrefs restarted(dir.string());
    EXPECT_EQ(restarted.GetString("GameData"), ToJson(d._gameData));
}

TEST_F(PrefsFileTest, CopiesThatEarlierBuildsKeptInsideTheStoreMoveOut) {
    {
        gt::FilePrefs p(dir.string());
        p.SetString("GameData", ToJson(GameData::New(UtcNow())));
        p.SetString("GameData.corrupt-20240101T000000Z", "old damage");
        p.SetString("GameData.corrupt-20240101T000001Z", "more damage");
    }
    gt::FilePrefs p(dir.string());
    Data d(p);
    d.LoadGameData();
    EXPECT_EQ(p.Keys(), std::vector<std::string>{"GameData"});
    std::vector<std::string> texts;
    for (const std::string& side : SideFiles())
        texts.push_back(Read(dir / side));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"more damage", "old damage"}));
}

TEST_F(PrefsFileTest, TwoWritersNeverShareATemporaryFile) {
    // Two stores on one folder, as two copies of an older game would be: the second
    // writes while the first is between creating and renaming its temporary file.
    FaultyFileSystem fsA;
    gt::FilePrefs a(dir.string(), "prefs.json", fsA);
    gt::FilePrefs b(dir.string());
    bool interleaved = false;
    fsA.beforeStep = [&](FsStep step, const std::string&) {
        if (step == FsStep::Rename && !interleaved) {
            interleaved = true;
            EXPECT_TRUE(b.SetString("from b", "1"));
        }
    };
    EXPECT_TRUE(a.SetString("from a", "1"));
    EXPECT_TRUE(interleaved);
    ASSERT_EQ(fsA.created.size(), 1u);
    EXPECT_NE(fsA.created[0].find("prefs.json.tmp-"), std::string::npos);
    for (const std::string& name : Listing())
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

TEST_F(PrefsFileTest, LeftoverTemporariesOfAKilledWriterAreRemovedByTheLockHolder) {
    Write(dir / "prefs.json.tmp-123-0-abcdef01", "half a reco");
    Write(dir / "unrelated.tmp-1", "not ours");
    gt::FilePrefs p(dir.string());
    p.RemoveLeftoverTemporaries();
    EXPECT_EQ(Listing(), std::vector<std::string>{"unrelated.tmp-1"});
}

TEST_F(PrefsFileTest, AReadOnlyCopyTakesTheValuesAndWritesNothing) {
    Write(File(), R"({"GameData":"x","n":"1"})");
    const auto before = fs::last_write_time(File());
    const gt::PrefsValues copy = gt::FilePrefs::ReadOnlyCopy(dir.string());
    EXPECT_EQ(copy, (gt::PrefsValues{{"GameData", "x"}, {"n", "1"}}));
    gt::MemoryPrefs memory(copy);
    memory.SetString("GameData", "y");
    EXPECT_EQ(fs::last_write_time(File()), before);
    EXPECT_EQ(Listing(), std::vector<std::string>{"prefs.json"});
    EXPECT_TRUE(gt::FilePrefs::ReadOnlyCopy((dir / "none").string()).empty());
}

TEST_F(PrefsFileTest, OneCopyOfTheGameAtATimeAndALockThatDiesWithItsHolder) {
    fs::create_directories(dir);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first copy: takes the folder and hangs on to it until it is killed.
        std::string why;
        auto lock = gt::PrefsFolderLock::Acquire(dir.string(), &why);
        const char ok = lock ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, '1');

    std::string why;
    EXPECT_FALSE(gt::PrefsFolderLock::Acquire(dir.string(), &why).has_value());
    EXPECT_NE(why.find("another copy of the game (process " + std::to_string(child) + ")"), std::string::npos)
        << why;
    EXPECT_NE(why.find(dir.string()), std::string::npos) << why;

    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto lock = gt::PrefsFolderLock::Acquire(dir.string(), &why);
    EXPECT_TRUE(lock.has_value()) << why;
    // And while this process holds it, a second try here is refused too.
    EXPECT_FALSE(gt::PrefsFolderLock::Acquire(dir.string(), &why).has_value());
    lock.reset();
    EXPECT_TRUE(gt::PrefsFolderLock::Acquire(dir.string(), &why).has_value());
}

TEST(MemoryPrefs, HoldsValuesAndCanFailWrites) {
    gt::MemoryPrefs p;
    EXPECT_TRUE(p.SetString("k", "v"));
    p.failWrites = true;
    EXPECT_FALSE(p.SetString("k", "w"));
    EXPECT_EQ(p.GetString("k"), "w");
    EXPECT_EQ(p.WriteCount(), 1);
    EXPECT_FALSE(p.GetString("missing").has_value());
}
