// The local network's thread and units: timed loads with a fill rate, the house
// ads, showing on the ad panel, and events raised on the network thread.
#include "services/ads/LocalAdNetwork.hpp"

#include "services/ads/AdTypes.hpp"

#include <algorithm>
#include <iterator>

namespace {

// Calls on the network become jobs that one worker thread runs in order of due time. A load's job
// decides the result, stores it in the unit's state and queues a further job that raises the
// matching event. Showing takes the creative from that state to the panel, whose callbacks come
// back as event jobs too. A unit and its jobs share the state through shared_ptr, so a job may
// outlive the unit it was made for. The queue has its own mutex, and each unit has one for its
// load state and one for its events.
struct HouseAd {
    const char* headline;
    const char* body;
};
constexpr HouseAd kHouseAds[] = {
    {"Endless mode", "No clock, no rush: how many moves can you still find?"},
    {"Blitz mode", "Sixty seconds. Keep the matches coming and climb the blitz stack."},
    {"Bomb booster", "Stuck with no move in Endless? A bomb clears a 3 x 3 area."},
    {"Liners and packages", "Four in a row makes a liner; two crossing runs make a package."},
};

// The same seed gives the same sequence of draws, as each call only advances `state` by a fixed
// step and mixes a copy. There is no lock here, so one thread must own the state.
std::uint64_t SplitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

struct LocalAdNetwork::UnitState {
    Format format = Format::Interstitial;
    std::string id;

    // Held while an event runs, so a destroyed unit raises none. Kept apart from
    // the state's mutex: a handler may take locks of its own while another
    // thread asks whether the ad is loaded.
    std::mutex eventsMutex;
    AdEvents events;
    bool alive = true;

    std::mutex mutex; // guards the load state below
    bool loading = false;
    bool loaded = false;
    // Overwritten by every finished load, failed ones included; Show reads it only while `loaded`
    // is true.
    AdPanel::Content creative;
};

class LocalAdNetwork::Unit : public IAdUnit {
public:
    Unit(LocalAdNetwork& network, std::shared_ptr<UnitState> state)
        : _network(network), _state(std::move(state)) {}
    // Waits for a handler of this unit that is already running, and events still queued then find
    // `alive` false. The mutex is not recursive, so a unit must not be destroyed from inside its
    // own handler.
    ~Unit() override {
        std::lock_guard lock(_state->eventsMutex);
        _state->alive = false;
        // Queued jobs may keep the state for a while; what the handlers captured is released now.
        _state->events = {};
    }
    bool IsLoaded() const override {
        std::lock_guard lock(_state->mutex);
        return _state->loaded;
    }
    void Load(const AdRequest&) override { _network.StartLoad(_state); }
    void Show() override { _network.Show(_state); }

private:
    LocalAdNetwork& _network;
    std::shared_ptr<UnitState> _state;
};

std::map<std::string, LocalAdNetwork::Format> LocalAdNetwork::DefaultUnits() {
    std::map<std::string, Format> units;
    units[AdUnitIds::interstitialRelease] = Format::Interstitial;
    for (const std::string& id : AdUnitIds::rewardedRelease)
        units[id] = Format::Rewarded;
    units[AdUnitIds::interstitialSample] = Format::Interstitial;
    units[AdUnitIds::rewardedSample] = Format::Rewarded;
    return units;
}

LocalAdNetwork::LocalAdNetwork(Settings settings, AdPanel& panel)
    : _settings(std::move(settings)), _panel(panel), _fillRate(_settings.fillRate), _rng(_settings.seed) {
    // Started last, when every member the loop uses has been constructed.
    _worker = std::thread([this] { WorkerLoop(); });
}

LocalAdNetwork::~LocalAdNetwork() {
    {
        std::lock_guard lock(_mutex);
        // Set under the mutex, so the worker cannot test the flag, miss the notification and then
        // sleep for ever. Waiting jobs are dropped unrun, while a running one finishes before the
        // join returns.
        _stop = true;
        _jobs.clear();
    }
    _wake.notify_all();
    _worker.join();
}

void LocalAdNetwork::Schedule(double delaySeconds, std::function<void()> run) {
    const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(std::max(0.0, delaySeconds)));
    {
        std::lock_guard lock(_mutex);
        if (_stop) return;
        // The order number keeps jobs with the same due time first in, first out.
        _jobs.push_back(Job{due, _nextOrder++, std::move(run)});
    }
    // The worker may be sleeping towards a later job, so it must wake and choose again.
    _wake.notify_all();
}

