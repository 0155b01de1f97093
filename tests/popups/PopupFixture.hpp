// The main scene's popups on the interface scene of the tests: the player
// record, every popup of the container, and real leaderboards in a SQLite file
// of the scene's temporary folder; with ads, the local network as well.
#pragma once
#include "platform/Prefs.hpp"
#include "player/Data.hpp"
#include "popups/PopupContainer.hpp"
#include "services/leaderboard/LeaderboardManager.hpp"
#include "services/leaderboard/LocalGameServices.hpp"
#include "support/InterfaceScene.hpp"

#include <gtest/gtest.h>

#include <memory>

struct PopupScene : InterfaceScene {
    gt::MemoryPrefs prefs;
    Data data{prefs};
    gt::MemoryPrefs identity;
    std::unique_ptr<LocalGameServices> services;
    std::unique_ptr<LeaderboardManager> boards;
    std::unique_ptr<PopupContainer> popups;

    explicit PopupScene(Ads withAds = Ads::None) {
        data.LoadGameData();
        LocalGameServices::Settings s;
        s.databasePath = folder.File("leaderboards.sqlite");
        services = std::make_unique<LocalGameServices>(s, identity, queue.Poster(), [] { return 4821u; });
        boards = std::make_unique<LeaderboardManager>(
            *services, [this] { return data.Score(); }, eBuildType::Release);
        queue.Drain(); // the sign-in
        if (withAds == Ads::Local) StartLocalAds();
        popups = std::make_unique<PopupContainer>(
            interface, PopupServices{&data, boards.get(), ads.get(), queue.Poster()});
        ui.SetPopupContainer(popups.get());
    }
    ~PopupScene() {
        ui.SetPopupContainer(nullptr);
        popups.reset();
    }
    // Runs the main queue until the rewarded ads have loaded.
    bool AdsReady() {
        return queue.DrainUntil([this] {
            return ads->IsRewardedLoaded(eRewardedAdType::BoosterBomb) &&
                   ads->IsRewardedLoaded(eRewardedAdType::LobbyAds);
        });
    }

    PopupContainer& P() { return *popups; }
};
