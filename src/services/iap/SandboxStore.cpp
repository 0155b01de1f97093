// The sandbox store: start-up with the pending purchases from its file, the
// confirmation question, payment, and consumption.
#include "services/iap/SandboxStore.hpp"

#include "platform/Log.hpp"
#include "platform/Prefs.hpp"
#include "services/iap/SandboxPrices.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

// Sells catalogue products without money and keeps each paid purchase in a JSON file until it is
// consumed. Initialize comes first: it loads that file, builds the product list and posts the
// pending purchases. InitiatePurchase then opens the one shared confirmation, whose Confirm or
// Cancel leads to Answer, and Answer records a purchase before posting it. ConfirmPendingPurchase
// takes it out again. _pending and the file change together: when SaveFile fails, the change to
// _pending is undone. Results reach the listener through Post.
constexpr int kFileVersion = 1;

} // namespace

// Answer clears _open before anything else, so a second press, or a Cancel after a Confirm, finds
// it false and cannot record a second purchase.
void PurchaseConfirmation::Confirm() {
    if (_open) _store.Answer(true);
}

void PurchaseConfirmation::Cancel() {
    if (_open) _store.Answer(false);
}

// The third field is the index into a region's five prices, so coin600 with tier 2 shows tiers[2].
std::vector<SandboxStore::CatalogueEntry> SandboxStore::DefaultCatalogue() {
    return {{"coin100", "100 Coins", 0, true},
            {"coin275", "275 Coins", 1, true},
            {"coin600", "600 Coins", 2, true},
            {"coin2000", "2,000 Coins", 3, true},
            {"coin3500", "3,500 Coins", 4, true}};
}

SandboxStore::SandboxStore(Settings settings, MainThreadPost post, std::function<std::uint64_t()> entropy,
                           std::function<UtcTime()> clock)
    : _settings(std::move(settings)), _post(std::move(post)), _entropy(std::move(entropy)),
      _clock(std::move(clock)) {
    if (!_entropy)
        _entropy = [] {
            std::random_device device;
            // The cast comes before the shift because random_device yields 32-bit values, and
            // shifting one of those by 32 bits is undefined.
            return (static_cast<std::uint64_t>(device()) << 32) ^ device();
        };
    if (!_clock) _clock = UtcNow;
}

SandboxStore::~SandboxStore() {
    // A question still open at this point gets no answer: nothing is recorded and no failure is
    // posted.
    if (_confirmation.IsOpen() && _view) _view->HideConfirmation();
}

void SandboxStore::Post(std::function<void(IStoreListener&)> call) {
    // alive is tested before _listener because the queued call may run after the store is
    // destroyed, when reading a member through this would be invalid.
    _post([this, alive = _life.Watcher(), call = std::move(call)] {
        if (alive && _listener) call(*_listener);
    });
}

void SandboxStore::Initialize(std::string_view environment, std::vector<ProductDefinition> products,
                              IStoreListener& listener) {
    _listener = &listener;
    // This path returns before the file is read, so the pending purchases in it stay untouched for
    // a later start.
    if (_settings.failInitialization) {
        Post([](IStoreListener& l) { l.OnInitializeFailed("the store is not available on this device"); });
        return;
    }
    gt::Log("SandboxStore: starting for \"{}\" with {} products", environment, products.size());
    LoadFile();
    const PriceRegion& region = FindRegion(_settings.region);
    _products.clear();
    for (const ProductDefinition& def : products) {
        const auto entry = std::find_if(_settings.catalogue.begin(), _settings.catalogue.end(),
                                        [&](const CatalogueEntry& e) { return e.id == def.id; });
        if (entry == _settings.catalogue.end()) continue; // the store does not sell it
        // An out-of-range tier is held to the array bounds, so 7 is priced as 4 and -1 as 0.
        const auto tier = static_cast<std::size_t>(std::clamp(entry->priceTier, 0, 4));
        _products.push_back(
            StoreProduct{entry->id, entry->title, FormatPrice(region.tiers[tier], region), entry->available});
    }
    _initialized = true;
    // Queued ahead of the pending purchases, so that the listener hears of the start before it is
    // handed any of them.
    Post([](IStoreListener& l) { l.OnInitialized(); });
    // Purchases paid for but not consumed come back now, oldest first.
    for (const StorePurchase& p : _pending)
        Post([p](IStoreListener& l) { l.ProcessPurchase(p); });
}

const StoreProduct* SandboxStore::FindProduct(std::string_view id) const {
    const auto it =
        std::find_if(_products.begin(), _products.end(), [&](const StoreProduct& p) { return p.id == id; });
    return it == _products.end() ? nullptr : &*it;
}

void SandboxStore::InitiatePurchase(std::string_view productId) {
    const std::string id(productId);
    // The inner lambda copies id because the posted call can outlive this function's local string.
    const auto fail = [this, &id](PurchaseFailureReason why) {
        Post([id, why](IStoreListener& l) { l.OnPurchaseFailed(id, why); });
    };
    if (!_initialized) return fail(PurchaseFailureReason::StoreError);
    // There is a single confirmation object, so a second request is refused rather than replacing
    // the product the player is looking at.
    if (_confirmation.IsOpen()) return fail(PurchaseFailureReason::ExistingPurchasePending);
    const StoreProduct* product = FindProduct(id);
    if (!product || !product->availableToPurchase) return fail(PurchaseFailureReason::ProductUnavailable);
    if (!_view) {
        gt::Log("SandboxStore: no confirmation dialog is installed; the purchase of {} is cancelled", id);
        return fail(PurchaseFailureReason::StoreError);
    }
    // The product is copied, so the open question keeps its title and price even if _products is
    // rebuilt meanwhile.
    _confirmation._product = *product;
    // Set before the view is called, so a view that answers from inside ShowConfirmation is not
    // ignored.
    _confirmation._open = true;
    _view->ShowConfirmation(_confirmation);
}

