// The title scene's link to the remote configuration: it owns the client that
// asks for the published version of the game. The answer travels in a packet:
// whether the check could be made at all (IsDone) and, if so, whether this
// build is the newest (IsLastVersion).
//
// Lifetime: lives with the title scene. Destroying it drops its client, and a
// check still running then never answers.
#pragma once
#include "platform/WebClient.hpp"
#include "services/MainThread.hpp"

#include <memory>
#include <string>

class RemoteConfig;

class CloudManager {
public:
    struct CloudPacket {
        bool IsDone = false; // the remote values were fetched and could be read
    };
    struct VersionCheckPacket : CloudPacket {
        bool IsLastVersion = false; // the installed version is at least the published one
    };

    // `web` must outlive this manager; `dispatch` runs replies on the main thread.
    CloudManager(gt::IWebClient& web, MainThreadPost dispatch, std::string versionUrl);
    ~CloudManager();
    CloudManager(const CloudManager&) = delete;
    CloudManager& operator=(const CloudManager&) = delete;

    RemoteConfig& RemoteConfig_() const { return *_remoteConfig; }

private:
    std::unique_ptr<RemoteConfig> _remoteConfig;
};
