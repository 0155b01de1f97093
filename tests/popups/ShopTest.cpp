// The coin shop over the sandbox store, driven by clicks as a player would:
// rows and regional prices, a pack the store does not sell, a purchase
// confirmed, cancelled (by button and by the back key), declined by the store,
// a store that started late or not at all, the shop opened over an offer, and
// a purchase whose sheet is closed with everything else.
#include "StoreFixture.hpp"
#include "services/iap/SandboxPrices.hpp"

#include <gtest/gtest.h>

namespace {

constexpr std::string_view kShop = "Popups/ShopPopup";
constexpr std::string_view kSheet = "Store/PurchaseDialog";

std::string Row(std::string_view pack, std::string_view part) {
    return std::string(kShop) + "/Panel/Packs/" + std::string(pack) + "/" + std::string(part);
}

TEST(ShopPopupTest, EveryPackShowsItsCoinsAndTheRegionsPriceAndThePackTheStoreDoesNotSellIsUnavailable) {
    StoreScene s({.region = "DE"});
    s.data.SetCoinCnt(1234);
    s.Shop().Enter();
    s.Step();
    ASSERT_TRUE(s.Visible(kShop));
    EXPECT_EQ(s.TextAt(std::string(kShop) + "/Panel/Balance/Count"), "1,234");

    const PriceRegion& de = FindRegion("DE");
    const struct {
        std::string_view pack, count;
        int tier; // -1: not in the store
    } rows[] = {{"Coin5", "5", -1},    {"Coin100", "100", 0},    {"Coin275", "275", 1},
                {"Coin600", "600", 2}, {"Coin2000", "2,000", 3}, {"Coin3500", "3,500", 4}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.pack);
        EXPECT_EQ(s.TextAt(Row(r.pack, "Count")), r.count);
        const gt::ui::Widget* buy = s.interface.Find(Row(r.pack, "Buy"));
        ASSERT_NE(buy, nullptr);
        if (r.tier < 0) {
            EXPECT_TRUE(s.Visible(Row(r.pack, "Unavailable")));
            EXPECT_NE(gt::ui::inspect::CanClick(s.interface, *buy), gt::ui::inspect::ClickResult::Clicked);
        } else {
            EXPECT_FALSE(s.Visible(Row(r.pack, "Unavailable")));
            EXPECT_EQ(s.TextAt(Row(r.pack, "Buy")),
                      FormatPrice(de.tiers[static_cast<std::size_t>(r.tier)], de));
            EXPECT_EQ(gt::ui::inspect::CanClick(s.interface, *buy), gt::ui::inspect::ClickResult::Clicked);
        }
    }
    // The store's own text, as the region writes money.
    EXPECT_NE(s.TextAt(Row("Coin275", "Buy")).find("2,29"), std::string_view::npos);
    EXPECT_NE(s.TextAt(Row("Coin275", "Buy")).find("€"), std::string_view::npos);
}

TEST(ShopPopupTest, AConfirmedPurchaseAsksWithThePacksPriceAddsItsCoinsOnceAndClosesTheShop) {
    StoreScene s;
    s.data.SetCoinCnt(7);
    s.Shop().Enter();
    s.Step();
    ASSERT_EQ(s.Click(Row("Coin275", "Buy")), gt::ui::inspect::ClickResult::Clicked);

    // The store's question, over the shop, with the pack and its price; the shop waits.
    ASSERT_TRUE(s.Visible(kSheet));
    EXPECT_EQ(s.Top(), s.sheet.get());
    EXPECT_EQ(s.TextAt(std::string(kSheet) + "/Sheet/Product"), "275 Coins");
    EXPECT_EQ(s.TextAt(std::string(kSheet) + "/Sheet/Price"), "$1.99");
    EXPECT_TRUE(s.Shop().IsPurchasing());
    EXPECT_TRUE(s.Visible(std::string(kShop) + "/Panel/Packs/Busy"));
    EXPECT_EQ(s.data.CoinCnt(), 7);

    ASSERT_EQ(s.Click(std::string(kSheet) + "/Sheet/Buy"), gt::ui::inspect::ClickResult::Clicked);
    EXPECT_EQ(s.data.CoinCnt(), 7 + 275); // once: the manager credits, the shop adds nothing more
    EXPECT_FALSE(s.Shop().IsEnter);
    EXPECT_FALSE(s.sheet->IsEnter);
    EXPECT_EQ(s.Open(), 0u);
    EXPECT_TRUE(s.store->PendingPurchases().empty()); // consumed
    EXPECT_EQ(s.ledger->CreditedIds().size(), 1u);
    // Opened again: the balance shows the new coins, nothing is left busy.
    s.Shop().Enter();
    s.Step();
    EXPECT_EQ(s.TextAt(std::string(kShop) + "/Panel/Balance/Count"), "282");
    EXPECT_FALSE(s.Visible(std::string(kShop) + "/Panel/Packs/Busy"));
}

