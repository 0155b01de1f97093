// What the game needs of an advertising network: start it, pass the player's
// consent to its mediation adapter, and create interstitial and rewarded ads
// that load and show. The local network implements it today; a real SDK can
// take its place.
//
// Contract: events may arrive on any thread (the network's own, typically).
// Show is called on the main thread. No event of a unit is raised once its
// destructor has returned (the destructor waits for an event that is running),
// so an event handler must not destroy its own unit.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// A plain request: no targeting.
struct AdRequest {};

struct AdEvents {
    std::function<void()> loaded;
    std::function<void(std::string_view error)> failedToLoad;
    std::function<void()> opening;
    std::function<void()> closed;
    std::function<void()> earnedReward; // rewarded ads only
    std::function<void(std::string_view error)> failedToShow;
};

class IAdUnit {
public:
    virtual ~IAdUnit() = default;
    virtual bool IsLoaded() const = 0;
    // Later loaded or failedToLoad; a load while one is running is ignored.
    virtual void Load(const AdRequest& request) = 0;
    // Covers the game; later opening, then closed (and for a rewarded ad
    // earnedReward when earned), or failedToShow.
    virtual void Show() = 0;
};

class IAdNetwork {
public:
    virtual ~IAdNetwork() = default;
    // `onComplete` runs (on any thread) once ads can be created.
    virtual void Initialize(std::function<void()> onComplete) = 0;
    // The mediation adapter's consent flag ("gdpr.consent"); applies to later loads.
    virtual void SetConsent(std::string_view key, bool value) = 0;
    virtual std::unique_ptr<IAdUnit> CreateInterstitial(std::string unitId, AdEvents events) = 0;
    virtual std::unique_ptr<IAdUnit> CreateRewarded(std::string unitId, AdEvents events) = 0;
};
