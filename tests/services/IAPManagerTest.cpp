// Coin purchases through the sandbox store: start-up and prices, the
// confirmation question, every way a purchase ends, and a paid pack credited
// exactly once through crashes at the two dangerous moments (after the store
// recorded the payment, and after the coins were saved but before the consume).
#include "services/iap/IAPManager.hpp"

#include "ServiceTestSupport.hpp"
#include "platform/Prefs.hpp"
#include "player/Data.hpp"
#include "services/iap/SandboxPrices.hpp"
#include "services/iap/SandboxStore.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <sstream>

namespace {

using svc_test::LogCapture;
using svc_test::MainQueue;
using svc_test::TempFolder;

// The confirmation dialog as the UI layer will drive it: remembers what it was asked.
struct DialogProbe : IPurchaseDialogView {
    int shown = 0, hidden = 0;
    std::string title, price;
    void ShowConfirmation(PurchaseConfirmation& c) override {
        ++shown;
        title = c.Title();
        price = c.Price();
    }
    void HideConfirmation() override { ++hidden; }
};

// One run of the game's purchase side over a prefs store and a store file.
struct Session {
    MainQueue& queue;
    gt::IPrefs& prefs;
    Data data;
    DialogProbe dialog; // outlives the store, which hides it when going away
    SandboxStore store;
    PurchaseLedger ledger;
    IAPManager iap;
    bool initDone = false;

