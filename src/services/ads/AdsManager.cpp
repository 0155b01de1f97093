// Advertising step by step: start, the ads' creation and loads with their
// consent, the show requests, and the event handlers on the main thread.
#include "services/ads/AdsManager.hpp"

#include "platform/Log.hpp"

#include <utility>

AdsManager::AdsManager(IAdNetwork& network, MainThreadPost post, std::function<int(int, int)> randomRange,
                       Settings settings, eBuildType buildType)
    : _network(network), _post(std::move(post)), _randomRange(std::move(randomRange)),
      _settings(std::move(settings)), _buildType(buildType),
      _interstitalShowCounter(_settings.interstitialShowPercent) {
    // Only the first manager takes the slot, and the destructor clears it only for the manager
    // that holds it, so a second one can come and go without disturbing Inst.
    if (!Inst) Inst = this;
    Init(true);
}

AdsManager::AdsManager(IAdNetwork& network, MainThreadPost post, std::function<int(int, int)> randomRange)
    : AdsManager(network, std::move(post), std::move(randomRange), Settings{}, Config::CurrentBuildType) {}

AdsManager::~AdsManager() {
    if (Inst == this) Inst = nullptr;
}

void AdsManager::Init(bool isPersonalAD) {
    // The dispatcher is copied into the callback, so the network's thread does not reach through
    // `this` to post. Whether the manager still exists is tested inside the posted step, on the
    // thread that destroys it; a test made earlier could be outdated by the time the step runs.
    _network.Initialize([this, alive = _life.Watcher(), post = _post] {
        // The network's thread: continue on the main thread.
        post([this, alive] {
            if (!alive) return;
            CreateRewardedAds();
            CreateInterstitial();
        });
    });
    _isPersonalAD = isPersonalAD;
    gt::Log("AdsManager init() : Complete");
}

// Builds the handlers for one ad. They carry the slot and not a unit pointer, so the unit is
// looked up again when the event is handled. The handlers passed to `onMain` capture nothing and
// therefore convert to plain function pointers. Error texts are dropped here, as a string_view may
// not outlive the network's call.
AdEvents AdsManager::EventsFor(Slot slot) {
    // Each event crosses to the main thread before the manager looks at it.
    const auto onMain = [this, alive = _life.Watcher(), post = _post](void (*handle)(AdsManager&, Slot),
                                                                      Slot s) {
        post([this, alive, handle, s] {
            if (alive) handle(*this, s);
        });
    };
    AdEvents e;
    e.loaded = [onMain, slot] { onMain([](AdsManager& m, Slot) { m.OnAdLoaded(); }, slot); };
    e.failedToLoad = [onMain, slot](std::string_view) {
        onMain([](AdsManager& m, Slot s) { m.OnAdFailedToLoad(s); }, slot);
    };
    e.opening = [onMain, slot] { onMain([](AdsManager& m, Slot) { m.OnAdOpening(); }, slot); };
    e.closed = [onMain, slot] { onMain([](AdsManager& m, Slot s) { m.OnAdClosed(s); }, slot); };
    e.failedToShow = [onMain, slot](std::string_view) {
        onMain([](AdsManager& m, Slot s) { m.OnAdFailedToShow(s); }, slot);
    };
    if (!slot.interstitial)
        e.earnedReward = [onMain, slot] {
            onMain([](AdsManager& m, Slot) { m.OnUserEarnedReward(); }, slot);
        };
    return e;
}

void AdsManager::CreateRewardedAds() {
    // If the network reports its start again, a complete set of rewarded ads is kept, while
    // CreateInterstitial replaces its unit.
    if (_rewardedADs.size() == kAllRewardedAdTypes.size()) return;
    _rewardedADs.clear();
    for (eRewardedAdType type : kAllRewardedAdTypes) {
        const std::string id =
            _buildType == eBuildType::Release ? _settings.rewardedAdIDs[type] : AdUnitIds::rewardedSample;
        // The unit must be in the map before LoadAD, which finds it through UnitOf and would
        // otherwise load nothing.
        _rewardedADs[type] = _network.CreateRewarded(id, EventsFor(Slot{false, type}));
        LoadAD(Slot{false, type});
    }
}

