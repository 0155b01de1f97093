// Opening the player's store for a run: this copy of the game holds the folder
// and a second is refused; a copy in memory reads the record and saves nothing;
// a folder that cannot be locked at all gives a copy in memory, not a refusal.
#include "app/PlayerStore.hpp"
#include "platform/Log.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct PlayerStoreTest : ::testing::Test {
    gt::test::TempDir tmp{"gemtide-store"};
    fs::path dir;
    std::vector<std::string> logs;
    void SetUp() override {
        dir = tmp / "t";
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "prefs.json") << R"({"GameData":"kept"})";
        gt::SetLogSink([this](gt::LogKind, std::string_view line) { logs.emplace_back(line); });
    }
    void TearDown() override {
        gt::SetLogSink(nullptr);
        fs::remove_all(dir);
    }
};

} // namespace

TEST_F(PlayerStoreTest, OneCopyOwnsTheFolderAndASecondIsRefused) {
    PlayerStore first = OpenPlayerStore(dir.string(), eStoreUse::Own);
    ASSERT_TRUE(first.error.empty()) << first.error;
    ASSERT_TRUE(first.lock && first.prefs);
    EXPECT_EQ(first.prefs->GetString("GameData"), "kept");
    EXPECT_TRUE(first.prefs->SetString("GameData", "changed"));

    PlayerStore second = OpenPlayerStore(dir.string(), eStoreUse::Own);
    EXPECT_FALSE(second.prefs);
    EXPECT_NE(second.error.find("another copy of the game"), std::string::npos) << second.error;
    EXPECT_NE(second.error.find("--temp-prefs"), std::string::npos) << second.error;

    // The way to run beside it: a copy of what the first has saved, saving nothing.
    PlayerStore copy = OpenPlayerStore(dir.string(), eStoreUse::MemoryCopy);
    ASSERT_TRUE(copy.prefs);
    EXPECT_EQ(copy.prefs->GetString("GameData"), "changed");
    copy.prefs->SetString("GameData", "only in memory");
    EXPECT_EQ(first.prefs->GetString("GameData"), "changed");

    first = {};
    EXPECT_TRUE(OpenPlayerStore(dir.string(), eStoreUse::Own).error.empty());
}

TEST_F(PlayerStoreTest, AFolderThatCannotBeLockedPlaysOnACopy) {
    fs::create_directories(dir / "prefs.lock"); // a folder where the lock file belongs
    PlayerStore s = OpenPlayerStore(dir.string(), eStoreUse::Own);
    EXPECT_TRUE(s.error.empty()) << s.error;
    ASSERT_TRUE(s.prefs);
    EXPECT_FALSE(s.lock);
    EXPECT_EQ(s.prefs->GetString("GameData"), "kept");
    s.prefs->SetString("GameData", "x");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("nothing is saved"), std::string::npos) << logs[0];
    std::ifstream in(dir / "prefs.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, R"({"GameData":"kept"})");
}

TEST_F(PlayerStoreTest, NoFolderOrMemoryOnlyKeepsAnEmptyStoreInMemory) {
    for (const std::string& folder : {std::string(), dir.string()}) {
        PlayerStore s = OpenPlayerStore(folder, folder.empty() ? eStoreUse::Own : eStoreUse::MemoryOnly);
        ASSERT_TRUE(s.prefs);
        EXPECT_FALSE(s.prefs->GetString("GameData").has_value());
    }
}
