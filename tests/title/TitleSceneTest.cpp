// The title scene against a real HTTP server on 127.0.0.1: a current build shows
// the play button (and only then), an outdated one opens the game's store page
// and quits, and every way the check can fail (nobody there, garbage, a 500, a
// server that never answers, one that trickles) shows the network error whose OK
// quits, within the title's time limit. A purchase service that never starts
// holds the title no longer than that limit either.
#include "title/TitleScene.hpp"

#include "../platform/net/NetTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/Prefs.hpp"
#include "platform/World.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/headless/RecordingUrlOpener.hpp"
#include "platform/net/CurlWebClient.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Inspect.hpp"
#include "platform/ui/Text.hpp"
#include "player/Data.hpp"
#include "popups/CheckPopup.hpp"
#include "presentation/sound/SoundBridge.hpp"
#include "services/iap/IAPManager.hpp"
#include "services/iap/PurchaseLedger.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using State = TitleScene::eTitleState;

namespace {

// A purchase service that never answers its start-up.
class SilentStore final : public IPurchaseStore {
public:
    // The listener is dropped, so OnInitialized never comes and the title can only leave its wait
    // through its own time limit.
    void Initialize(std::string_view, std::vector<ProductDefinition>, IStoreListener&) override {}
    const StoreProduct* FindProduct(std::string_view) const override { return nullptr; }
    void InitiatePurchase(std::string_view) override {}
    bool ConfirmPendingPurchase(std::string_view) override { return false; }
};

// An answering one: the start-up succeeds in a later frame.
class QuickStore final : public IPurchaseStore {
public:
    explicit QuickStore(gt::World& world) : _world(world) {}
    void Initialize(std::string_view, std::vector<ProductDefinition>, IStoreListener& l) override {
        // The listener is captured by reference, so the IAPManager passed in must still exist when
        // the world runs its posted actions.
        _world.Post([&l] { l.OnInitialized(); });
    }
    const StoreProduct* FindProduct(std::string_view) const override { return nullptr; }
    void InitiatePurchase(std::string_view) override {}
    bool ConfirmPendingPurchase(std::string_view) override { return false; }

private:
    gt::World& _world;
};

// Members are destroyed in reverse order, so the world, declared first, outlives everything below
// that posts to it, and prefs outlives the data and ledger built on it. Keep that order when
// adding members.
struct TitleTest : ::testing::Test {
    gt::World world;
    gt::WorldScope scope{world};
    gt::HeadlessBackend backend;
    nettest::TestServer http;
    gt::MemoryPrefs prefs;
    Data data{prefs};
    PurchaseLedger ledger{prefs, data};
    QuickStore quick{world};
    SilentStore silent;
    std::unique_ptr<IAPManager> iap;
    gt::RecordingUrlOpener opener;
    std::unique_ptr<gt::CurlWebClient> web;
    std::unique_ptr<TitleScene> title;
    int starts = 0, quits = 0, firstFrames = 0;
    std::vector<bridge::SoundCall> sounds;
    std::vector<std::string> log;
    gt::LogSink oldSink;
    static constexpr double Limit = 1.5; // the title's bound in this test, in seconds of frames

