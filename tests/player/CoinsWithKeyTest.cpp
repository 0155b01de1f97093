// Coins credited together with another key: one write of the store carries the
// record and the key (so a crash keeps both or neither), the coin listeners hear
// of it after the save, and the count holds at the 32-bit limit.
#include "platform/Prefs.hpp"
#include "player/Data.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include <unistd.h>

TEST(CoinsWithKeyTest, OneWriteCarriesTheRecordAndTheKeyAndListenersHearAfterIt) {
    gt::MemoryPrefs prefs;
    Data data(prefs);
    data.LoadGameData();
    const int writes = prefs.WriteCount();
    std::string storedWhenTold;
    data.AddEvent("SetCoinCountText",
                  [&](std::int32_t) { storedWhenTold = prefs.GetString("Ledger").value_or(""); });
    EXPECT_TRUE(data.AddCoinsWith(275, "Ledger", R"(["t1"])"));
    EXPECT_EQ(prefs.WriteCount(), writes + 1);
    EXPECT_EQ(storedWhenTold, R"(["t1"])");
    EXPECT_EQ(nlohmann::json::parse(*prefs.GetString("GameData"))["coinCnt"], 275);

    data.SetCoinCnt(2147483000);
    EXPECT_TRUE(data.AddCoinsWith(3500, "Ledger", "[]"));
    EXPECT_EQ(data.CoinCnt(), 2147483647);

    prefs.failWrites = true;
    EXPECT_FALSE(data.AddCoinsWith(1, "Ledger", R"(["t2"])"));
    EXPECT_EQ(prefs.GetString("Ledger"), R"(["t2"])"); // held for the next write
}

TEST(CoinsWithKeyTest, BothValuesOfOneFileWriteSurviveARestart) {
    const auto dir = std::filesystem::temp_directory_path() / ("gemtide-coins-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        gt::FilePrefs prefs(dir.string());
        Data data(prefs);
        data.LoadGameData();
        ASSERT_TRUE(data.AddCoinsWith(600, "Ledger", R"(["a"])"));
    }
    gt::FilePrefs again(dir.string());
    Data data(again);
    data.LoadGameData();
    EXPECT_EQ(data.CoinCnt(), 600);
    EXPECT_EQ(again.GetString("Ledger"), R"(["a"])");
    std::filesystem::remove_all(dir);
}
