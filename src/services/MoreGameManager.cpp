// The catalogue's loading sequence, its table of apps and the store links.
#include "services/MoreGameManager.hpp"

#include "platform/Log.hpp"
#include "presentation/csv/Util.hpp"

#include <fmt/format.h>

MoreGameManager::MoreGameManager(gt::IWebClient& web, gt::IUrlOpener& opener) : _web(web), _opener(opener) {}

MoreGameManager::~MoreGameManager() {
    _seqs.StopAll();
}

void MoreGameManager::Init(std::function<void(bool)> _onComplete) {
    // A load that ended without a catalogue leaves the table empty, so a later call passes this
    // check and tries again.
    if (!_appConfigDataList.empty()) return; // loaded once per run
    _waiting.push_back(std::move(_onComplete));
    if (_loading.IsRunning()) return; // one load answers every caller
    _loading = _seqs.Start(LoadCo());
}

// Each way out that the coroutine reaches by itself calls Report exactly once, because callers
// queued in _waiting are answered nowhere else. A new early exit must do the same.
gt::Seq MoreGameManager::LoadCo() {
    // Callers hear back in a later frame, never inside Init.
    co_await gt::NextFrame();

    // 1-2. The catalogue's address in the storage.
    const std::string tableUrl = DownloadUrl("Datas/" + AppConfigFileName_Android);
    if (tableUrl.empty()) {
        gt::Log("MoreGameManager : no storage address");
        Report(false);
        co_return;
    }

    // 3. Download the text; check once per frame until it is done.
    struct Download {
        bool isDone = false;
        gt::WebResult result;
        gt::WebRequest request;
    } table;
    // The locals live in the coroutine's frame, so this pointer stays valid while the load is
    // suspended. The callback only stores the result and sets the flag; the work goes on here once
    // Until sees it.
    Download* t = &table;
    table.request = _web.GetText(tableUrl, [t](gt::WebResult r) {
        t->result = std::move(r);
        t->isDone = true;
    });
    co_await gt::Until([t] { return t->isDone; });

    // 4. Only a download that succeeded is read as the catalogue (an error page is not one).
    if (table.result.Ok()) SetAppConfigData(table.result.body);
    // Covers a failed download, an empty text and a text whose rows were all skipped.
    if (_appConfigDataList.empty()) {
        gt::Log("MoreGameManager : no catalogue");
        Report(false);
        co_return;
    }

    // 5. One icon per app; the counter falls as each lookup ends, found or not.
    int counter = static_cast<int>(_appConfigDataList.size());
    // With three apps the counter starts at 3, and each callback takes one off, whether or not it
    // brought an image. A path that forgot to do so would leave the wait below running forever.
    int* left = &counter;
    std::vector<gt::WebRequest> icons;
    icons.reserve(_appConfigDataList.size());
    for (std::size_t i = 0; i < _appConfigDataList.size(); ++i) {
        const std::string iconUrl = DownloadUrl("Images/" + _appConfigDataList[i].IconName + ".png");
        if (iconUrl.empty()) {
            --counter;
            continue;
        }
        // The index is captured rather than a reference, since SetAppConfigData may grow the table
        // and move its entries.
        icons.push_back(_web.GetImage(iconUrl, [this, i, left](gt::WebResult r) {
            if (r.image) _appConfigDataList[i].Sprite = std::move(r.image);
            --*left;
        }));
    }

    // 6. A missing icon does not make the result false.
    co_await gt::Until([left] { return *left == 0; });
    Report(true);
}

// The popup gets the table before the callers are told, on failure too, so a callback that opens
// it finds its items built.
void MoreGameManager::Report(bool result) {
    if (_popup) _popup->Init(_appConfigDataList);
    std::vector<std::function<void(bool)>> waiting;
    // The list is emptied before the calls because a callback may call Init, which could push into
    // the vector being walked.
    waiting.swap(_waiting);
    for (auto& onComplete : waiting)
        if (onComplete) onComplete(result);
}

void MoreGameManager::OpenPopup() {
    if (_popup) _popup->Open();
}

void MoreGameManager::ClosePopup() {
    if (_popup) _popup->Close();
}

void MoreGameManager::Release() {
    if (_popup) _popup->Release();
}

bool MoreGameManager::OpenURL(const std::string& url) {
    return StorePage::Open(_opener, GoogleStoreURL, url);
}

// The path is appended unescaped. A root of "store" or "store/" with "Images/a.png" gives
// "store/MoreGame/Images/a.png".
std::string MoreGameManager::DownloadUrl(std::string_view childPath) const {
    if (StorageURL.empty()) return {};
    std::string url = StorageURL;
    if (url.back() != '/') url += '/';
    return url + "MoreGame/" + std::string(childPath);
}

// Case matters: "casual" gives nullopt, and the row is then skipped.
std::optional<MoreGameManager::eAppCategory> MoreGameManager::ParseCategory(std::string_view name) {
    if (name == "ALL") return eAppCategory::ALL;
    if (name == "Casual") return eAppCategory::Casual;
    if (name == "Action") return eAppCategory::Action;
    return std::nullopt;
}

bool MoreGameManager::IsIconName(std::string_view name) {
    // Together with the ban on '/', refusing a leading dot keeps the icon inside "Images/": "../x"
    // fails here and "a/b" in the loop.
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Adds to the table without clearing it, so reading the same text twice doubles its entries. A bad
// row is logged and skipped, and the rows after it are still read.
void MoreGameManager::SetAppConfigData(std::string_view _file) {
    const std::vector<Util::TextRow> rows = Util::ReadFile(_file);
    auto cell = [](const Util::TextRow& row, const char* key) -> const std::string* {
        const auto it = row.find(key);
        return it == row.end() ? nullptr : &it->second;
    };
    auto shown = [](const std::string& s) { return s.substr(0, 40); };
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const Util::TextRow& row = rows[n];
        // Counts accepted apps, not rows read: with a limit of 50 and three bad rows among the
        // first 53, all 50 good ones fit.
        if (_appConfigDataList.size() >= maxApps) {
            gt::Log("MoreGameManager : more than {} apps; the rest are left out", maxApps);
            break;
        }
        const std::string* category = cell(row, "category");
        const std::string* name = cell(row, "name");
        const std::string* icon = cell(row, "icon");
        const std::string* package = cell(row, "packagename");
        // Only an absent cell is caught here. An empty one passes, and for the icon is then
        // refused by IsIconName.
        if (!category || !name || !icon || !package) {
            gt::Log("MoreGameManager : app {} skipped: a cell is missing", n + 1);
            continue;
        }
        const std::optional<eAppCategory> parsed = ParseCategory(*category);
        if (!parsed) {
            gt::Log("MoreGameManager : app {} skipped: unknown category {:?}", n + 1, shown(*category));
            continue;
        }
        if (!IsIconName(*icon)) {
            gt::Log("MoreGameManager : app {} skipped: icon {:?} is not a plain file name", n + 1,
                    shown(*icon));
            continue;
        }
        if (!StorePage::IsPackageName(*package)) {
            gt::Log("MoreGameManager : app {} skipped: {:?} is not a package name", n + 1, shown(*package));
            continue;
        }
        // The icon starts as null; LoadCo fills it in by index when its download ends.
        _appConfigDataList.push_back(
            AppConfigData{*parsed, *name, *icon, GoogleStoreURL + *package, nullptr});
    }
}