    void SetUp() override {
        auto& s = http.server;
        // The number in the path becomes the published version, so /doc/14 answers
        // {"AppBundleVersion": "14"}. The doubled braces are fmt's escape for literal ones.
        s.Get(R"(/doc/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(fmt::format(R"({{"AppBundleVersion": "{}"}})", req.matches[1].str()),
                            "application/json");
        });
        // The request itself succeeds here; only the body, which is not JSON, can make the check
        // fail.
        s.Get("/garbage", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>maintenance</html>", "text/html");
        });
        // The body would pass as a current version, so a failed check proves that the status is
        // looked at.
        s.Get("/status/500", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(R"({"AppBundleVersion": "13"})", "application/json");
        });
        // The answer would be a good one, but 20 s is far beyond the 1.5 s limit, so the title has
        // to give up by itself.
        s.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            http.Nap(20s);
            res.set_content(R"({"AppBundleVersion": "13"})", "application/json");
        });
        // One space arrives every 200 ms. Whitespace before a JSON value is legal and the
        // connection is never silent for long, so neither a parse error nor a limit on silence
        // alone would end this wait. Returning false once the server is stopping ends the stream.
        s.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json",
                                             [this](std::size_t, httplib::DataSink& sink) {
                                                 if (http.Stopping()) return false;
                                                 http.Nap(200ms);
                                                 return sink.write(" ", 1);
                                             });
        });
        http.Start();
        gt::WebLimits limits; // the game's own limits: the title's bound ends the wait first
        // What the client hands over goes into the world's queue, so it runs when the world runs
        // its posted actions, in step with the frames.
        web = std::make_unique<gt::CurlWebClient>(
            limits, [this](std::function<void()> a) { world.Post(std::move(a)); });
        data.LoadGameData();
        // The probe must be in place before a scene is opened, because the title starts its music
        // while it is being constructed.
        bridge::SetSoundProbe([this](const bridge::SoundCall& c) { sounds.push_back(c); });
        oldSink = gt::SetLogSink([this](gt::LogKind, std::string_view line) { log.emplace_back(line); });
    }
    // The scene goes first because it holds a raw pointer to the web client. The probe and the
    // sink write into this fixture's vectors, so both are unhooked before those members are
    // destroyed.
    void TearDown() override {
        title.reset();
        web.reset();
        http.Stop();
        bridge::SetSoundProbe(nullptr);
        gt::SetLogSink(oldSink);
    }

    // The scene gets plain pointers to the manager, the web client and the opener, so the manager
    // is made before it and all three are members of the fixture. The callbacks only count, which
    // lets a test tell "never" from "once" and "twice".
    void Open(const std::string& url, IPurchaseStore& store) {
        iap = std::make_unique<IAPManager>(store, ledger);
        TitleScene::Settings s;
        s.web = web.get();
        s.opener = &opener;
        s.post = [this](std::function<void()> a) { world.Post(std::move(a)); };
        s.versionUrl = url;
        s.storePrefix = "https://play.google.com/store/apps/details?id=";
        s.storePageUrl = s.storePrefix + "com.gemtidestudio.gemtide";
        // The build under test is 13, so a published 12 or 13 counts as current and 14 as newer.
        s.version = 13;
        s.waitLimit = Limit;
        s.onStart = [this] { ++starts; };
        s.onQuit = [this] { ++quits; };
        s.onFirstFrame = [this] { ++firstFrames; };
        title = std::make_unique<TitleScene>(data, iap.get(), std::move(s));
        backend.SetScene(nullptr, title->Canvas());
    }
    void Open(const std::string& url) { Open(url, quick); }

    // Steps frames (with a little real time for the network) until the check has an outcome.
    int StepToOutcome(int maxFrames = 400) {
        // The cap of 400 frames lies well above the roughly 90 that the limit allows, so a title
        // that overruns its limit shows up as a failed expectation and not as a test that hangs.
        int frames = 0;
        while (frames < maxFrames &&
               (title->State() == State::Loading || title->State() == State::Checking)) {
            backend.Step({}, gt::HeadlessBackend::Draw::No);
            ++frames;
            // Frames run much faster than real time: 90 frames stand for 1.5 s but may take only
            // about 0.2 s, and this pause is what gives the local server time to answer.
            std::this_thread::sleep_for(2ms);
        }
        return frames;
    }
    gt::ui::Root& Ui() { return title->Interface(); }
    bool ErrorShown() {
        return title->_checkPopup().IsEnter && title->_checkPopup()._titleTxt->Value() == "ERROR" &&
               title->_checkPopup()._infoTxt->Value() == "Check network connection";
    }
    // Compares whole lines, so a line that merely contains the text does not count.
    bool Logged(std::string_view line) { return std::find(log.begin(), log.end(), line) != log.end(); }
};

TEST_F(TitleTest, ACurrentBuildShowsThePlayButtonOnlyOnceTheCheckHasAnswered) {
    // Equal and older published versions must both pass. The two passes share one fixture, hence
    // the resets at the end of the loop body.
    for (const char* published : {"13", "12"}) {
        Open(http.Url(std::string("/doc/") + published));
        EXPECT_FALSE(title->_startBtn->ActiveSelf()) << "hidden before the answer";
        backend.Step({}, gt::HeadlessBackend::Draw::No);
        EXPECT_FALSE(title->_startBtn->ActiveSelf());
        EXPECT_EQ(firstFrames, 1);
        StepToOutcome();
        EXPECT_EQ(title->State(), State::Ready) << published;
        EXPECT_TRUE(title->_startBtn->ActiveSelf());
        EXPECT_FALSE(title->_loadingPanel->ActiveSelf());
        EXPECT_TRUE(Logged("packet.IsLastVersion = true"));
        EXPECT_EQ(quits, 0);
        EXPECT_TRUE(opener.opened.empty());
        // The music of the lobby started with the title.
        ASSERT_FALSE(sounds.empty());
        EXPECT_EQ(sounds.front().kind, bridge::SoundCall::Kind::PlayMusic);
        EXPECT_EQ(sounds.front().sound, bridge::Sound::Game_map_music);
        backend.Step({}, gt::HeadlessBackend::Draw::No); // the play button settles
        // Half a second of frames, so that the click below meets a button at rest.
        for (int i = 0; i < 30; ++i)
            backend.Step({}, gt::HeadlessBackend::Draw::No);
        EXPECT_EQ(gt::ui::inspect::Click(backend, Ui(), "Title/Start"),
                  gt::ui::inspect::ClickResult::Clicked);
        EXPECT_EQ(starts, 1);
        starts = 0;
        sounds.clear();
        log.clear();
        firstFrames = 0;
    }
}

