// Advertising with the local network's real thread: events leave that thread
// and are handled on the main one; rewards come only from a rewarded ad watched
// to the end; requests before the start or during a load show nothing; the
// interstitial's chance; bounded retries; consent before every load; and
// release or sample units by build.
#include "services/ads/AdsManager.hpp"

#include "ServiceTestSupport.hpp"
#include "services/ads/AdPanel.hpp"
#include "services/ads/LocalAdNetwork.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

using svc_test::LogCapture;
using svc_test::MainQueue;

// Passes every call on to the real network and notes what the manager asked
// for and on which threads the events came.
struct RecordingNetwork : IAdNetwork {
    // Held by reference, so the wrapped network has to outlive this recorder; the fixture declares
    // it first for that reason.
    IAdNetwork& real;
    // Guards `calls` and `eventThreads`: events arrive on the network's thread while the test
    // reads from its own.
    std::mutex mutex;
    std::vector<std::string> created;
    std::vector<std::string> calls; // "consent true", "load <unit>", ...
    std::set<std::thread::id> eventThreads;

    explicit RecordingNetwork(IAdNetwork& r) : real(r) {}
    void Note(std::string s) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(s));
    }
    void Initialize(std::function<void()> done) override { real.Initialize(std::move(done)); }
    void SetConsent(std::string_view key, bool value) override {
        Note(std::string(key) + (value ? " true" : " false"));
        real.SetConsent(key, value);
    }
    // Wraps each handler so that the calling thread is noted before the manager hears of the
    // event. The returned braces fill AdEvents by position, so their order has to follow its
    // members; two swapped handlers of the same type would still compile.
    AdEvents Watch(AdEvents e) {
        // The lock lasts only while the id goes in and is released before the wrapped handler
        // runs, so a handler that leads back to Note() cannot deadlock on the same mutex.
        auto seen = [this] {
            std::lock_guard lock(mutex);
            eventThreads.insert(std::this_thread::get_id());
        };
        const auto wrap = [seen](std::function<void()> f) {
            return [seen, f] {
                seen();
                // A handler may be left empty, and calling an empty std::function throws, so it is
                // skipped; the thread is noted all the same.
                if (f) f();
            };
        };
        const auto wrapError = [seen](std::function<void(std::string_view)> f) {
            return [seen, f](std::string_view why) {
                seen();
                if (f) f(why);
            };
        };
        return {wrap(e.loaded), wrapError(e.failedToLoad), wrap(e.opening),
                wrap(e.closed), wrap(e.earnedReward),      wrapError(e.failedToShow)};
    }
    // Sits between the manager and the real unit. Load and Show are written to `calls` before they
    // are passed on, so an entry is there before any event it causes. IsLoaded leaves no entry.
    struct Unit : IAdUnit {
        RecordingNetwork& net;
        std::string id;
        std::unique_ptr<IAdUnit> inner;
        Unit(RecordingNetwork& n, std::string i, std::unique_ptr<IAdUnit> u)
            : net(n), id(std::move(i)), inner(std::move(u)) {}
        bool IsLoaded() const override { return inner->IsLoaded(); }
        void Load(const AdRequest& r) override {
            net.Note("load " + id);
            inner->Load(r);
        }
        void Show() override {
            net.Note("show " + id);
            inner->Show();
        }
    };
    std::unique_ptr<IAdUnit> CreateInterstitial(std::string id, AdEvents e) override {
        created.push_back("interstitial " + id);
        // `id` is copied for both uses and not moved: the order in which function arguments are
        // evaluated is unspecified, so a move in one could leave it empty for the other.
        return std::make_unique<Unit>(*this, id, real.CreateInterstitial(id, Watch(std::move(e))));
    }
    std::unique_ptr<IAdUnit> CreateRewarded(std::string id, AdEvents e) override {
        created.push_back("rewarded " + id);
        return std::make_unique<Unit>(*this, id, real.CreateRewarded(id, Watch(std::move(e))));
    }
    std::vector<std::string> Calls() {
        // The copy is made under the lock, so a test can index it while later calls are still
        // being noted.
        std::lock_guard lock(mutex);
        return calls;
    }
};

struct AdsFixture : ::testing::Test {
    MainQueue queue;
    LogCapture log;
    AdPanel panel;
    // Declaration order matters: the network refers to the panel and the recorder to the network,
    // and destruction runs in reverse, so each goes before what it refers to.
    LocalAdNetwork network{LocalAdNetwork::Settings{0.0, 1.0, 7, LocalAdNetwork::DefaultUnits()}, panel};
    RecordingNetwork recorder{network};
    int draw = 0; // what the interstitial's chance draws next

