// The local services put together: their files go to the data folder under
// their own names (the player record's file is left alone), and without a
// folder nothing is written anywhere.
#include "services/LocalServices.hpp"

#include "ServiceTestSupport.hpp"
#include "player/Data.hpp"
#include "services/iap/IAPManager.hpp"
#include "services/leaderboard/LeaderboardManager.hpp"

#include <gtest/gtest.h>

namespace {

// Builds the whole set of local services over one data folder, or over memory when the folder name
// is empty, and plays one session: report a score, buy coins, read a price. Construction loads the
// player data, then makes the ledger, the shop and the leaderboards on top of the services, and
// drains the queue so that start-up answers have arrived before a test goes on. The tests compare
// the files left in the folder and the coins found by a second run.
struct GameRun {
    svc_test::MainQueue queue;
    std::unique_ptr<gt::IPrefs> prefs;
    std::unique_ptr<Data> data;
    LocalServices services;
    std::unique_ptr<PurchaseLedger> ledger;
    std::unique_ptr<IAPManager> iap;
    std::unique_ptr<LeaderboardManager> boards;
    // Confirms as soon as it is shown, so a purchase needs no input and finishes within one drain
    // of the queue.
    struct Confirm : IPurchaseDialogView {
        void ShowConfirmation(PurchaseConfirmation& c) override { c.Confirm(); }
        void HideConfirmation() override {}
    } dialog;

    explicit GameRun(const std::string& folder)
        : prefs(folder.empty() ? std::unique_ptr<gt::IPrefs>(std::make_unique<gt::MemoryPrefs>())
                               : std::make_unique<gt::FilePrefs>(folder, "prefs.json")),
          data(std::make_unique<Data>(*prefs)),
          services({folder, "GB", {}, {0.0, 1.0, 1, {}}, {}, {}}, queue.Poster()) {
        data->LoadGameData();
        ledger = std::make_unique<PurchaseLedger>(*prefs, *data);
        iap = std::make_unique<IAPManager>(services.Store(), *ledger);
        boards = std::make_unique<LeaderboardManager>(
            services.GameServices(), [] { return 4200; }, eBuildType::Release);
        services.Store().SetDialogView(&dialog);
        iap->InitAsync({});
        queue.Drain();
    }
    // The dialog is the last member and so the first destroyed. The store must let go of it before
    // that.
    ~GameRun() { services.Store().SetDialogView(nullptr); }

    void PlayAndBuy() {
        bool reported = false, bought = false;
        boards->ReportScore(boards->BoardName(eLeaderBoard::BlitzMode), [&](bool ok) { reported = ok; });
        iap->Purchase("coin100", [&](bool ok) { bought = ok; });
        queue.Drain();
        EXPECT_TRUE(reported);
        EXPECT_TRUE(bought);
        EXPECT_EQ(iap->GetLocalizedPrice("coin100"), "£0.99");
    }
};

} // namespace

TEST(LocalServicesTest, EachServiceKeepsItsOwnFileInTheDataFolder) {
    svc_test::TempFolder folder;
    {
        GameRun run(folder.path.string());
        run.PlayAndBuy();
    }
    // The comparison is exact: an extra file fails the test just as a missing one does.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"game-services.json", "leaderboards.sqlite",
                                                        "prefs.json", "store-sandbox.json"}));
    GameRun again(folder.path.string());
    EXPECT_TRUE(again.boards->LoginSuccess);
    // The second run buys nothing, so the 100 coins can only come from what the first run saved.
    EXPECT_EQ(again.data->CoinCnt(), 100);
}

TEST(LocalServicesTest, WithoutAFolderNothingIsWritten) {
    svc_test::TempFolder folder;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(folder.path); // a stray relative file would land here
    {
        GameRun run("");
        run.PlayAndBuy();
        EXPECT_EQ(run.data->CoinCnt(), 100);
    }
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(folder.Names().empty());
}
