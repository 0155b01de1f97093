// The more-games catalogue: a table of our other apps and their icons, fetched
// from the cloud storage when the lobby first starts, kept for the rest of the
// run, shown by the more-games popup. Tapping an app opens its store page.
// Catalogue cells are outside input: a row is used only when its category is
// one of ours, its icon a plain file name and its package a reverse-domain name.
//
// Lifetime: `web` and `opener` outlive the manager; a popup handed to SetPopup
// outlives it or is unset first. Destroying the manager ends a running load
// (its callbacks never run).
#pragma once
#include "platform/Image.hpp"
#include "platform/Sequence.hpp"
#include "platform/UrlOpener.hpp"
#include "platform/WebClient.hpp"
#include "services/StorePage.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class MoreGameManager {
public:
    enum class eAppCategory : std::int32_t { ALL = 0, Casual = 1, Action = 2 };

    struct AppConfigData {
        eAppCategory Category = eAppCategory::ALL;
        std::string Name;
        std::string IconName;
        std::string URL;                         // GoogleStoreURL followed by the package identifier
        std::shared_ptr<const gt::Image> Sprite; // the icon; null when it could not be had
    };

    // What the manager needs of its popup; the popup itself is a screen of the lobby.
    class Popup {
    public:
        virtual ~Popup() = default;
        // Builds one item per entry, in order; each item opens its entry's URL through OpenURL.
        virtual void Init(const std::vector<AppConfigData>& _dataList) = 0;
        virtual void Open() = 0;
        virtual void Close() = 0;
        virtual void Release() = 0;
    };

    MoreGameManager(gt::IWebClient& web, gt::IUrlOpener& opener);
    ~MoreGameManager();
    MoreGameManager(const MoreGameManager&) = delete;
    MoreGameManager& operator=(const MoreGameManager&) = delete;

    // Settings of the deployment.
    std::string StorageURL; // the storage's root address; the catalogue lies under "MoreGame/"
    std::string AppConfigFileName_Android = "AppConfig.csv";
    std::string AppConfigFileName_iOS = "AppConfig_iOS.csv"; // an iOS build's; not read here
    std::string GoogleStoreURL = std::string(StorePage::GoogleStoreURL);
    std::string AppStoreURL = "https://apps.apple.com/app/id"; // an iOS build's; not read here
    std::size_t maxApps = 50; // rows beyond this are left out (each costs an icon download)

    void SetPopup(Popup* popup) { _popup = popup; }

    // Loads the catalogue once: `_onComplete(true)` when it and every icon lookup
    // have finished, `_onComplete(false)` when no catalogue was obtained; always in
    // a later frame. With the catalogue already loaded nothing happens (and
    // `_onComplete` is not called); a call during a load is answered with it.
    void Init(std::function<void(bool)> _onComplete);
    bool IsLoading() const { return _loading.IsRunning(); }

    void OpenPopup();
    void ClosePopup();
    void Release();

    // Opens `url` in the store when it is a store page of the GoogleStoreURL form.
    bool OpenURL(const std::string& url);

    const std::vector<AppConfigData>& AppConfigDataList() const { return _appConfigDataList; }

    // Appends one entry per usable row of the catalogue text `_file`.
    void SetAppConfigData(std::string_view _file);
    // The download address of "MoreGame/" + `childPath` in the storage; empty without a storage.
    std::string DownloadUrl(std::string_view childPath) const;

    static std::optional<eAppCategory> ParseCategory(std::string_view name);
    // A plain file name: letters, digits, '-', '_' and '.', not starting with '.', at most 64 characters.
    static bool IsIconName(std::string_view name);

private:
    gt::Seq LoadCo();
    void Report(bool result);

    gt::IWebClient& _web;
    gt::IUrlOpener& _opener;
    Popup* _popup = nullptr;
    std::vector<AppConfigData> _appConfigDataList;
    std::vector<std::function<void(bool)>> _waiting; // callers of Init during the load
    gt::SeqHandle _loading;
    gt::SeqOwner _seqs; // last, so a running load ends before the members it uses
};