    Session(MainQueue& q, gt::IPrefs& p, SandboxStore::Settings s)
        : queue(q), prefs(p), data(p), store(std::move(s), q.Poster(), [] { return 0xabcdefu; }),
          ledger(p, data), iap(store, ledger) {
        data.LoadGameData();
        store.SetDialogView(&dialog);
        iap.InitAsync([this] { initDone = true; });
        queue.Drain();
    }
    // Starts a purchase and answers its question; the result once everything posted has run.
    std::optional<bool> Buy(std::string_view product, bool confirm = true) {
        std::optional<bool> result;
        int calls = 0;
        iap.Purchase(product, [&](bool ok) {
            result = ok;
            ++calls;
        });
        if (PurchaseConfirmation* c = store.OpenConfirmation()) confirm ? c->Confirm() : c->Cancel();
        queue.Drain();
        EXPECT_LE(calls, 1);
        return result;
    }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct IAPManagerTest : ::testing::Test {
    TempFolder folder;
    MainQueue queue;
    LogCapture log;
    gt::MemoryPrefs prefs;

    SandboxStore::Settings Store(std::string region = "US") const {
        SandboxStore::Settings s;
        s.filePath = folder.File("store-sandbox.json");
        s.region = std::move(region);
        return s;
    }
};

} // namespace

TEST(IapProductsTest, PacksHaveTheirNamesAndCoinsAndAreFoundInAnyLetterCase) {
    const std::pair<eIAP_ProductID, std::int32_t> packs[] = {{eIAP_ProductID::coin100, 100},
                                                             {eIAP_ProductID::coin275, 275},
                                                             {eIAP_ProductID::coin600, 600},
                                                             {eIAP_ProductID::coin2000, 2000},
                                                             {eIAP_ProductID::coin3500, 3500}};
    for (auto [id, coins] : packs) {
        EXPECT_EQ(CoinsOf(id), coins);
        EXPECT_EQ(ProductIdText(id), "coin" + std::to_string(coins));
        EXPECT_EQ(ProductFromId("Coin" + std::to_string(coins)), id);
        EXPECT_EQ(ProductFromId("COIN" + std::to_string(coins)), id);
    }
    EXPECT_FALSE(ProductFromId("Coin5")); // the shop's smallest pack has no store product
    EXPECT_FALSE(ProductFromId("coin100 "));
}

TEST(SandboxPricesTest, PricesAreWrittenTheWayTheRegionWritesMoney) {
    struct Case {
        const char* region;
        std::int64_t minor;
        const char* text;
    };
    for (const Case& c :
         {Case{"US", 99, "$0.99"}, Case{"US", 123450, "$1,234.50"}, Case{"GB", 1499, "£14.99"},
          Case{"DE", 109, "1,09 €"}, Case{"DE", 123456, "1.234,56 €"}, Case{"FR", 123456, "1 234,56 €"},
          Case{"JP", 1600, "¥1,600"}, Case{"KR", 19000, "₩19,000"}, Case{"ZZ", 5, "$0.05"}})
        EXPECT_EQ(FormatPrice(c.minor, FindRegion(c.region)), c.text) << c.region;
    for (auto [locale, region] : {std::pair{"de_DE.UTF-8", "DE"}, std::pair{"en_GB", "GB"},
                                  std::pair{"fr_fr@euro", "FR"}, std::pair{"C", "US"}, std::pair{"", "US"}})
        EXPECT_EQ(RegionOfLocale(locale), region) << locale;
}

TEST_F(IAPManagerTest, PricesAreEmptyUntilTheStoreHasStartedAndThenFollowTheRegion) {
    Data data(prefs);
    data.LoadGameData();
    SandboxStore store(Store("DE"), queue.Poster());
    PurchaseLedger ledger(prefs, data);
    IAPManager iap(store, ledger);
    int done = 0, titleDone = 0;
    iap.InitAsync([&] { ++done; });
    iap.InitAsync([&] { ++titleDone; }); // a second caller before the answer (the title): both hear it
    EXPECT_FALSE(iap.InitSuccess());
    EXPECT_EQ(iap.GetLocalizedPrice("coin100"), "");
    EXPECT_EQ(done, 0); // completes when the store answers, so the shop reads real prices
    queue.Drain();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(titleDone, 1);
    int late = 0;
    iap.InitAsync([&] { ++late; }); // after the answer: at once, and the store is not started again
    EXPECT_EQ(late, 1);
    EXPECT_EQ(queue.Drain(), 0);
    EXPECT_TRUE(iap.InitSuccess());
    EXPECT_EQ(iap.GetLocalizedPrice("coin100"), "1,09 €");
    EXPECT_EQ(iap.GetLocalizedPrice("Coin3500"), "16,99 €");
    EXPECT_EQ(iap.GetLocalizedPrice("COIN275"), iap.GetLocalizedPrice("coin275"));
    EXPECT_EQ(iap.GetLocalizedPrice("Coin5"), "");
}

TEST_F(IAPManagerTest, AConfirmedPurchaseCreditsItsCoinsOnceAndIsConsumed) {
    Session s(queue, prefs, Store());
    ASSERT_TRUE(s.initDone);
    int coinEvents = 0;
    s.data.AddEvent("SetCoinCountText", [&](std::int32_t) { ++coinEvents; });
    EXPECT_EQ(s.Buy("Coin275"), true);
    EXPECT_EQ(s.dialog.shown, 1);
    EXPECT_EQ(s.dialog.hidden, 1);
    EXPECT_EQ(s.dialog.title, "275 Coins");
    EXPECT_EQ(s.dialog.price, "$1.99");
    EXPECT_EQ(s.data.CoinCnt(), 275);
    EXPECT_EQ(coinEvents, 1);
    EXPECT_TRUE(s.store.PendingPurchases().empty());
    ASSERT_EQ(s.ledger.CreditedIds().size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(ReadFile(folder.File("store-sandbox.json")))["pending"].size(), 0u);
    // The record keeps its seven members; the ledger has its own key.
    EXPECT_EQ(nlohmann::json::parse(*prefs.GetString("GameData")).size(), 7u);
    EXPECT_EQ(s.Buy("coin100"), true);
    EXPECT_EQ(s.data.CoinCnt(), 375);
    EXPECT_EQ(s.ledger.CreditedIds().size(), 2u);
}

TEST_F(IAPManagerTest, CancelledDeclinedAndImpossiblePurchasesReportFalseOnceAndChangeNothing) {
    Session s(queue, prefs, Store());
    EXPECT_EQ(s.Buy("coin600", /*confirm=*/false), false);
    s.store.SetDeclinePayments(true);
    EXPECT_EQ(s.Buy("coin600"), false);
    s.store.SetDeclinePayments(false);
    log.Take();
    // These never reach the store: the caller hears false at once instead of waiting for ever.
    for (const char* product : {"Coin5", "coin9999", ""})
        EXPECT_EQ(s.Buy(product), false) << product;
    EXPECT_EQ(log.Take().size(), 3u);
    EXPECT_EQ(s.data.CoinCnt(), 0);
    EXPECT_TRUE(s.store.PendingPurchases().empty());
    EXPECT_TRUE(s.ledger.CreditedIds().empty());
    EXPECT_EQ(s.dialog.shown, 2);
}

TEST_F(IAPManagerTest, AnUnavailableProductOrAStoreThatDidNotStartRefusesAtOnce) {
    auto settings = Store();
    settings.catalogue[2].available = false; // coin600
    {
        Session s(queue, prefs, settings);
        EXPECT_NE(s.iap.GetLocalizedPrice("coin600"), "");
        EXPECT_EQ(s.Buy("coin600"), false);
        EXPECT_EQ(s.dialog.shown, 0);
    }
    settings.failInitialization = true;
    log.Take();
    Session broken(queue, prefs, settings);
    EXPECT_TRUE(broken.initDone); // the title scene goes on
    EXPECT_FALSE(broken.iap.InitSuccess());
    const auto lines = log.Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "IAPManager : OnInitializeFailed");
    EXPECT_EQ(broken.iap.GetLocalizedPrice("coin100"), "");
    EXPECT_EQ(broken.Buy("coin100"), false);
}

