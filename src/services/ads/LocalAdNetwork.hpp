// The local advertising network: the game's own house ads, served by a
// network thread as a real SDK serves its ads. Loads take a while on that
// thread and fill at a set rate; a shown ad opens the full-screen AdPanel; and
// every event (loaded, failed, opening, closed, reward) is raised on the
// network thread, so the game must bring it to the main thread itself.
//
// Units are known by identifier: a unit the network does not know, or of the
// other format, never fills. The consent given through SetConsent decides
// whether a load is personalised.
//
// Lifetime: created and destroyed on the main thread; the panel must outlive
// it. Destroying it stops the thread; units must be destroyed before it.
#pragma once
#include "services/MainThread.hpp"
#include "services/ads/AdNetwork.hpp"
#include "services/ads/AdPanel.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LocalAdNetwork : public IAdNetwork {
public:
    enum class Format { Interstitial, Rewarded };
    struct Settings {
        double loadSeconds = 0.4; // how long a load takes on the network thread
        double fillRate = 1.0;    // share of loads that find an ad
        std::uint64_t seed = 1;   // the network's own draws (fill, which ad)
        // The units this network serves; the game's release and sample units by default.
        std::map<std::string, Format> units = DefaultUnits();
    };
    static std::map<std::string, Format> DefaultUnits();

    LocalAdNetwork(Settings settings, AdPanel& panel);
    ~LocalAdNetwork() override;
    LocalAdNetwork(const LocalAdNetwork&) = delete;
    LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;

    void Initialize(std::function<void()> onComplete) override;
    void SetConsent(std::string_view key, bool value) override;
    std::unique_ptr<IAdUnit> CreateInterstitial(std::string unitId, AdEvents events) override;
    std::unique_ptr<IAdUnit> CreateRewarded(std::string unitId, AdEvents events) override;

    // Any thread: a new fill rate for later loads (a network that runs dry).
    void SetFillRate(double rate) { _fillRate = rate; }
    // The consent the network has for its next load.
    bool Consent() const { return _consent; }
    // Loads started so far (counted when they start).
    int LoadsStarted() const { return _loadsStarted; }

    struct UnitState; // shared by a unit and the jobs that concern it

private:
    class Unit;
    using Clock = std::chrono::steady_clock;
    struct Job {
        Clock::time_point due;
        std::uint64_t order;
        std::function<void()> run;
    };

    void Schedule(double delaySeconds, std::function<void()> run);
    void WorkerLoop();
    std::unique_ptr<IAdUnit> Create(Format format, std::string unitId, AdEvents events);
    void StartLoad(const std::shared_ptr<UnitState>& unit);
    void Show(const std::shared_ptr<UnitState>& unit);
    // Raises one event of `unit` on the network thread, unless the unit is gone.
    void Raise(const std::shared_ptr<UnitState>& unit, std::function<void(const AdEvents&)> event);

    Settings _settings;
    AdPanel& _panel;
    std::atomic<double> _fillRate;
    std::atomic<bool> _consent{false};
    std::atomic<bool> _started{false};
    std::atomic<int> _loadsStarted{0};

    std::mutex _mutex; // guards the jobs and the stop flag
    std::condition_variable _wake;
    std::vector<Job> _jobs;
    std::uint64_t _nextOrder = 0;
    bool _stop = false;
    std::uint64_t _rng; // the network thread's draws
    LifeToken _life;    // checked by the panel's callbacks, on the main thread
    std::thread _worker;
};
