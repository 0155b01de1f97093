// The sandbox store: a real purchase service of this machine, with no money
// involved. It sells the catalogue's products at regional prices, asks the
// player to confirm each purchase with the pack's price (a dialog the UI layer
// draws through IPurchaseDialogView), and keeps every paid purchase in its own
// file until the game consumes it, so a purchase survives a crash and is
// delivered again at the next start.
//
// Lifetime: main thread only. Listener calls are posted through the main-thread
// dispatcher and dropped once the store is gone. The dialog view must outlive
// the store or be unset first.
#pragma once
#include "player/GameData.hpp"
#include "services/MainThread.hpp"
#include "services/iap/PurchaseStore.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SandboxStore;

// The question the sandbox asks before a purchase: the pack and its price,
// answered once with Confirm or Cancel (the dialog's buttons; the back key cancels).
class PurchaseConfirmation {
public:
    bool IsOpen() const { return _open; }
    const std::string& ProductId() const { return _product.id; }
    const std::string& Title() const { return _product.title; }
    const std::string& Price() const { return _product.localizedPriceString; }

    // Both do nothing once the question has been answered.
    void Confirm();
    void Cancel();

private:
    friend class SandboxStore;
    explicit PurchaseConfirmation(SandboxStore& store) : _store(store) {}
    SandboxStore& _store;
    StoreProduct _product;
    bool _open = false;
};

class IPurchaseDialogView {
public:
    virtual ~IPurchaseDialogView() = default;
    // Shows the question; the view answers through the confirmation's buttons.
    virtual void ShowConfirmation(PurchaseConfirmation& confirmation) = 0;
    // The question was answered (or the store is going away): hide it.
    virtual void HideConfirmation() = 0;
};

class SandboxStore : public IPurchaseStore {
public:
    struct CatalogueEntry {
        std::string id;
        std::string title;
        int priceTier = 0; // 0..4, cheapest first
        bool available = true;
    };
    struct Settings {
        std::string filePath;            // the pending purchases ("store-sandbox.json")
        std::string region = "US";       // whose prices and money format to show
        bool declinePayments = false;    // every payment is declined, as a failing card is
        bool failInitialization = false; // the service does not start, as on a phone without the store
        std::vector<CatalogueEntry> catalogue = DefaultCatalogue();
    };
    // The five coin packs.
    static std::vector<CatalogueEntry> DefaultCatalogue();

    // `entropy` makes transaction ids unique across installs (std::random_device
    // when empty); `clock` stamps purchases (the system clock when empty).
    SandboxStore(Settings settings, MainThreadPost post, std::function<std::uint64_t()> entropy = {},
                 std::function<UtcTime()> clock = {});
    ~SandboxStore() override;
    SandboxStore(const SandboxStore&) = delete;
    SandboxStore& operator=(const SandboxStore&) = delete;

    void SetDialogView(IPurchaseDialogView* view) { _view = view; }
    void SetDeclinePayments(bool decline) { _settings.declinePayments = decline; }

    void Initialize(std::string_view environment, std::vector<ProductDefinition> products,
                    IStoreListener& listener) override;
    const StoreProduct* FindProduct(std::string_view id) const override;
    void InitiatePurchase(std::string_view productId) override;
    bool ConfirmPendingPurchase(std::string_view transactionId) override;

    // The question being asked, or null.
    PurchaseConfirmation* OpenConfirmation() { return _confirmation.IsOpen() ? &_confirmation : nullptr; }
    const std::vector<StorePurchase>& PendingPurchases() const { return _pending; }

private:
    friend class PurchaseConfirmation;
    void Answer(bool confirmed);
    void LoadFile();
    bool SaveFile();
    void Post(std::function<void(IStoreListener&)> call);

    Settings _settings;
    MainThreadPost _post;
    std::function<std::uint64_t()> _entropy;
    std::function<UtcTime()> _clock;
    IStoreListener* _listener = nullptr;
    IPurchaseDialogView* _view = nullptr;
    bool _initialized = false;
    std::vector<StoreProduct> _products;
    std::vector<StorePurchase> _pending;
    std::int64_t _nextOrder = 1;
    PurchaseConfirmation _confirmation{*this};
    LifeToken _life;
};