TEST(ShopPopupTest, CancellingByButtonOrBackKeyOrADeclinedPaymentLeavesCoinsAndShopAsTheyWere) {
    for (const std::string_view how : {"cancel", "back", "declined"}) {
        SCOPED_TRACE(how);
        StoreScene s({.declinePayments = how == "declined"});
        s.data.SetCoinCnt(40);
        s.Shop().Enter();
        s.Step();
        ASSERT_EQ(s.Click(Row("Coin600", "Buy")), gt::ui::inspect::ClickResult::Clicked);
        ASSERT_TRUE(s.sheet->IsEnter);
        if (how == "cancel") {
            ASSERT_EQ(s.Click(std::string(kSheet) + "/Sheet/Cancel"), gt::ui::inspect::ClickResult::Clicked);
        } else if (how == "back") {
            s.PressBack(); // reaches the sheet on top, not the shop beneath
            s.queue.Drain();
            s.Step();
        } else {
            ASSERT_EQ(s.Click(std::string(kSheet) + "/Sheet/Buy"), gt::ui::inspect::ClickResult::Clicked);
        }
        EXPECT_EQ(s.data.CoinCnt(), 40);
        EXPECT_FALSE(s.sheet->IsEnter);
        EXPECT_TRUE(s.Shop().IsEnter);
        EXPECT_EQ(s.Top(), &s.Shop());
        EXPECT_FALSE(s.Shop().IsPurchasing());
        EXPECT_FALSE(s.Visible(std::string(kShop) + "/Panel/Packs/Busy"));
        EXPECT_EQ(s.TextAt(std::string(kShop) + "/Panel/Status"),
                  "No purchase was made and nothing was charged.");
        EXPECT_TRUE(s.store->PendingPurchases().empty());
        // The shop can buy again at once.
        EXPECT_EQ(gt::ui::inspect::CanClick(s.interface, *s.interface.Find(Row("Coin600", "Buy"))),
                  gt::ui::inspect::ClickResult::Clicked);
    }
}

TEST(ShopPopupTest, AStoreThatStartsLateShowsItsPricesAtTheNextOpeningAndOneThatFailedShowsNothingToBuy) {
    {
        StoreScene s({.startStore = false});
        s.Shop().Enter(); // before the purchase service has answered
        s.Step();
        EXPECT_TRUE(s.Visible(Row("Coin100", "Unavailable")));
        s.Shop().Exit();
        s.StartStore();
        s.Shop().Enter();
        s.Step();
        EXPECT_EQ(s.TextAt(Row("Coin100", "Buy")), "$0.99");
        EXPECT_EQ(s.Click(Row("Coin100", "Buy")), gt::ui::inspect::ClickResult::Clicked);
        EXPECT_TRUE(s.sheet->IsEnter);
    }
    {
        StoreScene s({.failInitialization = true});
        s.Shop().Enter();
        s.Step();
        for (eProductID id : kAllShopProducts) {
            SCOPED_TRACE(ProductName(id));
            EXPECT_TRUE(s.Visible(Row(ProductName(id), "Unavailable")));
            EXPECT_FALSE(s.Visible(Row(ProductName(id), "Buy")));
        }
        // Even the buy action itself, run without its button, never leaves the shop waiting.
        s.Shop().GetProductBuyBtn(eProductID::Coin100)();
        s.queue.Drain();
        EXPECT_FALSE(s.Shop().IsPurchasing());
        EXPECT_TRUE(s.Shop().IsEnter);
    }
}

TEST(ShopPopupTest, ThePackWithoutAStoreProductNeverLeavesTheShopWaiting) {
    StoreScene s;
    s.Shop().Enter();
    s.Step();
    s.Shop().GetProductBuyBtn(eProductID::Coin5)(); // what its button would run
    s.queue.Drain();
    EXPECT_FALSE(s.Shop().IsPurchasing());
    EXPECT_FALSE(s.sheet->IsEnter);
    EXPECT_TRUE(s.Shop().IsEnter);
    EXPECT_EQ(s.data.CoinCnt(), 0);
}

TEST(ShopPopupTest, BoughtFromAnOfferTheShopClosesOntoTheOfferStillOpen) {
    StoreScene s;
    s.popups->RewardPopup().Enter(eRewardType::Life, 1, [](bool, bool) {});
    s.ui.OpenShop();
    s.Step();
    ASSERT_EQ(s.Top(), &s.Shop());
    ASSERT_EQ(s.Click(Row("Coin100", "Buy")), gt::ui::inspect::ClickResult::Clicked);
    ASSERT_EQ(s.Click(std::string(kSheet) + "/Sheet/Buy"), gt::ui::inspect::ClickResult::Clicked);
    EXPECT_EQ(s.data.CoinCnt(), 100);
    EXPECT_EQ(s.Open(), 1u);
    EXPECT_EQ(s.Top(), &s.popups->RewardPopup());
    EXPECT_TRUE(s.Visible("Popups/RewardPopup"));
}

TEST(ShopPopupTest, ClosingEverythingWhileTheStoreAsksCancelsThePurchase) {
    StoreScene s;
    s.Shop().Enter();
    s.Step();
    ASSERT_EQ(s.Click(Row("Coin2000", "Buy")), gt::ui::inspect::ClickResult::Clicked);
    ASSERT_NE(s.store->OpenConfirmation(), nullptr);
    s.popups->CloseAll();
    s.queue.Drain();
    EXPECT_EQ(s.store->OpenConfirmation(), nullptr);
    EXPECT_EQ(s.Open(), 0u);
    EXPECT_FALSE(s.Shop().IsPurchasing());
    EXPECT_EQ(s.data.CoinCnt(), 0);
    // A new purchase can start.
    s.Shop().Enter();
    s.Step();
    EXPECT_EQ(s.Click(Row("Coin2000", "Buy")), gt::ui::inspect::ClickResult::Clicked);
    EXPECT_NE(s.store->OpenConfirmation(), nullptr);
}

} // namespace
