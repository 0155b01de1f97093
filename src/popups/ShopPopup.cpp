// The shop's layout, its prices, and a purchase from the press of a buy button
// to its end.
#include "popups/ShopPopup.hpp"

#include "platform/ui/Root.hpp"
#include "player/Data.hpp"
#include "popups/PopupText.hpp"
#include "services/iap/IAPManager.hpp"

using namespace gt::ui;
namespace pal = gt::ui::theme::palette;

namespace {

constexpr float kPanelHeight = 1080;
constexpr float kRowHeight = 118;
constexpr float kRowGap = 12;
constexpr float kListTop = 214; // from the panel's top edge
constexpr const char* kCoinHandler = "ShopPopup.SetCoinCountText";

// Bigger packs, richer piles: the art of each row.
std::string_view PackArt(eProductID id) {
    switch (id) {
    case eProductID::Coin5:
        return "coin_pack_1";
    case eProductID::Coin100:
        return "coin_pack_2";
    case eProductID::Coin275:
        return "coin_pack_3";
    case eProductID::Coin600:
        return "coin_pack_4";
    case eProductID::Coin2000:
        return "coin_pack_5";
    case eProductID::Coin3500:
        return "coin_pack_6";
    }
    return "icon_coin";
}

} // namespace

// ---- one row ----

ProductRoot::ProductRoot(Widget& list, eProductID id, int index) : _id(id) {
    _root = list.Add<Picture>(std::string(ProductName(id)), theme::art::Row);
    _root->Place(Align::Top, {572, kRowHeight}, {0, static_cast<float>(index) * (kRowHeight + kRowGap)});
    popup::AddIcon(*_root, "Pack", Align::Left, {100, 100}, {16, 0}, PackArt(id));
    _countTxt = popup::AddText(*_root, "Count", theme::TextStyle::Heading, Align::Left, {200, 62}, {128, 14});
    _countTxt->SetAlign(gt::TextAlign::Left);
    auto* unit = popup::AddText(*_root, "Unit", theme::TextStyle::Caption, Align::Left, {200, 34}, {132, -32},
                                "COINS");
    unit->SetAlign(gt::TextAlign::Left);
    _buyBtn = popup::AddButton(*_root, "Buy", ButtonStyle::Primary, {}, Align::Right, {214, 92}, {14, -2});
    _priceTxt = &_buyBtn->Label();
    // In place of the button when the store does not sell the pack.
    _unavailableTxt = popup::AddText(*_root, "Unavailable", theme::TextStyle::Caption, Align::Right,
                                     {214, 40}, {14, 0}, "Not available");
    _unavailableTxt->SetColor(theme::palette::Steel);
    _unavailableTxt->SetActive(false);
}

void ProductRoot::Init(std::string_view price, std::string_view count, std::function<void()> _event) {
    SetPriceText(price);
    SetCountText(count);
    _buyBtn->AddListener([event = std::move(_event)] {
        if (event) event();
    });
}

void ProductRoot::SetPriceText(std::string_view price) {
    _buyBtn->SetLabel(price);
}

void ProductRoot::SetCountText(std::string_view count) {
    _countTxt->SetText(count);
}

void ProductRoot::SetAvailable(bool available) {
    _buyBtn->SetInteractable(available);
    _buyBtn->SetActive(available);
    _unavailableTxt->SetActive(!available);
}

// ---- the popup ----

