// Picking the leaderboard backend from its setting.
#include "services/leaderboard/GameServicesChoice.hpp"

#include "platform/Log.hpp"
#include "platform/Prefs.hpp"

// Takes the address from the override first and the stored setting second, and returns online
// services only when they are allowed and Create succeeds. The other paths end in the local
// services, which need a non-null identity.
std::unique_ptr<IGameServices> MakeGameServices(GameServicesSetup setup) {
    const std::string address = !setup.addressOverride.empty()
                                    ? setup.addressOverride
                                    : setup.identity->GetString(kLeaderboardServerKey).value_or("");
    if (!address.empty() && !setup.onlineAllowed)
        gt::Log("GameServices: online leaderboards need a data folder; this run keeps them in memory");
    else if (!address.empty()) {
        setup.online.address = address;
        // A null result from Create falls through to the local services below.
        if (auto online = OnlineGameServices::Create(setup.online, setup.post, setup.replayOfGame))
            return online;
        gt::Log("GameServices: keeping the leaderboards on this machine");
    }
    return std::make_unique<LocalGameServices>(setup.local, *setup.identity, setup.post);
}
