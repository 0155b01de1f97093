// The game's side of advertising: one interstitial, shown by chance when the
// player returns from a game to the lobby, and one rewarded ad per reward kind,
// shown on request by the reward flows. Every ad is loaded ahead of time and
// again after it closes or fails; failed loads are retried a bounded number of
// times in a row. Before every load the player's consent to personalised ads
// goes to the network's mediation adapter.
//
// The network may raise its events on any thread; the manager hands each one
// to the main thread through the dispatcher and does all its work there, so
// the reward callback runs on the main thread too.
//
// Lifetime: main thread only. The network and the dispatcher must outlive the
// manager; events that reach the main thread after it is gone are dropped. The
// first manager of a world becomes Inst until it is destroyed (optional: every
// caller checks it).
#pragma once
#include "platform/World.hpp"
#include "player/Config.hpp"
#include "services/MainThread.hpp"
#include "services/ads/AdNetwork.hpp"
#include "services/ads/AdTypes.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class AdsManager {
public:
    // Deployment settings: the release units and the interstitial's chance.
    struct Settings {
        std::string interstitialAdID = AdUnitIds::interstitialRelease;
        std::map<eRewardedAdType, std::string> rewardedAdIDs = {
            {eRewardedAdType::LobbyAds, AdUnitIds::rewardedRelease[0]},
            {eRewardedAdType::BoosterBomb, AdUnitIds::rewardedRelease[1]}};
        std::int32_t interstitialShowPercent = 50;
    };
    // `randomRange(min, maxExclusive)` draws the interstitial's chance (the game's random source).
    // Starting calls Init(true).
    AdsManager(IAdNetwork& network, MainThreadPost post, std::function<int(int, int)> randomRange,
               Settings settings, eBuildType buildType = Config::CurrentBuildType);
    // The release units and chance above, for this build's type.
    AdsManager(IAdNetwork& network, MainThreadPost post, std::function<int(int, int)> randomRange);
    ~AdsManager();
    AdsManager(const AdsManager&) = delete;
    AdsManager& operator=(const AdsManager&) = delete;

    static inline gt::WorldSlot<AdsManager> Inst;

    // Starts the network; the ads are created once it has started.
    void Init(bool isPersonalAD);
    // The consent passed with later loads.
    void SetIsPersonalAD(bool _value) { _isPersonalAD = _value; }
    // Shows the rewarded ad of `type`; `onCompleteFunc` runs (on the main thread)
    // when its reward is earned. Before the network has started nothing happens
    // and the callback never runs; with the ad still loading nothing is shown
    // now (the load is started) and the player has to ask again.
    void ShowRewardedAD(eRewardedAdType type, std::function<void()> onCompleteFunc);
    // Shows the interstitial with its chance, if it is loaded (else starts its load).
    void ShowInterstitialAD();

    bool IsPersonalAD() const { return _isPersonalAD; }
    int RetryCount() const { return _retryCnt; }
    bool HasAds() const { return _interstitialAD != nullptr; }
    bool IsRewardedLoaded(eRewardedAdType type) const;
    bool IsInterstitialLoaded() const;

private:
    // Which ad an event is about: a rewarded kind, or the interstitial.
    struct Slot {
        bool interstitial;
        eRewardedAdType type;
    };
    static constexpr Slot kInterstitialSlot{true, eRewardedAdType::LobbyAds};

    void CreateRewardedAds();
    void CreateInterstitial();
    AdEvents EventsFor(Slot slot);
    IAdUnit* UnitOf(Slot slot) const;
    void LoadAD(Slot sender);

    void OnAdLoaded();
    void OnAdFailedToLoad(Slot sender);
    void OnAdOpening();
    void OnAdClosed(Slot sender);
    void OnAdFailedToShow(Slot sender);
    void OnUserEarnedReward();

    IAdNetwork& _network;
    MainThreadPost _post;
    std::function<int(int, int)> _randomRange;
    Settings _settings;
    eBuildType _buildType;

    std::function<void()> _onCompleteFunc;
    std::unique_ptr<IAdUnit> _interstitialAD;
    std::map<eRewardedAdType, std::unique_ptr<IAdUnit>> _rewardedADs;
    std::int32_t _interstitalShowCounter;
    std::int32_t _retryCnt = 0;
    bool _isPersonalAD = false;
    LifeToken _life;
};
