// The platform services of this machine, put together for the app: local
// sign-in and leaderboards, the sandbox store, and the local ad network with
// its panel. Their files live in the per-user data folder beside the player
// record (game-services.json, leaderboards.sqlite, store-sandbox.json); with
// no folder everything is kept in memory for the run (headless runs, tests).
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

#include <memory>
#include <string>

class LocalServices {
public:
    struct Settings {
        std::string folder;        // the per-user data folder; empty: memory only
        std::string region = "US"; // the store's prices (RegionOfLocale of the player's locale)
        AdPanel::Settings adPanel{};
        LocalAdNetwork::Settings adNetwork{};
    };
    static constexpr const char* IdentityFile = "game-services.json";
    static constexpr const char* LeaderboardFile = "leaderboards.sqlite";
    static constexpr const char* StoreFile = "store-sandbox.json";

    LocalServices(Settings settings, MainThreadPost post);
    LocalServices(const LocalServices&) = delete;
    LocalServices& operator=(const LocalServices&) = delete;

    LocalGameServices& GameServices() { return *_gameServices; }
    SandboxStore& Store() { return *_store; }
    AdPanel& Panel() { return _panel; }
    LocalAdNetwork& AdNetwork() { return *_adNetwork; }

private:
    std::unique_ptr<gt::IPrefs> _identity;
    std::unique_ptr<LocalGameServices> _gameServices;
    std::unique_ptr<SandboxStore> _store;
    AdPanel _panel;
    std::unique_ptr<LocalAdNetwork> _adNetwork;
};
