// The file store behind the player record: values survive a restart, every
// write replaces the file whole, an unreadable file is kept aside and a fresh
// store starts, and a write that cannot happen reports false.
#include "platform/Prefs.hpp"
#include "platform/Log.hpp"
#include "player/Data.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct PrefsFileTest : ::testing::Test {
    fs::path dir;
    std::vector<std::string> logs;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("gemtide-prefs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
};

} // namespace

TEST_F(PrefsFileTest, ValuesSurviveARestartAndNoTemporaryFileIsLeft) {
    {
        gt::FilePrefs p(dir.string());
        EXPECT_FALSE(p.GetString("GameData").has_value());
        EXPECT_TRUE(p.SetString("GameData", R"({"lifeCnt":5})"));
        EXPECT_TRUE(p.SetString("other", "text with \"quotes\" and \n a newline"));
    }
    gt::FilePrefs again(dir.string());
    EXPECT_EQ(again.GetString("GameData"), R"({"lifeCnt":5})");
    EXPECT_EQ(again.GetString("other"), "text with \"quotes\" and \n a newline");
    EXPECT_EQ(Listing(), std::vector<std::string>{"prefs.json"});
    EXPECT_TRUE(nlohmann::json::parse(Read(File())).is_object());
}

TEST_F(PrefsFileTest, AnUnreadableFileIsKeptAsideAndAFreshStoreStarts) {
    const std::vector<std::string> damaged = {"{\"GameData\": \"{\\\"lifeCnt\\\":5", "[1, 2]",
                                              R"({"GameData": 5})", std::string("\0\0\0", 3)};
    for (const std::string& text : damaged) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        Write(File(), text);
        logs.clear();

        gt::FilePrefs p(dir.string());
        EXPECT_FALSE(p.GetString("GameData").has_value());
        ASSERT_FALSE(p.SetAsidePath().empty());
        EXPECT_EQ(Read(p.SetAsidePath()), text); // kept byte for byte, never deleted
        EXPECT_FALSE(fs::exists(File()));
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].find(p.SetAsidePath()), std::string::npos) << logs[0];

        EXPECT_TRUE(p.SetString("GameData", "{}"));
        EXPECT_EQ(Listing().size(), 2u); // the new store and the old file beside it
    }
}

TEST_F(PrefsFileTest, ADamagedRecordInAGoodFileIsKeptInASideFile) {
    {
        gt::FilePrefs p(dir.string());
        p.SetString("GameData", "{\"isSfxMute\":tr");
    }
    gt::FilePrefs p(dir.string());
    Data d(p);
    d.LoadGameData();
    EXPECT_EQ(d.LifeCnt(), 5);

    std::string side;
    for (const auto& name : Listing())
        if (name.rfind("GameData.corrupt-", 0) == 0) side = name;
    ASSERT_FALSE(side.empty());
    EXPECT_EQ(Read(dir / side), "{\"isSfxMute\":tr");

    // After a restart the fresh record is what loads.
    gt::FilePrefs restarted(dir.string());
    EXPECT_EQ(restarted.GetString("GameData"), ToJson(d._gameData));
}

TEST_F(PrefsFileTest, AWriteThatCannotHappenReportsFalse) {
    gt::FilePrefs p(dir.string());
    ASSERT_TRUE(p.SetString("a", "1"));
    // A folder where the temporary file should go makes the write impossible, even as root.
    fs::create_directories(File() + ".tmp");
    logs.clear();
    EXPECT_FALSE(p.SetString("a", "2"));
    EXPECT_FALSE(logs.empty());
    EXPECT_EQ(p.GetString("a"), "2"); // still held for the rest of the run
    fs::remove_all(File() + ".tmp");
    gt::FilePrefs reread(dir.string());
    EXPECT_EQ(reread.GetString("a"), "1"); // the old file is whole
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
