// The platform services of this machine, put together for the app: local
// sign-in and leaderboards, the sandbox store, and the local ad network with
// its panel. Their files live in the per-user data folder beside the player
// record (game-services.json, leaderboards.sqlite, store-sandbox.json); with
// no folder everything is kept in memory for the run (headless runs, tests).
// The leaderboards go to an online server instead when the setting names one
// (see GameServicesChoice.hpp) and there is a data folder for its files.
//
// Lifetime: main thread only. Destroy the managers built on these services
// (leaderboards, purchases, ads) first; the dispatcher must outlive this.
#pragma once
#include "platform/Prefs.hpp"
#include "services/MainThread.hpp"
#include "services/ads/AdPanel.hpp"
#include "services/ads/LocalAdNetwork.hpp"
#include "services/iap/SandboxStore.hpp"
#include "services/leaderboard/LocalGameServices.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class LocalServices {
public:
    struct Settings {
        std::string folder;        // the per-user data folder; empty: memory only
        std::string region = "US"; // the store's prices (RegionOfLocale of the player's locale)
        AdPanel::Settings adPanel{};
        LocalAdNetwork::Settings adNetwork{};
        // An online leaderboard server for this run, over the stored setting
        // (GEMTIDE_LEADERBOARD_SERVER in the app); empty: the stored setting decides.
        std::string leaderboardServer;
        // The replay of the game being reported: the proof online reports carry.
        std::function<std::optional<std::string>()> replayOfGame;
    };
    static constexpr const char* IdentityFile = "game-services.json";
    static constexpr const char* LeaderboardFile = "leaderboards.sqlite";
    static constexpr const char* StoreFile = "store-sandbox.json";

    LocalServices(Settings settings, MainThreadPost post);
    LocalServices(const LocalServices&) = delete;
    LocalServices& operator=(const LocalServices&) = delete;

    // The local layer, or the online one when the setting names a server.
    IGameServices& GameServices() { return *_gameServices; }
    SandboxStore& Store() { return *_store; }
    AdPanel& Panel() { return _panel; }
    LocalAdNetwork& AdNetwork() { return *_adNetwork; }

private:
    std::unique_ptr<gt::IPrefs> _identity;
    std::unique_ptr<IGameServices> _gameServices;
    std::unique_ptr<SandboxStore> _store;
    AdPanel _panel;
    std::unique_ptr<LocalAdNetwork> _adNetwork;
};
