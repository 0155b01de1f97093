// The remote configuration client: fetches the published values (a small JSON
// document of string values, always from the server, never a cached copy),
// makes them the active ones and compares the published version with this
// build's. Every check answers exactly once, on the main thread, in a later frame.
//
// Lifetime: owned by CloudManager; requests still running when it goes are
// cancelled, and their replies never run.
#pragma once
#include "services/CloudManager.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RemoteConfig {
public:
    using OnComplete = std::function<void(CloudManager::VersionCheckPacket)>;

    RemoteConfig(gt::IWebClient& web, MainThreadPost dispatch, std::string documentUrl);
    ~RemoteConfig();
    RemoteConfig(const RemoteConfig&) = delete;
    RemoteConfig& operator=(const RemoteConfig&) = delete;

    // Compares `_version` with the published "AppBundleVersion". A failed fetch,
    // a document that is no object of values, or a published value that is not
    // a whole number all answer with both flags false.
    void CheckVersion(std::int32_t _version, OnComplete _onComplete);

    // The active value under `key`, as text.
    std::optional<std::string> GetValue(std::string_view key) const;

    const std::string _key_Android = "AppBundleVersion";
    const std::string _key_iOS = "AppBundleVersion_iOS";

private:
    bool Fetched(std::string_view document);
    void Activate();
    CloudManager::VersionCheckPacket Compare(std::int32_t version) const;
    void Reply(OnComplete onComplete, CloudManager::VersionCheckPacket packet) const;

    gt::IWebClient& _web;
    MainThreadPost _dispatch;
    std::string _documentUrl;
    std::map<std::string, std::string, std::less<>> _fetched;
    std::map<std::string, std::string, std::less<>> _active;
    std::vector<gt::WebRequest> _fetches;
    // Replies posted to the main thread check it, so none runs after this client is gone.
    LifeToken _life;
};