    std::unique_ptr<AdsManager> Make(eBuildType build = eBuildType::Release) {
        // The chance function ignores its range and reads `draw` when it is called, so a test can
        // change the draw after the manager exists. Nothing is drained here: the manager is
        // returned before its queued start-up has run.
        return std::make_unique<AdsManager>(
            recorder, queue.Poster(), [this](int, int) { return draw; }, AdsManager::Settings{}, build);
    }
    bool AllLoaded(const AdsManager& m) {
        return m.IsInterstitialLoaded() && m.IsRewardedLoaded(eRewardedAdType::LobbyAds) &&
               m.IsRewardedLoaded(eRewardedAdType::BoosterBomb);
    }
    // Runs the main queue until `m`'s ads are all loaded.
    void UntilReady(AdsManager& m) {
        // A failed ASSERT_ returns from this helper only; the test is marked as failed but carries
        // on after the call.
        ASSERT_TRUE(queue.DrainUntil([&] { return AllLoaded(m); }));
    }
    // Steps the open panel at 60 frames a second.
    void Watch(double seconds) {
        // Adding 0.5 rounds to the nearest frame, so a product just under a whole number does not
        // lose a step: 5.1 seconds gives 306 updates, 3.0 gives 180.
        for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i)
            panel.Update(1.0f / 60.0f);
    }
    // Counts captured lines equal to the whole text, not those merely containing it.
    int Lines(const std::string& text) {
        int n = 0;
        std::lock_guard lock(log.mutex);
        for (const auto& l : log.lines)
            n += l == text;
        return n;
    }
    // Lets the network thread finish what it is doing and runs what it posted.
    void Settle() {
        // Several rounds are needed because a drained event can start another load, whose own
        // events come back through the network thread. This serves checks that nothing more
        // happens; for something expected, the tests wait with DrainUntil.
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            queue.Drain();
        }
    }
};

} // namespace

TEST_F(AdsFixture, ARewardedAdWatchedToTheEndGrantsOnceOnTheMainThread) {
    auto m = Make();
    UntilReady(*m);
    int granted = 0;
    std::thread::id grantThread;
    m->ShowRewardedAD(eRewardedAdType::LobbyAds, [&] {
        ++granted;
        grantThread = std::this_thread::get_id();
    });
    // The panel opens inside the call itself, without a drain, because the ad was already loaded.
    ASSERT_TRUE(panel.IsOpen());
    EXPECT_EQ(panel.GetKind(), AdPanel::Kind::Rewarded);
    EXPECT_FALSE(panel.GetContent().headline.empty());
    Watch(5.1);
    // The reward is awaited while the panel is still open, which shows that it does not depend on
    // closing.
    ASSERT_TRUE(queue.DrainUntil([&] { return granted == 1; }));
    EXPECT_EQ(grantThread, std::this_thread::get_id());
    panel.Close();
    // Closing reloads the ad for its next showing.
    ASSERT_TRUE(queue.DrainUntil([&] { return m->IsRewardedLoaded(eRewardedAdType::LobbyAds); }));
    // Gives a second grant or a repeated event time to turn up before the exact counts are
    // checked.
    Settle();
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(Lines("OnUserEarnedReward"), 1);
    EXPECT_EQ(Lines("OnAdOpening"), 1);
    EXPECT_EQ(Lines("OnAdClosed"), 1);
    // Every event came from the network's own thread.
    ASSERT_FALSE(recorder.eventThreads.empty());
    // Means something only because the set is known not to be empty; with no events noted, the
    // count would be zero anyway.
    EXPECT_EQ(recorder.eventThreads.count(std::this_thread::get_id()), 0u);
}

TEST_F(AdsFixture, ARewardedAdClosedEarlyGrantsNothingAndLoadsAgain) {
    auto m = Make();
    UntilReady(*m);
    int granted = 0;
    m->ShowRewardedAD(eRewardedAdType::BoosterBomb, [&] { ++granted; });
    // Three seconds falls short of the reward, which the 5.1 seconds in the other tests do reach.
    Watch(3.0);
    panel.Close();
    ASSERT_TRUE(queue.DrainUntil([&] { return m->IsRewardedLoaded(eRewardedAdType::BoosterBomb); }));
    // The wait comes before the check, so that a late grant would be counted.
    Settle();
    EXPECT_EQ(granted, 0);
}

TEST_F(AdsFixture, ARequestBeforeTheNetworkHasStartedDoesNothingEver) {
    int granted = 0;
    auto m = Make();
    m->ShowRewardedAD(eRewardedAdType::LobbyAds, [&] { ++granted; }); // nothing queued has run yet
    EXPECT_FALSE(m->HasAds());
    UntilReady(*m);
    // Earns a reward with an empty callback of its own. Had the early request's callback been
    // stored, this reward could set it off and `granted` would become 1.
    m->ShowRewardedAD(eRewardedAdType::BoosterBomb, {});
    Watch(5.1);
    panel.Close();
    Settle();
    EXPECT_EQ(granted, 0); // the early callback was never kept
}