TEST_F(TitleTest, AnOutdatedBuildOpensItsStorePageAndQuits) {
    Open(http.Url("/doc/14"));
    StepToOutcome();
    EXPECT_EQ(title->State(), State::Outdated);
    EXPECT_TRUE(Logged("packet.IsLastVersion = false"));
    // An assertion that stops the test, since the next line indexes the first entry.
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], "https://play.google.com/store/apps/details?id=com.gemtidestudio.gemtide");
    // Quitting follows at once here, without a click, unlike the network error, which waits for
    // OK.
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(title->_startBtn->ActiveSelf());
}

TEST_F(TitleTest, EveryFailedCheckShowsTheNetworkErrorWhoseOkQuitsWithinTheLimit) {
    // Starting and stopping a second server yields a port that was just free to use and where
    // nobody listens any more, so the connection fails.
    nettest::TestServer gone;
    gone.Start();
    const std::string nobody = gone.Url("/doc/13");
    gone.Stop();
    const std::string urls[] = {nobody, http.Url("/garbage"), http.Url("/status/500"), http.Url("/hang"),
                                http.Url("/trickle")};
    for (const std::string& url : urls) {
        quits = 0;
        log.clear();
        Open(url);
        const int frames = StepToOutcome();
        EXPECT_EQ(title->State(), State::Failed) << url;
        // 1.5 s at 60 frames a second is 90 frames; three more are allowed for the steps around
        // the limit, so 93 at most.
        EXPECT_LE(frames, static_cast<int>(Limit * 60) + 3)
            << url << ": the title waits no longer than its limit";
        EXPECT_TRUE(ErrorShown()) << url;
        EXPECT_TRUE(Logged("packet.IsDone == false")) << url;
        EXPECT_FALSE(title->_startBtn->ActiveSelf()) << url;
        EXPECT_FALSE(title->_checkPopup()._cancelBtn->ActiveSelf()) << "no retry, no cancel";
        EXPECT_TRUE(opener.opened.empty());
        // Showing the error must not quit by itself; the count may only rise with the click on OK
        // below.
        EXPECT_EQ(quits, 0);
        for (int i = 0; i < 30; ++i)
            backend.Step({}, gt::HeadlessBackend::Draw::No); // the popup settles
        EXPECT_EQ(gt::ui::inspect::Click(backend, Ui(), "Popups/CheckPopup/Panel/Ok"),
                  gt::ui::inspect::ClickResult::Clicked)
            << url;
        EXPECT_EQ(quits, 1) << url;
        // The scene goes before the next pass replaces the IAPManager it points to.
        title.reset();
    }
}

TEST_F(TitleTest, APurchaseServiceThatNeverStartsHoldsTheTitleOnlyToTheLimit) {
    Open(http.Url("/doc/13"), silent);
    // 30 frames are 0.5 s, a third of the limit, so the title must still be waiting.
    for (int i = 0; i < 30; ++i)
        backend.Step({}, gt::HeadlessBackend::Draw::No);
    EXPECT_TRUE(title->waitIAPInit);
    EXPECT_EQ(title->State(), State::Loading) << "still waiting for the purchase service";
    StepToOutcome();
    // Running out of time on the purchase service is no failure: the title goes on to the version
    // check and becomes playable.
    EXPECT_EQ(title->State(), State::Ready);
    EXPECT_TRUE(title->_startBtn->ActiveSelf());
}

TEST_F(TitleTest, AFirstStartStoresANewRecordBeforeTheMusicStarts) {
    // Empty prefs and a Data on which the test never calls LoadGameData stand for a first start;
    // the fixture's own data is already loaded and would not show the difference.
    gt::MemoryPrefs fresh;
    Data first(fresh);
    bool storedAtMusic = false;
    // Replaces the fixture's probe and looks into the prefs at the very moment the music is
    // requested, which is how the order of the two steps is observed.
    bridge::SetSoundProbe([&](const bridge::SoundCall& c) {
        if (c.kind == bridge::SoundCall::Kind::PlayMusic)
            storedAtMusic = fresh.GetString(Data::StoreKey).has_value();
    });
    iap = std::make_unique<IAPManager>(quick, ledger);
    TitleScene::Settings s;
    s.web = web.get();
    s.post = [this](std::function<void()> a) { world.Post(std::move(a)); };
    s.versionUrl = http.Url("/doc/13");
    TitleScene scene(first, iap.get(), std::move(s));
    // No frame has been stepped, so both the stored record and the music come from the scene's
    // constructor.
    EXPECT_TRUE(storedAtMusic);
    EXPECT_EQ(first.LifeCnt(), 5);
}

} // namespace
