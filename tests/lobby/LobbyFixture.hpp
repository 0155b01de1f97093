// The lobby on the interface scene of the tests: a player record whose clock
// the test sets, the main scene's popups and the lobby; with ads, the local
// network whose rewarded ads load at once.
#pragma once
#include "lobby/Lobby.hpp"
#include "platform/Prefs.hpp"
#include "player/Data.hpp"
#include "popups/PopupContainer.hpp"
#include "support/InterfaceScene.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

struct LobbyScene : InterfaceScene {
    gt::MemoryPrefs prefs;
    // The device clock: the test moves it.
    UtcTime now = UtcTime(std::chrono::duration_cast<UtcTicks>(
                      std::chrono::sys_days(std::chrono::year(2026) / 12 / 23).time_since_epoch())) +
                  std::chrono::hours(12);
    Data data{prefs, [this] { return now; }};
    std::unique_ptr<PopupContainer> popups;
    std::unique_ptr<Lobby> lobby;

    explicit LobbyScene(Ads withAds = Ads::None) {
        data.LoadGameData();
        if (withAds == Ads::Local) StartLocalAds();
        popups = std::make_unique<PopupContainer>(interface,
                                                  PopupServices{&data, nullptr, ads.get(), queue.Poster()});
        ui.SetPopupContainer(popups.get());
        lobby = std::make_unique<Lobby>(interface, data);
        ui.SetLobby(lobby.get());
        lobby->Init(nullptr, true);
        lobby->SetLobbyShown(true);
    }
    ~LobbyScene() {
        lobby.reset();
        ui.SetPopupContainer(nullptr);
        popups.reset();
    }

    // The record as a game left it: `lives` and the life clock's date `ago` before now.
    void SetLives(std::int32_t lives, UtcTicks ago) {
        data.SetLifeCnt(lives);
        data.SetLifeDate(now - ago);
    }

    RewardPopup& Offer() { return popups->RewardPopup(); }
    GetRewardPopup& Granted() { return popups->GetRewardPopup(); }
    bool AdsReady() {
        return queue.DrainUntil([this] { return ads->IsRewardedLoaded(eRewardedAdType::LobbyAds); });
    }
};