TEST_F(AdsFixture, ARequestDuringTheLoadShowsNothingAndTheNextOneShowsTheAd) {
    // Set before the manager is made, so that its first loads already fail.
    network.SetFillRate(0.0);
    auto m = Make();
    ASSERT_TRUE(queue.DrainUntil([&] { return Lines("OnAdFailedToLoad") >= 3; }));
    // Lets the retries run out while the fill rate is still zero; otherwise one of them could load
    // the ad after the rate is raised, and the request below would find it ready.
    Settle();
    network.SetFillRate(1.0);
    std::vector<int> granted;
    m->ShowRewardedAD(eRewardedAdType::LobbyAds, [&] { granted.push_back(1); });
    EXPECT_FALSE(panel.IsOpen()); // still loading: nothing shown now
    ASSERT_TRUE(queue.DrainUntil([&] { return m->IsRewardedLoaded(eRewardedAdType::LobbyAds); }));
    EXPECT_FALSE(panel.IsOpen());
    // Two requests in a row keep the second callback.
    m->ShowRewardedAD(eRewardedAdType::LobbyAds, [&] { granted.push_back(2); });
    ASSERT_TRUE(panel.IsOpen());
    Watch(5.1);
    panel.Close();
    Settle();
    // The first request only started a load; its callback was dropped with it, so the reward
    // reaches the second alone.
    EXPECT_EQ(granted, std::vector<int>{2});
}

TEST_F(AdsFixture, TheInterstitialShowsWhenTheDrawIsBelowItsChance) {
    auto m = Make();
    UntilReady(*m);
    struct Case {
        int draw;
        bool shown;
    };
    // 49 and 50 sit on either side of the limit; 0 and 99 are the outer ends.
    for (const Case c : {Case{0, true}, Case{49, true}, Case{50, false}, Case{99, false}}) {
        draw = c.draw;
        m->ShowInterstitialAD();
        EXPECT_EQ(panel.IsOpen(), c.shown) << c.draw;
        if (panel.IsOpen()) {
            EXPECT_EQ(panel.GetKind(), AdPanel::Kind::Interstitial);
            EXPECT_FALSE(panel.RewardEarned());
            panel.Close();
        }
        // The next case needs a loaded ad, or a closed panel would say nothing about the draw.
        // After a shown case this waits for the reload that closing starts.
        ASSERT_TRUE(queue.DrainUntil([&] { return m->IsInterstitialLoaded(); }));
    }
}

TEST_F(AdsFixture, SevenFailedLoadsInARowStopTheRetriesUntilALoadSucceeds) {
    network.SetFillRate(0.0);
    auto m = Make();
    // Three first loads and six retries, shared by the three ads; then quiet.
    ASSERT_TRUE(queue.DrainUntil([&] { return Lines("OnAdFailedToLoad") == 9; }));
    Settle();
    // Checked again after settling, to catch a tenth failure from a retry that should not have
    // been made.
    EXPECT_EQ(Lines("OnAdFailedToLoad"), 9);
    EXPECT_EQ(network.LoadsStarted(), 9);
    EXPECT_EQ(m->RetryCount(), 6);

    // A request still loads; its success resets the count.
    network.SetFillRate(1.0);
    m->ShowRewardedAD(eRewardedAdType::LobbyAds, {});
    ASSERT_TRUE(queue.DrainUntil([&] { return m->IsRewardedLoaded(eRewardedAdType::LobbyAds); }));
    // The lobby ad's successful load sets the shared count back to zero, which gives the next
    // failing ad all six retries again.
    EXPECT_EQ(m->RetryCount(), 0);

    network.SetFillRate(0.0);
    m->ShowRewardedAD(eRewardedAdType::BoosterBomb, {});
    // One requested load and six retries fail, so 9 + 7 = 16. The lobby load in between succeeded
    // and adds no line, though it does count among the loads started below.
    ASSERT_TRUE(queue.DrainUntil([&] { return Lines("OnAdFailedToLoad") == 16; }));
    Settle();
    EXPECT_EQ(network.LoadsStarted(), 9 + 1 + 7);
}