void SandboxStore::Answer(bool confirmed) {
    // Closed before the view is told, so a Cancel triggered by hiding the dialog does nothing.
    _confirmation._open = false;
    if (_view) _view->HideConfirmation();
    const std::string id = _confirmation._product.id;
    const auto fail = [this, &id](PurchaseFailureReason why) {
        Post([id, why](IStoreListener& l) { l.OnPurchaseFailed(id, why); });
    };
    if (!confirmed) return fail(PurchaseFailureReason::UserCancelled);
    if (_settings.declinePayments) return fail(PurchaseFailureReason::PaymentDeclined);

    // Order 1 with entropy 255 gives "sandbox-000001-00000000000000ff". The order number is raised
    // even if saving fails, so a failed attempt leaves a gap instead of reusing its number.
    StorePurchase purchase{fmt::format("sandbox-{:06}-{:016x}", _nextOrder, _entropy()), id,
                           FormatUtcIso(_clock())};
    ++_nextOrder;
    _pending.push_back(purchase);
    // Paid means recorded: the purchase is delivered only once the file holds it.
    if (!SaveFile()) {
        _pending.pop_back();
        gt::Log("SandboxStore: the purchase of {} could not be recorded; nothing was charged", id);
        return fail(PurchaseFailureReason::StoreError);
    }
    Post([purchase](IStoreListener& l) { l.ProcessPurchase(purchase); });
}

bool SandboxStore::ConfirmPendingPurchase(std::string_view transactionId) {
    const auto it = std::find_if(_pending.begin(), _pending.end(),
                                 [&](const StorePurchase& p) { return p.transactionId == transactionId; });
    // Success here makes the call repeatable: a game that consumes the same purchase twice gets
    // true both times.
    if (it == _pending.end()) return true; // consumed already
    // The position is kept as a number because erase invalidates the iterator. If saving fails,
    // the purchase goes back to the same place, which preserves the oldest-first order that
    // Initialize delivers in.
    const std::size_t index = static_cast<std::size_t>(it - _pending.begin());
    StorePurchase removed = std::move(*it);
    _pending.erase(it);
    if (SaveFile()) return true;
    _pending.insert(_pending.begin() + static_cast<std::ptrdiff_t>(index), std::move(removed));
    gt::Log("SandboxStore: purchase {} stays pending; it is delivered again at the next start",
            transactionId);
    return false;
}

void SandboxStore::LoadFile() {
    _pending.clear();
    std::error_code ec;
    // With no path or no file the store starts empty and _nextOrder keeps its value. The ec
    // overload reports a failed check as false instead of throwing.
    if (_settings.filePath.empty() || !std::filesystem::exists(_settings.filePath, ec)) return;
    std::string text;
    {
        // The inner block closes the file before the rename further down, which some platforms
        // refuse while a file is open.
        std::ifstream in(_settings.filePath, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    // With exceptions off, malformed text yields a discarded value, which fails the is_object test
    // below.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    bool ok = doc.is_object() && doc.value("version", 0) == kFileVersion && doc.contains("nextOrder") &&
              doc["nextOrder"].is_number_integer() && doc.contains("pending") && doc["pending"].is_array();
    if (ok) {
        // Order numbers start at 1, so a stored 0 or negative value is raised to 1.
        _nextOrder = std::max<std::int64_t>(1, doc["nextOrder"].get<std::int64_t>());
        for (const nlohmann::json& p : doc["pending"]) {
            if (!p.is_object() || !p.contains("transactionId") || !p["transactionId"].is_string() ||
                !p.contains("productId") || !p["productId"].is_string()) {
                ok = false;
                break;
            }
            // Only the two ids are required; an entry without purchasedAt loads with an empty
            // time.
            _pending.push_back(StorePurchase{p["transactionId"].get<std::string>(),
                                             p["productId"].get<std::string>(),
                                             p.value("purchasedAt", std::string())});
        }
    }
    if (ok) return;
    // One bad entry rejects the whole list, so the entries read before it are dropped too.
    _pending.clear();
    // SaveFile writes to the original path, so renaming keeps the unreadable contents from being
    // overwritten by the next purchase.
    const std::string aside = _settings.filePath + ".unreadable-" + gt::UtcStampForNames();
    std::filesystem::rename(_settings.filePath, aside, ec);
    if (ec)
        gt::LogWarning("SandboxStore: {} is unreadable and could not be moved aside ({}); starting empty",
                       _settings.filePath, ec.message());
    else
        gt::LogWarning("SandboxStore: {} is unreadable; kept as {}, starting with no pending purchases",
                       _settings.filePath, aside);
}

bool SandboxStore::SaveFile() {
    // Reporting success lets purchases go through without a file; they last as long as this
    // object.
    if (_settings.filePath.empty()) return true; // kept in memory for this run
    nlohmann::ordered_json doc;
    doc["version"] = kFileVersion;
    doc["nextOrder"] = _nextOrder;
    doc["pending"] = nlohmann::ordered_json::array();
    for (const StorePurchase& p : _pending)
        doc["pending"].push_back(
            {{"transactionId", p.transactionId}, {"productId", p.productId}, {"purchasedAt", p.purchasedAt}});
    // The replace handler writes a substitute character for invalid UTF-8, where the default
    // handler would throw.
    return gt::WriteFileAtomically(_settings.filePath,
                                   doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}