void LocalAdNetwork::WorkerLoop() {
    std::unique_lock lock(_mutex);
    while (!_stop) {
        if (_jobs.empty()) {
            _wake.wait(lock);
            continue;
        }
        // With two jobs due at the same instant and orders 4 and 5, number 4 runs first.
        const auto next = std::min_element(_jobs.begin(), _jobs.end(), [](const Job& a, const Job& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next->due > Clock::now()) {
            // A copy: the list may grow (and move) while the lock is released in the wait.
            const Clock::time_point due = next->due;
            _wake.wait_until(lock, due);
            continue;
        }
        // Taken out of the list before unlocking, because a job added meanwhile could move the
        // elements and invalidate `next`.
        Job job = std::move(*next);
        _jobs.erase(next);
        // Jobs call Schedule themselves, which locks this same mutex.
        lock.unlock();
        job.run();
        lock.lock();
    }
}

void LocalAdNetwork::Initialize(std::function<void()> onComplete) {
    Schedule(0.0, [this, onComplete = std::move(onComplete)] {
        _started = true;
        if (onComplete) onComplete();
    });
}

void LocalAdNetwork::SetConsent(std::string_view key, bool value) {
    // The mediation adapter knows one consent key.
    if (key == "gdpr.consent") _consent = value;
}

std::unique_ptr<IAdUnit> LocalAdNetwork::CreateInterstitial(std::string unitId, AdEvents events) {
    return Create(Format::Interstitial, std::move(unitId), std::move(events));
}

std::unique_ptr<IAdUnit> LocalAdNetwork::CreateRewarded(std::string unitId, AdEvents events) {
    return Create(Format::Rewarded, std::move(unitId), std::move(events));
}

std::unique_ptr<IAdUnit> LocalAdNetwork::Create(Format format, std::string unitId, AdEvents events) {
    auto state = std::make_shared<UnitState>();
    state->format = format;
    state->id = std::move(unitId);
    state->events = std::move(events);
    return std::make_unique<Unit>(*this, std::move(state));
}

// Handlers run from the queue even when the caller is already on the network thread, so they hold
// none of the caller's locks and may call IsLoaded, Load or Show. Whether the unit still exists is
// tested when the job runs, not when it is queued.
void LocalAdNetwork::Raise(const std::shared_ptr<UnitState>& unit,
                           std::function<void(const AdEvents&)> event) {
    Schedule(0.0, [unit, event = std::move(event)] {
        std::lock_guard lock(unit->eventsMutex);
        if (unit->alive) event(unit->events);
    });
}

void LocalAdNetwork::StartLoad(const std::shared_ptr<UnitState>& unit) {
    {
        std::lock_guard lock(unit->mutex);
        // A repeated call during a load, or with an ad ready, raises no event and is not counted.
        if (unit->loading || unit->loaded) return;
        unit->loading = true;
    }
    ++_loadsStarted;
    // Fixed when the load starts; a later change of consent affects only later loads.
    const bool personalised = _consent;
    Schedule(_settings.loadSeconds, [this, unit, personalised] {
        // On the network thread: the only place that draws from _rng.
        std::string error;
        const auto known = _settings.units.find(unit->id);
        // Tested when the load ends, so one requested before Initialize can still fill. The fill
        // draw comes last: its top 53 bits give a number from 0 up to but not including 1, so a
        // rate of 1.0 never refuses and 0.0 always does. At 0.25, a draw of 0.2 fills and 0.25
        // does not.
        if (!_started)
            error = "the network has not started";
        else if (known == _settings.units.end())
            error = "no such ad unit: " + unit->id;
        else if (known->second != unit->format)
            error = "the ad unit is of the other format";
        else if (static_cast<double>(SplitMix(_rng) >> 11) * 0x1.0p-53 >= _fillRate)
            error = "no ad to show (no fill)";
        // Drawn for failed loads as well, so a load takes one draw when an earlier check refused
        // it and two otherwise.
        const HouseAd& ad = kHouseAds[SplitMix(_rng) % std::size(kHouseAds)];
        {
            // Updated before the event is queued, so a `loaded` handler can show the ad and a
            // `failedToLoad` handler can start another load.
            std::lock_guard lock(unit->mutex);
            unit->loading = false;
            unit->loaded = error.empty();
            unit->creative = AdPanel::Content{ad.headline, ad.body, personalised};
        }
        if (error.empty())
            Raise(unit, [](const AdEvents& e) {
                if (e.loaded) e.loaded();
            });
        else
            Raise(unit, [error](const AdEvents& e) {
                if (e.failedToLoad) e.failedToLoad(error);
            });
    });
}

void LocalAdNetwork::Show(const std::shared_ptr<UnitState>& unit) {
    AdPanel::Content content;
    {
        std::lock_guard lock(unit->mutex);
        if (!unit->loaded) {
            // This takes the queue's mutex while holding the unit's. The worker never locks a unit
            // while holding the queue's mutex, so the two cannot deadlock.
            Raise(unit, [](const AdEvents& e) {
                if (e.failedToShow) e.failedToShow("the ad is not loaded");
            });
            return;
        }
        // Cleared under the same lock as the test, so two simultaneous calls cannot both show one
        // ad.
        unit->loaded = false; // an ad is shown once
        content = unit->creative;
    }
    // The panel may close after this network is gone; then there is nobody to tell.
    const auto raise = [this, alive = _life.Watcher(), unit](void (*pick)(const AdEvents&)) {
        if (alive) Raise(unit, pick);
    };
    AdPanel::Outcome outcome;
    outcome.opened = [raise] {
        raise([](const AdEvents& e) {
            if (e.opening) e.opening();
        });
    };
    outcome.earned = [raise] {
        raise([](const AdEvents& e) {
            if (e.earnedReward) e.earnedReward();
        });
    };
    outcome.closed = [raise] {
        raise([](const AdEvents& e) {
            if (e.closed) e.closed();
        });
    };
    const auto kind =
        unit->format == Format::Rewarded ? AdPanel::Kind::Rewarded : AdPanel::Kind::Interstitial;
    // The panel received a copy of the creative, so a refused ad still has its content in the
    // unit.
    if (_panel.Open(kind, std::move(content), std::move(outcome))) return;
    {
        std::lock_guard lock(unit->mutex);
        unit->loaded = true; // still unseen: it can be shown later
    }
    Raise(unit, [](const AdEvents& e) {
        if (e.failedToShow) e.failedToShow("another ad is on screen");
    });
}