TEST_F(AdsFixture, TheConsentGoesToTheAdapterBeforeEveryLoad) {
    auto m = Make();
    UntilReady(*m);
    const auto calls = recorder.Calls();
    ASSERT_EQ(calls.size(), 6u); // three loads, each after its consent
    for (std::size_t i = 0; i < calls.size(); i += 2) {
        EXPECT_EQ(calls[i], "gdpr.consent true");
        // rfind with position 0 matches only at the very start, so this tests for the prefix "load
        // ".
        EXPECT_EQ(calls[i + 1].rfind("load ", 0), 0u);
    }
    // Changing the setting sends nothing by itself: entry 6 is the show that follows, and the new
    // consent appears only as entry 7, ahead of the reload.
    m->SetIsPersonalAD(false);
    m->ShowRewardedAD(eRewardedAdType::LobbyAds, {});
    EXPECT_TRUE(panel.GetContent().personalised); // loaded while the player consented
    panel.Close();
    ASSERT_TRUE(queue.DrainUntil([&] { return m->IsRewardedLoaded(eRewardedAdType::LobbyAds); }));
    EXPECT_EQ(recorder.Calls()[7], "gdpr.consent false"); // [6] is the show
    m->ShowRewardedAD(eRewardedAdType::LobbyAds, {});
    // This ad was loaded after the change, so it is the first to carry the new choice.
    EXPECT_FALSE(panel.GetContent().personalised);
    panel.Close();
}

TEST_F(AdsFixture, ReleaseBuildsUseTheGamesUnitsAndTestBuildsTheSampleOnes) {
    {
        auto m = Make(eBuildType::Release);
        UntilReady(*m);
        // The whole list is compared, so the order of creation counts too: both rewarded units,
        // then the interstitial.
        EXPECT_EQ(recorder.created,
                  (std::vector<std::string>{"rewarded " + AdUnitIds::rewardedRelease[0],
                                            "rewarded " + AdUnitIds::rewardedRelease[1],
                                            "interstitial " + AdUnitIds::interstitialRelease}));
    }
    // The first manager is gone by now; clearing leaves only the second one's units to compare.
    recorder.created.clear();
    auto t = Make(eBuildType::Test);
    UntilReady(*t);
    // Both rewarded types share one sample id but still get a unit each.
    EXPECT_EQ(recorder.created, (std::vector<std::string>{"rewarded " + AdUnitIds::rewardedSample,
                                                          "rewarded " + AdUnitIds::rewardedSample,
                                                          "interstitial " + AdUnitIds::interstitialSample}));
    for (const std::string& id :
         {AdUnitIds::interstitialRelease, AdUnitIds::rewardedRelease[0], AdUnitIds::rewardedRelease[1],
          AdUnitIds::interstitialSample, AdUnitIds::rewardedSample}) {
        EXPECT_EQ(id.size(), 38u);
        EXPECT_EQ(std::count(id.begin(), id.end(), '/'), 1);
    }
}

TEST_F(AdsFixture, EventsStillOnTheirWayWhenTheManagerGoesAreDropped) {
    int granted = 0;
    {
        auto m = Make();
        UntilReady(*m);
        m->ShowRewardedAD(eRewardedAdType::LobbyAds, [&] { ++granted; });
        Watch(5.1); // earned: the event is on its way through the network thread
    }
    // The network outlives the manager, so closing the panel raises further events that have no
    // manager to go to.
    panel.Close();
    Settle();
    EXPECT_EQ(granted, 0);
}

TEST(LocalAdNetworkTest, UnknownUnitsAndUnitsOfTheOtherFormatNeverFill) {
    MainQueue queue;
    AdPanel panel;
    LocalAdNetwork network({0.0, 1.0, 3, LocalAdNetwork::DefaultUnits()}, panel);
    // Atomic because the network's thread may set it while this one spins on it below.
    std::atomic<bool> started{false};
    network.Initialize([&] { started = true; });
    std::mutex mutex;
    std::vector<std::string> errors;
    // No manager stands between here, so the handler runs wherever the network calls it; hence the
    // mutex. The text is copied into a string because a string_view does not own what it points
    // to.
    const auto events = [&] {
        AdEvents e;
        e.failedToLoad = [&](std::string_view why) {
            std::lock_guard lock(mutex);
            errors.emplace_back(why);
        };
        return e;
    };
    while (!started)
        std::this_thread::yield();
    // Has the one-slash form of a real id, so it is refused for being unknown and not for its
    // shape.
    auto unknown = network.CreateRewarded("gt-house-0000000000000001/999999999999", events());
    auto wrongKind = network.CreateInterstitial(AdUnitIds::rewardedSample, events());
    // The order of these two loads matters: the checks at the end expect the unknown unit's error
    // first.
    unknown->Load({});
    wrongKind->Load({});
    // Bounds the wait, so that a missing answer fails the size check below instead of hanging the
    // run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        {
            // Held for the check only; keeping it through the sleep would block the handler that
            // adds the errors.
            std::lock_guard lock(mutex);
            if (errors.size() == 2 || std::chrono::steady_clock::now() > deadline) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(unknown->IsLoaded());
    EXPECT_FALSE(wrongKind->IsLoaded());
    std::lock_guard lock(mutex);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("no such ad unit"), std::string::npos);
    EXPECT_NE(errors[1].find("other format"), std::string::npos);
}