ShopPopup::ShopPopup(Widget& layer, PopupServices services)
    : APopup(nullptr), _services(std::move(services)) {
    _frame = popup::BuildFrame(layer, "ShopPopup", {theme::size::PopupWidth, kPanelHeight}, "SHOP",
                               popup::CloseButton::Yes);
    SetDisplay(_frame.display, _frame.panel);
    Widget& panel = *_frame.panel;

    // The balance: the player's coins, kept current while the shop is open.
    auto* balance = panel.Add<Picture>("Balance", theme::art::PanelDark);
    balance->Place(Align::Top, {300, 84}, {0, 108});
    popup::AddIcon(*balance, "Coin", Align::Left, {88, 88}, {-20, 0}, "icon_coin");
    _balanceTxt =
        popup::AddText(*balance, "Count", theme::TextStyle::Heading, Align::Right, {190, 66}, {24, 0});
    _balanceTxt->SetAlign(gt::TextAlign::Right);

    auto* list = panel.Add<Widget>("Packs");
    list->Place(Align::Top, {572, 6 * kRowHeight + 5 * kRowGap}, {0, kListTop});
    _productList.reserve(kAllShopProducts.size());
    for (std::size_t i = 0; i < kAllShopProducts.size(); ++i)
        _productList.emplace_back(*list, kAllShopProducts[i], static_cast<int>(i));

    _statusTxt =
        popup::AddText(panel, "Status", theme::TextStyle::Caption, Align::Bottom, {560, 40}, {0, 58});
    _statusTxt->SetWrap(true);

    // While a purchase runs: the rows are covered and a spinner turns.
    _busy = list->Add<Picture>("Busy", theme::art::PanelInset);
    _busy->Stretch(-6, -6, -6, -6);
    _busy->raycastTarget = true;
    // Near the top, so the store's sheet rising from the bottom leaves them in sight.
    _spinner = popup::AddIcon(*_busy, "Spinner", Align::Top, {120, 120}, {0, 70}, "spinner");
    popup::AddText(*_busy, "Waiting", theme::TextStyle::Body, Align::Top, {480, 50}, {0, 214},
                   "Waiting for the store...");
    _busy->SetActive(false);

    if (_services.data)
        _services.data->AddEvent(
            kCoinHandler, [this](std::int32_t coins) { ShowBalance(coins); }, this);
}

ShopPopup::~ShopPopup() {
    if (_services.data) _services.data->RemoveEvent(kCoinHandler, this);
}

void ShopPopup::Init() {
    _frame.close->AddListener([this] { Exit(); });
    for (ProductRoot& row : _productList) {
        char count[32];
        row.Init({}, popup::FormatThousands(count, GetProductCoinCount(row._id)), GetProductBuyBtn(row._id));
    }
    RefreshPrices();
}

void ShopPopup::Enter() {
    RefreshPrices();
    if (!_purchasing) _statusTxt->SetText({});
    ShowBalance(_services.data ? _services.data->CoinCnt() : 0);
    APopup::Enter();
}

void ShopPopup::OnBackKey() {
    if (_purchasing) return; // the store's question answers the key while a purchase is decided
    Exit();
}

void ShopPopup::RefreshPrices() {
    for (ProductRoot& row : _productList) {
        const std::string price =
            _services.iap ? _services.iap->GetLocalizedPrice(ProductName(row._id)) : std::string();
        row.SetAvailable(!price.empty());
        if (!price.empty()) row.SetPriceText(price);
    }
}

std::function<void()> ShopPopup::GetProductBuyBtn(eProductID id) {
    return [this, id] { Buy(id); };
}

void ShopPopup::Buy(eProductID id) {
    if (_purchasing || !_services.iap) return;
    SetPurchasing(true);
    _statusTxt->SetText({});
    // The manager answers every purchase exactly once: at once when it cannot
    // start, else when the store has decided. The shop may be gone by then.
    _services.iap->Purchase(ProductName(id), [this, alive = _life.Watcher()](bool success) {
        if (alive) OnPurchaseEnd(success);
    });
}

void ShopPopup::OnPurchaseEnd(bool success) {
    SetPurchasing(false);
    if (success) {
        // The manager has put the pack's coins in the record already, in the same
        // write as the purchase's id; the balance follows through the coin event.
        Exit();
        return;
    }
    _statusTxt->SetText("No purchase was made and nothing was charged.");
}

void ShopPopup::SetPurchasing(bool on) {
    _purchasing = on;
    _busy->SetActive(on);
    _frame.close->SetInteractable(!on);
    Animations& anim = _spinner->GetRoot().Anim();
    anim.Kill(*_spinner);
    _spinner->SetRotation(0);
    if (on) {
        // Eight steps a turn, as a store's spinner ticks.
        struct Tick {
            static void Next(Picture* p, int step) {
                p->GetRoot().Anim().After(*p, 0.09f, [p, step] {
                    p->SetRotation(static_cast<float>(-45 * ((step + 1) % 8)));
                    Next(p, (step + 1) % 8);
                });
            }
        };
        Tick::Next(_spinner, 0);
    }
}

void ShopPopup::ShowBalance(std::int32_t coins) {
    popup::SetThousands(*_balanceTxt, coins);
}
