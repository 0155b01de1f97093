// The coin shop: one row per coin pack with its coins, its price as the store
// shows it to this player and a buy button, over the player's coin balance.
// Buying runs through the purchase manager (the store asks the player to confirm
// with the pack's price); while it runs the shop waits under a spinner, and every
// purchase ends: bought (the coins are in the record and the shop closes),
// cancelled or failed (the shop stays open and says so). Prices are read again at
// every opening, so a store that started late shows its prices the next time; a
// pack the store does not sell (or a store that did not start) shows "Not
// available" where its buy button would be.
//
// Lifetime: the widgets live in the popups' layer; the purchase manager and the
// player record (PopupServices) must outlive the popup.
#pragma once
#include "popups/APopup.hpp"
#include "popups/PopupLook.hpp"
#include "popups/PopupServices.hpp"
#include "popups/ShopProducts.hpp"
#include "services/MainThread.hpp"

#include <functional>
#include <string_view>
#include <vector>

// One pack's row.
class ProductRoot {
public:
    ProductRoot(gt::ui::Widget& list, eProductID id, int index);

    // Sets both texts and makes the buy button run `_event`.
    void Init(std::string_view price, std::string_view count, std::function<void()> _event);
    void SetPriceText(std::string_view price);
    void SetCountText(std::string_view count);
    // A pack the store has no price for cannot be bought.
    void SetAvailable(bool available);

    eProductID _id;
    gt::ui::Widget* _root = nullptr;
    gt::ui::Text* _priceTxt = nullptr;
    gt::ui::Text* _countTxt = nullptr;
    gt::ui::Button* _buyBtn = nullptr;
    gt::ui::Text* _unavailableTxt = nullptr;
};

class ShopPopup : public APopup {
public:
    ShopPopup(gt::ui::Widget& layer, PopupServices services);
    ~ShopPopup() override;

    // Wires the close button and the rows (once).
    void Init();
    // Opens the shop with the store's current prices.
    void Enter();
    // Shows the store's current prices (the purchase service has just started).
    void RefreshPrices();
    // The back key closes the shop, except while a purchase is being decided
    // (the store's question is on top then and takes the key itself).
    void OnBackKey() override;

    // The buy action of pack `id` (what its button runs).
    std::function<void()> GetProductBuyBtn(eProductID id);

    bool IsPurchasing() const { return _purchasing; }
    const std::vector<ProductRoot>& Rows() const { return _productList; }
    gt::ui::Text& StatusText() const { return *_statusTxt; }
    gt::ui::Text& BalanceText() const { return *_balanceTxt; }

private:
    void Buy(eProductID id);
    void OnPurchaseEnd(bool success);
    void SetPurchasing(bool on);
    void ShowBalance(std::int32_t coins);

    PopupServices _services;
    popup::Frame _frame;
    std::vector<ProductRoot> _productList; // one per pack, in kAllShopProducts order
    gt::ui::Text* _balanceTxt = nullptr;
    gt::ui::Text* _statusTxt = nullptr;
    gt::ui::Widget* _busy = nullptr; // the spinner's cover over the rows while a purchase runs
    gt::ui::Picture* _spinner = nullptr;
    bool _purchasing = false;
    LifeToken _life;
};
