// The save-stress run and its check on a home folder of the test's own: saves
// are acknowledged in order and continue from what the last run left, the check
// names the save it finds, and both refuse a folder another copy holds.
#include "app/SaveStress.hpp"
#include "app/Options.hpp"
#include "platform/Log.hpp"
#include "platform/Prefs.hpp"
#include "platform/PrefsLock.hpp"
#include "platform/sdl/SdlBackend.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>

namespace {

// Runs the save-stress and record-check entry points against a temporary home folder and compares
// their printed output and exit codes. SetUp redirects the environment before anything looks up
// the record folder, and TearDown restores it. Stress and Check capture the output as text; the
// tests chain them, so that each call sees the record the earlier ones left on disk.
struct SaveStressTest : ::testing::Test {
    gt::test::TempDir home{"gemtide-stress"};
    // An empty optional means the variable was not set, which is different from being set to
    // nothing.
    std::optional<std::string> oldHome, oldXdg;
    void SetUp() override {
        if (const char* h = std::getenv("HOME")) oldHome = h;
        if (const char* x = std::getenv("XDG_DATA_HOME")) oldXdg = x;
        setenv("HOME", home.Path().c_str(), 1);
        // XDG_DATA_HOME overrides the default data folder under HOME, so leaving it set could lead
        // the run out of the test's folder.
        unsetenv("XDG_DATA_HOME");
        gt::SetLogSink([](gt::LogKind, std::string_view) {});
    }
    void TearDown() override {
        gt::SetLogSink(nullptr);
        oldHome ? setenv("HOME", oldHome->c_str(), 1) : unsetenv("HOME");
        // No else branch is needed, since SetUp has already unset the variable.
        if (oldXdg) setenv("XDG_DATA_HOME", oldXdg->c_str(), 1);
    }
    static std::string Stress(std::uint64_t saves, int* rc) {
        Options o;
        o.saveStress = true;
        o.saves = saves;
        std::ostringstream out;
        *rc = RunSaveStress(o, out);
        return out.str();
    }
    static std::string Check(int* rc) {
        std::ostringstream out;
        *rc = RunCheckRecord(out);
        return out.str();
    }
};

} // namespace

TEST_F(SaveStressTest, SavesAreAcknowledgedInOrderAndTheNextRunContinues) {
    // Starting from -1 shows that the call really stored a code.
    int rc = -1;
    EXPECT_EQ(Check(&rc), "record none\n");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Stress(3, &rc), "loaded 0\nsaved 1\nsaved 2\nsaved 3\n");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Check(&rc), "record 3\n");
    // The count goes on from the stored record: 3 loaded plus 2 saves ends at 5.
    EXPECT_EQ(Stress(2, &rc), "loaded 3\nsaved 4\nsaved 5\n");
    EXPECT_EQ(Check(&rc), "record 5\n");
    EXPECT_EQ(rc, 0);
}

TEST_F(SaveStressTest, ConsecutiveSavesDifferInCountsDateAndRank) {
    // Compares the neighbours 1 and 2 up to 199 and 200. As these fields all change from one save
    // to the next, a mixture of two neighbours would equal neither.
    for (std::uint32_t n = 1; n < 200; ++n) {
        const GameData a = StressRecord(n), b = StressRecord(n + 1);
        EXPECT_NE(a.coinCnt, b.coinCnt);
        EXPECT_NE(a.lifeCnt, b.lifeCnt);
        EXPECT_NE(a.lifeDate, b.lifeDate);
        EXPECT_NE(a.blitzRank, b.blitzRank);
        EXPECT_TRUE(GameDataFromJson(ToJson(a)).has_value()) << "a record the rules allow";
    }
}

TEST_F(SaveStressTest, TheCheckReportsWhatIsNotASave) {
    const std::string folder = gt::SdlBackend::UserPrefsFolder();
    int rc = -1;
    {
        gt::FilePrefs prefs(folder);
        // This is well-formed JSON, but lifeCnt is text where a count belongs, so the check calls
        // it damaged.
        prefs.SetString("GameData", R"({"coinCnt":3,"lifeCnt":"x"})");
    }
    // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(Check(&rc).rfind("record damaged", 0), 0u);
    EXPECT_EQ(rc, 1);
    {
        gt::FilePrefs prefs(folder);
        // A valid new player's record parses, yet it is not one the stress run saved, hence
        // foreign rather than damaged.
        prefs.SetString("GameData", ToJson(GameData::New(UtcNow())));
    }
    EXPECT_EQ(Check(&rc).rfind("record foreign", 0), 0u);
    EXPECT_EQ(rc, 1);
}

TEST_F(SaveStressTest, AFolderHeldByAnotherCopyIsRefused) {
    std::string why;
    // The lock stays held until the test ends, so both calls below meet a folder in use.
    const auto lock = gt::PrefsFolderLock::Acquire(gt::SdlBackend::UserPrefsFolder(), &why);
    ASSERT_TRUE(lock) << why;
    int rc = -1;
    // Not even the loaded line is printed when the folder is refused.
    EXPECT_EQ(Stress(3, &rc), "");
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(Check(&rc).rfind("record busy", 0), 0u);
    EXPECT_EQ(rc, 1);
}
