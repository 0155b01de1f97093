// Saving the record when the disk fails: each step of the atomic write (create,
// write, a short write, fsync, close, rename, the folder's sync) fails in turn,
// with the errors a full or failing disk gives. The record saved before always
// survives whole, nothing is left behind, the game goes on with the record in
// memory, and the next save after the fault writes everything.
#include "platform/Log.hpp"
#include "platform/Prefs.hpp"
#include "player/Data.hpp"
#include "support/FaultyFileSystem.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using gt::test::FaultyFileSystem;
using gt::test::FsStep;

namespace {

struct PrefsFaultTest : ::testing::Test {
    fs::path dir;
    std::unique_ptr<gt::test::TempDir> _temp; // a folder of this test's own
    std::vector<std::string> logs;

    void SetUp() override {
        _temp = std::make_unique<gt::test::TempDir>("gemtide-fault");
        dir = _temp->Path() / "t";
        fs::remove_all(dir);
        gt::SetLogSink([this](gt::LogKind, std::string_view line) { logs.emplace_back(line); });
    }
    void TearDown() override {
        gt::SetLogSink(nullptr);
        fs::remove_all(dir);
    }
    // What a restarted game finds on the disk.
    std::optional<std::string> OnDisk(const char* key) const {
        gt::FilePrefs fresh(dir.string());
        return fresh.GetString(key);
    }
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        return names;
    }
};

struct FaultCase {
    const char* what;
    FaultyFileSystem::Fault fault;
    // Where the new value ends up: only a failed sync of the folder comes after the
    // rename, and a short write that the writer continues is no failure at all.
    enum { Old, New } onDisk = Old;
    bool reportsFailure = true;
};

const std::vector<FaultCase>& Cases() {
    static const std::vector<FaultCase> cases = {
        {"create the temporary file: permission", {FsStep::OpenFile, 1, EACCES}},
        {"create the temporary file: disk full", {FsStep::OpenFile, 1, ENOSPC}},
        {"create the temporary file: read-only disk", {FsStep::OpenFile, 1, EROFS}},
        {"write: I/O error", {FsStep::Write, 1, EIO}},
        {"write: disk full", {FsStep::Write, 1, ENOSPC}},
        {"write: quota exceeded", {FsStep::Write, 1, EDQUOT}},
        {"short write, then the disk is full", {FsStep::Write, 1, ENOSPC, true}},
        {"short write, then an I/O error on the rest", {FsStep::Write, 1, EIO, true}},
        {"short write that the writer continues", {FsStep::Write, 1, 0, true}, FaultCase::New, false},
        {"fsync: I/O error", {FsStep::Fsync, 1, EIO}},
        {"fsync: disk full (delayed allocation)", {FsStep::Fsync, 1, ENOSPC}},
        {"close: I/O error", {FsStep::Close, 1, EIO}},
        {"rename: I/O error", {FsStep::Rename, 1, EIO}},
        {"rename: disk full", {FsStep::Rename, 1, ENOSPC}},
        {"rename: permission", {FsStep::Rename, 1, EACCES}},
        {"open the folder to sync it", {FsStep::OpenFolder, 1, EACCES}, FaultCase::New},
        {"fsync of the folder: I/O error", {FsStep::FsyncFolder, 1, EIO}, FaultCase::New},
    };
    return cases;
}

} // namespace

TEST_F(PrefsFaultTest, ThePreviousRecordSurvivesEveryFailedStep) {
    int passed = 0;
    for (const FaultCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        {
            gt::FilePrefs first(dir.string());
            ASSERT_TRUE(first.SetString("GameData", "old record"));
            ASSERT_TRUE(first.SetString("other", "kept"));
        }
        FaultyFileSystem faulty;
        gt::FilePrefs store(dir.string(), "prefs.json", faulty);
        ASSERT_EQ(store.GetString("GameData"), "old record");

        faulty.Inject(c.fault);
        logs.clear();
        const bool saved = store.SetString("GameData", "new record");
        EXPECT_TRUE(faulty.Struck()) << "the fault never came";
        EXPECT_EQ(saved, !c.reportsFailure);
        EXPECT_EQ(logs.size(), c.reportsFailure ? 1u : 0u) << "one line for a failure";
        EXPECT_EQ(store.GetString("GameData"), "new record") << "the run goes on with the new value";

        EXPECT_EQ(OnDisk("GameData"), c.onDisk == FaultCase::Old ? "old record" : "new record");
        EXPECT_EQ(OnDisk("other"), "kept");
        for (const std::string& name : Listing())
            EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name << " left behind";

        // The disk is back: the next save writes everything the run holds.
        faulty.Clear();
        EXPECT_TRUE(store.SetString("other", "changed"));
        EXPECT_EQ(OnDisk("GameData"), "new record");
        EXPECT_EQ(OnDisk("other"), "changed");
        if (!HasFailure()) ++passed;
    }
    EXPECT_EQ(passed, static_cast<int>(Cases().size()));
    RecordProperty("fault_cases_passed", passed);
    std::printf("fault-injection cases passed: %d of %zu\n", passed, Cases().size());
}

TEST_F(PrefsFaultTest, TheGameKeepsItsRecordInMemoryWhileTheDiskIsFull) {
    FaultyFileSystem faulty;
    {
        gt::FilePrefs store(dir.string(), "prefs.json", faulty);
        Data data(store);
        data.LoadGameData();
        data.SetCoinCnt(100);
    }
    FaultyFileSystem full;
    gt::FilePrefs store(dir.string(), "prefs.json", full);
    Data data(store);
    data.LoadGameData();
    ASSERT_EQ(data.CoinCnt(), 100);

    full.Inject({FsStep::Write, 1, ENOSPC, false, true});
    logs.clear();
    // A stretch of play in which every save fails.
    for (int i = 0; i < 50; ++i) {
        data.SetCoinCnt(data.CoinCnt() + 1);
        data.SetLifeCnt(i % 6);
        data.SetIsSfxMute(i % 2 == 0);
    }
    EXPECT_EQ(data.CoinCnt(), 150);
    EXPECT_EQ(data.LifeCnt(), 49 % 6);
    // One line from the store and one from the record for the whole stretch, not one per save.
    EXPECT_EQ(logs.size(), 2u);
    EXPECT_EQ(GameDataFromJson(*OnDisk("GameData"))->coinCnt, 100);

    full.Clear();
    logs.clear();
    data.SetBlitzRank(3);
    const auto back = GameDataFromJson(*OnDisk("GameData"));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, data._gameData);
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_NE(logs[0].find("works again after 150 failed"), std::string::npos) << logs[0];
}
