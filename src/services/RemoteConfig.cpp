// Fetch, activate, read and compare: the version check, step by step.
#include "services/RemoteConfig.hpp"

#include "platform/Log.hpp"
#include "presentation/csv/Util.hpp"

#include <nlohmann/json.hpp>

RemoteConfig::RemoteConfig(gt::IWebClient& web, MainThreadPost dispatch, std::string documentUrl)
    : _web(web), _dispatch(std::move(dispatch)), _documentUrl(std::move(documentUrl)) {}

RemoteConfig::~RemoteConfig() = default;

void RemoteConfig::CheckVersion(std::int32_t _version, OnComplete _onComplete) {
    std::erase_if(_fetches, [](const gt::WebRequest& r) { return !r.Pending(); });
    // Fetch (always from the server) and continue on the main thread when it ends, also when it failed.
    _fetches.push_back(_web.GetText(
        _documentUrl, [this, _version, onComplete = std::move(_onComplete)](gt::WebResult r) mutable {
            CloudManager::VersionCheckPacket packet;
            if (r.Ok() && Fetched(r.body)) {
                Activate();
                packet = Compare(_version);
            }
            Reply(std::move(onComplete), packet);
        }));
}

std::optional<std::string> RemoteConfig::GetValue(std::string_view key) const {
    if (const auto it = _active.find(key); it != _active.end()) return it->second;
    return std::nullopt;
}

bool RemoteConfig::Fetched(std::string_view document) {
    const nlohmann::json values = nlohmann::json::parse(document.begin(), document.end(), nullptr, false);
    if (values.is_discarded() || !values.is_object()) {
        gt::Log("RemoteConfig : the published values are not a JSON object");
        return false;
    }
    _fetched.clear();
    for (const auto& [key, value] : values.items()) {
        // Values are text; a whole number written without quotes reads as its digits.
        if (value.is_string())
            _fetched[key] = value.get<std::string>();
        else if (value.is_number_integer())
            _fetched[key] = value.dump();
    }
    return true;
}

void RemoteConfig::Activate() {
    _active = _fetched;
}

CloudManager::VersionCheckPacket RemoteConfig::Compare(std::int32_t version) const {
    CloudManager::VersionCheckPacket packet;
    const std::optional<std::string> value = GetValue(_key_Android);
    std::int32_t published = 0;
    if (!value || !Util::TryParseInt(*value, published)) {
        gt::Log("RemoteConfig : \"{}\" is not a whole number: {:?}", _key_Android,
                value ? value->substr(0, 40) : std::string("(missing)"));
        return packet;
    }
    packet.IsDone = true;
    packet.IsLastVersion = version >= published;
    return packet;
}

void RemoteConfig::Reply(OnComplete onComplete, CloudManager::VersionCheckPacket packet) const {
    // Posted once more, so the caller always hears back in a coming frame.
    _dispatch([alive = _life.Watcher(), onComplete = std::move(onComplete), packet] {
        if (alive && onComplete) onComplete(packet);
    });
}