TEST_F(IAPManagerTest, ASecondPurchaseWhileTheFirstIsOpenIsRefusedAndTheFirstKeepsItsCallback) {
    Session s(queue, prefs, Store());
    std::vector<std::string> results;
    s.iap.Purchase("coin100", [&](bool ok) { results.push_back(ok ? "first:true" : "first:false"); });
    s.iap.Purchase("coin275", [&](bool ok) { results.push_back(ok ? "second:true" : "second:false"); });
    EXPECT_EQ(results, std::vector<std::string>{"second:false"});
    ASSERT_NE(s.store.OpenConfirmation(), nullptr);
    EXPECT_EQ(s.store.OpenConfirmation()->ProductId(), "coin100");
    s.store.OpenConfirmation()->Confirm();
    EXPECT_EQ(s.store.OpenConfirmation(), nullptr); // answered: nothing open any more
    queue.Drain();
    EXPECT_EQ(results, (std::vector<std::string>{"second:false", "first:true"}));
    EXPECT_EQ(s.data.CoinCnt(), 100);
}

TEST_F(IAPManagerTest, WithoutAConfirmationDialogNothingIsCharged) {
    Session s(queue, prefs, Store());
    s.store.SetDialogView(nullptr);
    EXPECT_EQ(s.Buy("coin100"), false);
    EXPECT_EQ(s.data.CoinCnt(), 0);
    EXPECT_TRUE(s.store.PendingPurchases().empty());
}

TEST_F(IAPManagerTest, ACreditThatCannotBeSavedIsKeptPendingAndNeverGrantedTwice) {
    Session s(queue, prefs, Store());
    prefs.failWrites = true;
    EXPECT_EQ(s.Buy("coin600"), true); // the coins are shown to the player at once
    EXPECT_EQ(s.data.CoinCnt(), 600);
    EXPECT_EQ(s.store.PendingPurchases().size(), 1u); // not consumed: the store still has it
    prefs.failWrites = false;
    s.data.SetLifeCnt(4); // any later save writes the coins and the ledger together

    // Next start: the store delivers the purchase again; it is consumed, not credited again.
    Session next(queue, prefs, Store());
    EXPECT_EQ(next.data.CoinCnt(), 600);
    EXPECT_TRUE(next.store.PendingPurchases().empty());
}

TEST_F(IAPManagerTest, AnUnreadableLedgerIsKeptAsideWithOneWarning) {
    prefs.SetString(PurchaseLedger::StoreKey, "{not json");
    Data data(prefs);
    data.LoadGameData();
    PurchaseLedger ledger(prefs, data);
    EXPECT_TRUE(ledger.CreditedIds().empty());
    EXPECT_TRUE(ledger.CreditedIds().empty());
    EXPECT_EQ(log.Take().size(), 1u);
    EXPECT_EQ(prefs.GetString(PurchaseLedger::StoreKey), "[]");
}

// ---- crashes, with the real files ----

namespace {

struct CrashTest : IAPManagerTest {
    std::string prefsFolder = folder.path.string();
    std::int32_t CoinsAfterRestart() {
        gt::FilePrefs p(prefsFolder, "prefs.json");
        Session s(queue, p, Store());
        EXPECT_TRUE(s.store.PendingPurchases().empty());
        EXPECT_EQ(s.ledger.CreditedIds().size(), 1u);
        return s.data.CoinCnt();
    }
};

} // namespace

TEST_F(CrashTest, AKillRightAfterTheCoinsAreSavedGrantsThePackOnce) {
    EXPECT_EXIT(
        {
            gt::FilePrefs p(prefsFolder, "prefs.json");
            Session s(queue, p, Store());
            s.iap.afterCreditSaved = [] { std::_Exit(86); };
            s.Buy("coin2000");
            std::_Exit(1); // not reached when the fault point fires
        },
        ::testing::ExitedWithCode(86), "");
    // The store still holds the purchase; the record holds its coins and its id.
    EXPECT_EQ(nlohmann::json::parse(ReadFile(folder.File("store-sandbox.json")))["pending"].size(), 1u);
    EXPECT_EQ(CoinsAfterRestart(), 2000);
    EXPECT_EQ(CoinsAfterRestart(), 2000);
}

TEST_F(CrashTest, AKillAfterThePaymentButBeforeTheCreditGrantsThePackAtTheNextStart) {
    EXPECT_EXIT(
        {
            gt::FilePrefs p(prefsFolder, "prefs.json");
            Session s(queue, p, Store());
            s.iap.Purchase("coin3500", {});
            s.store.OpenConfirmation()->Confirm(); // paid and recorded; the delivery is still queued
            std::_Exit(87);
        },
        ::testing::ExitedWithCode(87), "");
    EXPECT_EQ(CoinsAfterRestart(), 3500);
    EXPECT_EQ(CoinsAfterRestart(), 3500);
}
