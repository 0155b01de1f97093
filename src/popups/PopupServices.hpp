// What the popups use of the rest of the game: the player record, the
// leaderboards, the advertisements, the purchases, the game services (the
// player's name), the more-games catalogue and the main-thread dispatcher. Each may be
// missing (tests, a build without the service); a popup then skips what needs it.
//
// Lifetime: everything named here must outlive the popups.
#pragma once
#include "services/MainThread.hpp"

class AdsManager;
class Data;
class IAPManager;
class IGameServices;
class LeaderboardManager;
class MoreGameManager;

struct PopupServices {
    Data* data = nullptr;
    LeaderboardManager* leaderboards = nullptr;
    AdsManager* ads = nullptr;
    // Runs an action on the main thread in a coming frame; without one it runs at once.
    MainThreadPost post;
    IAPManager* iap = nullptr;
    IGameServices* gameServices = nullptr;
    MoreGameManager* moreGames = nullptr;

    void Post(std::function<void()> action) const {
        if (post)
            post(std::move(action));
        else
            action();
    }
};
