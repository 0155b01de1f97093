// The title scene's owner of the remote configuration client.
#include "services/CloudManager.hpp"

#include "services/RemoteConfig.hpp"

CloudManager::CloudManager(gt::IWebClient& web, MainThreadPost dispatch, std::string versionUrl)
    : _remoteConfig(std::make_unique<RemoteConfig>(web, std::move(dispatch), std::move(versionUrl))) {}

CloudManager::~CloudManager() = default;
