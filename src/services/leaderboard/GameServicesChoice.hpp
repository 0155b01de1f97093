// Which game services keep the leaderboards: the local SQLite layer (the
// default) or an online leaderboard server. The setting is one key of the
// game-services layer's own store, so it never touches the player record.
#pragma once
#include "services/MainThread.hpp"
#include "services/leaderboard/GameServices.hpp"
#include "services/leaderboard/LocalGameServices.hpp"
#include "services/leaderboard/online/OnlineGameServices.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The server's address ("http://host:port"); missing or empty: local boards.
inline constexpr std::string_view kLeaderboardServerKey = "leaderboardServer";

struct GameServicesSetup {
    gt::IPrefs* identity = nullptr; // the layer's own store: the local identity and the setting
    std::string addressOverride;    // a server for this run only, over the stored setting
    bool onlineAllowed = true;      // false: local boards whatever the setting (no data folder)
    LocalGameServices::Settings local;
    OnlineGameServices::Settings online; // its address comes from the setting
    MainThreadPost post;
    // The replay of the game being reported, which online reports carry as proof.
    std::function<std::optional<std::string>()> replayOfGame;
};

// The services the setting selects; a bad address falls back to the local
// boards with one log line, so the player can always play and keep scores.
std::unique_ptr<IGameServices> MakeGameServices(GameServicesSetup setup);