void AdsManager::CreateInterstitial() {
    const std::string id =
        _buildType == eBuildType::Release ? _settings.interstitialAdID : AdUnitIds::interstitialSample;
    _interstitialAD = _network.CreateInterstitial(id, EventsFor(kInterstitialSlot));
    LoadAD(kInterstitialSlot);
}

// Null until the network has started and the ad has been created; callers check for it.
IAdUnit* AdsManager::UnitOf(Slot slot) const {
    if (slot.interstitial) return _interstitialAD.get();
    const auto it = _rewardedADs.find(slot.type);
    return it == _rewardedADs.end() ? nullptr : it->second.get();
}

bool AdsManager::IsRewardedLoaded(eRewardedAdType type) const {
    const IAdUnit* ad = UnitOf(Slot{false, type});
    return ad && ad->IsLoaded();
}

bool AdsManager::IsInterstitialLoaded() const {
    return _interstitialAD && _interstitialAD->IsLoaded();
}

void AdsManager::LoadAD(Slot sender) {
    // Consent goes first because it applies to later loads only. After SetIsPersonalAD an ad that
    // is already loaded keeps the consent it was loaded with, and the new value counts from the
    // next load.
    _network.SetConsent("gdpr.consent", _isPersonalAD);
    const AdRequest request;
    IAdUnit* ad = UnitOf(sender);
    if (ad && !ad->IsLoaded()) ad->Load(request);
}

void AdsManager::ShowRewardedAD(eRewardedAdType type, std::function<void()> onCompleteFunc) {
    IAdUnit* ad = UnitOf(Slot{false, type});
    if (!ad) return; // the network has not started yet
    // There is one callback for all rewarded kinds, and a new request replaces the one before. It
    // is stored before Show so that it is in place when the reward event arrives.
    _onCompleteFunc = std::move(onCompleteFunc);
    if (ad->IsLoaded())
        ad->Show();
    else
        LoadAD(Slot{false, type});
}

void AdsManager::ShowInterstitialAD() {
    if (!_interstitialAD) return;
    // The draw runs from 0 to 99. At 50 percent, draws 0 to 49 go on and 50 to 99 return; 0
    // percent never shows, 100 always passes. Without a random source the draw is 0, which passes
    // for any percentage above zero.
    const int draw = _randomRange ? _randomRange(0, 100) : 0;
    if (draw >= _interstitalShowCounter) return;
    if (_interstitialAD->IsLoaded())
        _interstitialAD->Show();
    else
        LoadAD(kInterstitialSlot);
}

void AdsManager::OnAdLoaded() {
    _retryCnt = 0;
    gt::Log("OnAdLoaded");
}

// Failures one to six in a row find counts 0 to 5 and load again at once; the seventh finds 6 and
// stops. A show request can still start a load after that, but its failure is not retried until
// some ad has loaded.
void AdsManager::OnAdFailedToLoad(Slot sender) {
    gt::Log("OnAdFailedToLoad");
    // Six retries in a row at most, shared by every ad; a later load resets the count.
    if (_retryCnt > 5) return;
    ++_retryCnt;
    LoadAD(sender);
}

void AdsManager::OnAdOpening() {
    gt::Log("OnAdOpening");
}

void AdsManager::OnAdClosed(Slot sender) {
    LoadAD(sender); // ready for its next showing
    gt::Log("OnAdClosed");
}

// Loads again without touching the retry count, which belongs to failed loads.
void AdsManager::OnAdFailedToShow(Slot sender) {
    LoadAD(sender);
    gt::Log("OnAdFailedToShow");
}

// The callback is moved out before it runs, so it may itself call ShowRewardedAD, and the callback
// stored by that call is kept. A second reward event finds it empty and grants nothing.
void AdsManager::OnUserEarnedReward() {
    gt::Log("OnUserEarnedReward");
    // One showing grants one reward: the callback is used up.
    if (auto done = std::exchange(_onCompleteFunc, nullptr)) done();
}
