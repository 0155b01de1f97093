// The more-games catalogue against a real HTTP server on 127.0.0.1 and against
// the shipped storage folder: the loading sequence's results, rows that are
// outside input gone wrong, icons missing or too big, store links, and frames
// that never wait for the network.
#include "services/MoreGameManager.hpp"
#include "platform/Assets.hpp"
#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/headless/RecordingUrlOpener.hpp"
#include "platform/net/CurlWebClient.hpp"
#include "services/ServiceSettings.hpp"

#include "platform/net/NetTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace std::chrono_literals;
using App = MoreGameManager::AppConfigData;
using Cat = MoreGameManager::eAppCategory;

namespace {

// Each test fills a table and a set of icons, which the fixture's HTTP handlers serve, and has a
// MoreGameManager load them through a CurlWebClient. Answers reach the test's thread through a
// queue, so nothing arrives until the test pumps it, and engine frames are stepped along with it.
// The client is built from the limits on first use, so a test changes limits before it asks for a
// manager. Log lines are collected in the fixture, where tests count them or check that there are
// none.
constexpr const char* kHeader = "category|ALL Casual or Action,name,icon,packagename\n";
constexpr const char* kStore = "https://play.google.com/store/apps/details?id=";

// Stands in for the lobby's popup and records what the manager tells it. A test that cares about
// order points `result` at the optional its own callback fills; each Init then notes whether that
// callback had already run. With no pointer set, the note is false.
struct RecordingPopup : MoreGameManager::Popup {
    std::vector<std::vector<std::string>> inits; // the names of each Init, in order
    std::vector<bool> resultsSeenAtInit;         // whether _onComplete had run already
    const std::optional<bool>* result = nullptr;
    int opens = 0, closes = 0, releases = 0;
    void Init(const std::vector<App>& list) override {
        std::vector<std::string> names;
        for (const App& a : list)
            names.push_back(a.Name);
        inits.push_back(names);
        resultsSeenAtInit.push_back(result && result->has_value());
    }
    void Open() override { ++opens; }
    void Close() override { ++closes; }
    void Release() override { ++releases; }
};

class MoreGameManagerTest : public ::testing::Test {
protected:
    // Routes are registered before the server starts. The handlers read the fixture's members at
    // request time, so a test can fill the table and icons afterwards and change them between
    // loads.
    void SetUp() override {
        auto& s = http.server;
        s.Get(R"(/store/MoreGame/Datas/AppConfig.csv)",
              [this](const httplib::Request&, httplib::Response& res) {
                  // Counts downloads of the table, which is how the once-per-run test tells a
                  // repeated load from an ignored one.
                  ++tableRequests;
                  // The status and the body are set independently, so a test can send a perfectly
                  // good catalogue with an error status.
                  res.status = tableStatus;
                  res.set_content(table, "text/csv");
              });
        s.Get(R"(/store/MoreGame/Images/([\w.-]+)\.png)",
              [this](const httplib::Request& req, httplib::Response& res) {
                  // The captured part is the icon's name without ".png", the same key the tests
                  // use in `icons`. A name with no entry becomes a 404, which is how a test makes
                  // an icon go missing.
                  const auto it = icons.find(req.matches[1]);
                  if (it == icons.end()) {
                      res.status = 404;
                      return;
                  }
                  res.set_content(it->second, "image/png");
              });
        s.Get(R"(/slow/MoreGame/Datas/AppConfig.csv)",
              [this](const httplib::Request&, httplib::Response& res) {
                  // About 3 KB a second for a second: slow, but above the low-speed limit. (Sent as
                  // octet-stream, which the server does not compress: every byte comes when sent.)
                  res.set_chunked_content_provider(
                      "application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
                          // Returning false breaks off the transfer, so stopping the server does
                          // not have to wait for the rest of the table.
                          if (http.Stopping()) return false;
                          if (offset >= table.size()) {
                              sink.done();
                              return true;
                          }
                          http.Nap(100ms);
                          // The last piece may be shorter: an 83-byte table goes out in a single
                          // write after one nap of 100 ms.
                          const std::size_t n = std::min<std::size_t>(300, table.size() - offset);
                          return sink.write(table.data() + offset, n);
                      });
              });
        s.Get(R"(/slow/MoreGame/Images/([\w.-]+)\.png)",
              [this](const httplib::Request& req, httplib::Response& res) {
                  http.Nap(300ms);
                  res.set_content(icons.at(req.matches[1]), "image/png");
              });
        http.Start();
        limits.connectTimeout = 3s; // several icons connect at once; the accept queue is short
        limits.totalTimeout = 3s;
        limits.lowSpeedTime = 1s;
        limits.maxIconBytes = 256 * 1024;
        // The sink captures the fixture, so TearDown has to put the old one back before the
        // fixture is destroyed.
        _old = gt::SetLogSink([this](gt::LogKind, std::string_view line) { log.emplace_back(line); });
    }
    void TearDown() override {
        // Handlers read the fixture: the server stops (ending any nap) before the fixture goes,
        // after the client has closed its kept-alive connections.
        web.reset();
        http.Stop();
        gt::SetLogSink(_old);
    }

    // Built on the first call and then shared by the managers of a test. Limits set after that
    // call are not meant to reach it.
    gt::CurlWebClient& Web() {
        if (!web) web = std::make_unique<gt::CurlWebClient>(limits, main.Dispatcher());
        return *web;
    }
    std::unique_ptr<MoreGameManager> Manager(const std::string& storage) {
        auto m = std::make_unique<MoreGameManager>(Web(), opener);
        m->StorageURL = storage;
        return m;
    }

    static void Frame() { gt::Engine::Step(1.0f / 60.0f); }

    // Init, then frames until the answer; the answer and how many there were.
    std::optional<bool> Load(MoreGameManager& m, int* answers = nullptr) {
        std::optional<bool> result;
        int count = 0;
        m.Init([&](bool r) {
            ++count;
            result = r;
        });
        // Checked before the queue is pumped for the first time: an answer must come in a later
        // frame, never from inside Init.
        EXPECT_FALSE(result.has_value()) << "answered inside Init";
        main.RunUntil([&] { return result.has_value(); }, 10s, Frame);
        // Runs frames for 30 ms more after the answer, so that a second, unwanted answer would
        // still be counted.
        main.RunUntil([] { return false; }, 30ms, Frame);
        if (answers) *answers = count;
        return result;
    }

    nettest::TestServer http;
    nettest::MainQueue main;
    gt::WebLimits limits;
    std::unique_ptr<gt::CurlWebClient> web;
    gt::RecordingUrlOpener opener;
    std::string table;
    int tableStatus = 200;
    int tableRequests = 0;
    std::map<std::string, std::string> icons;
    std::vector<std::string> log;

private:
    gt::LogSink _old;
};

TEST_F(MoreGameManagerTest, TheShippedCatalogueLoadsWithEveryIcon) {
    const ServiceSettings settings = ServiceSettings::Defaults(gt::AssetDir());
    // The shipped catalogue is read from the asset folder and not from the test server, so the
    // client has to be given that folder as its file root before Manager() builds it.
    limits.fileRoot = settings.web.fileRoot;
    auto m = Manager(settings.storageUrl);
    int answers = 0;
    EXPECT_EQ(Load(*m, &answers), true);
    EXPECT_EQ(answers, 1);
    const auto& list = m->AppConfigDataList();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[2].Name, "Moss, Moons and Mushrooms"); // a quoted comma stays in its cell
    EXPECT_EQ(list[2].Category, Cat::Casual);
    EXPECT_EQ(list[1].Category, Cat::Action);
    EXPECT_EQ(list[0].URL, std::string(kStore) + "com.gemtidestudio.pebblepilot");
    for (const App& a : list) {
        ASSERT_TRUE(a.Sprite) << a.IconName;
        EXPECT_EQ(a.Sprite->width, 192);
        EXPECT_EQ(a.Sprite->height, 192);
    }
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(MoreGameManagerTest, AMissingIconLeavesItsAppWithoutAPicture) {
    // Two gets no entry in `icons`, so its download ends in a 404. One and Three have different
    // sizes, 64 and 32, so a picture attached to the wrong row would show in the width checked
    // below.
    table = std::string(kHeader) + "Casual,One,one,com.example.one\n" + "Action,Two,two,com.example.two\n" +
            "Casual,Three,three,com.example.three\n";
    icons["one"] = nettest::MakePng(64, 64);
    icons["three"] = nettest::MakePng(32, 32);
    auto m = Manager(http.Url("/store/"));
    RecordingPopup popup;
    std::optional<bool> seen;
    popup.result = &seen;
    m->SetPopup(&popup);
    // Init is called directly here and not through Load, because the popup must watch the very
    // optional that this callback sets.
    m->Init([&](bool r) { seen = r; });
    main.RunUntil([&] { return seen.has_value(); }, 10s, Frame);
    EXPECT_EQ(seen, true);
    const auto& list = m->AppConfigDataList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].Sprite);
    EXPECT_FALSE(list[1].Sprite);
    ASSERT_TRUE(list[2].Sprite);
    EXPECT_EQ(list[2].Sprite->width, 32);
    // The popup was filled, once, before the lobby heard the result.
    ASSERT_EQ(popup.inits.size(), 1u);
    EXPECT_EQ(popup.inits[0], (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_FALSE(popup.resultsSeenAtInit[0]);
}

TEST_F(MoreGameManagerTest, NoUsableCatalogueGivesFalse) {
    struct Case {
        const char* what;
        std::string table;
        int status;
    };
    // A valid table, so in the last two cases only the status can be the reason for the failure.
    const std::string good = std::string(kHeader) + "Casual,One,one,com.example.one\n";
    // The explicit length 16 on the binary case keeps its zero bytes; as a plain C string it would
    // end after the first 8 bytes.
    const std::vector<Case> cases = {
        {"header only", kHeader, 200},
        {"empty", "", 200},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 200},
        {"html", "<html><body>Not here</body></html>", 200},
        {"no such columns", "a,b,c\n1,2,3\n", 200},
        // A failed download is never read as the catalogue, whatever its body says.
        {"server error", good, 500},
        {"forbidden", good, 403},
    };
    for (const Case& c : cases) {
        table = c.table;
        tableStatus = c.status;
        auto m = Manager(http.Url("/store/"));
        EXPECT_EQ(Load(*m), false) << c.what;
        EXPECT_TRUE(m->AppConfigDataList().empty()) << c.what;
    }
    auto noStorage = Manager("");
    EXPECT_EQ(Load(*noStorage), false);
    // Starting and stopping a second server gives an address whose port has just been closed, so
    // the connection fails with no outside host involved.
    nettest::TestServer gone;
    gone.Start();
    const std::string nobody = gone.Url("/store/");
    gone.Stop();
    EXPECT_EQ(Load(*Manager(nobody)), false);
}

TEST_F(MoreGameManagerTest, RowsWithBadCellsAreSkippedWithALogLine) {
    // Each bad row breaks one rule. The category must match exactly, including case. The icon must
    // be a plain file name, with no path, leading dot or query. The package must have at least two
    // parts separated by dots, none starting with a digit. The last bad row simply lacks a cell.
    // Good rows stand first and last, which shows that a bad row does not end the reading.
    table = std::string(kHeader) + "Casual,Kept,kept,com.example.kept\n" +
            "Puzzle,Unknown category,a,com.example.a\n" + "casual,Wrong case,b,com.example.b\n" +
            "Action,Climbs out,../../secret,com.example.c\n" + "Action,Hidden,.hidden,com.example.d\n" +
            "Action,Slashed,dir/icon,com.example.e\n" + "Casual,Query,icon?x=1,com.example.f\n" +
            "Casual,Script,g,javascript:alert(1)\n" + "Casual,Path,h,com.example/../../x\n" +
            "Casual,One part,i,example\n" + "Casual,Digit first,j,com.1example.j\n" + "Casual,Short row,k\n" +
            "ALL,Also kept,also,org.example.also_kept\n";
    icons["kept"] = nettest::MakePng(16, 16);
    icons["also"] = nettest::MakePng(16, 16);
    auto m = Manager(http.Url("/store/"));
    EXPECT_EQ(Load(*m), true);
    const auto& list = m->AppConfigDataList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Name, "Kept");
    EXPECT_EQ(list[1].Name, "Also kept");
    EXPECT_EQ(list[1].Category, Cat::ALL);
    const auto skipped = std::count_if(
        log.begin(), log.end(), [](const std::string& l) { return l.find("skipped") != std::string::npos; });
    // Thirteen rows minus the two kept leaves eleven, so each skipped row is logged once.
    EXPECT_EQ(skipped, 11);
    for (const std::string& l : log)
        EXPECT_EQ(l.find('\n'), std::string::npos) << l;
}

TEST_F(MoreGameManagerTest, IconsOverTheirCapsAreLeftOut) {
    table = std::string(kHeader) + "Casual,Fine,fine,com.example.fine\n" +
            "Casual,Wide,wide,com.example.wide\n" + "Casual,Heavy,heavy,com.example.heavy\n" +
            "Casual,Fake,fake,com.example.fake\n";
    // The side limit is inclusive: 512 by 512 is taken, while 513 by 64 is refused for its width
    // alone, although it has far fewer pixels.
    icons["fine"] = nettest::MakePng(512, 512);
    icons["wide"] = nettest::MakePng(513, 64);
    icons["heavy"] = nettest::MakePng(300, 300, true); // about 350 KB of noise
    // Sent with the type image/png like the others, so it is the content that has to give it away.
    icons["fake"] = "<svg></svg>";
    // Guards the test itself: if the noise ever packed to less than the 262144-byte cap, the heavy
    // icon would no longer test anything.
    ASSERT_GT(icons["heavy"].size(), 256u * 1024u);
    auto m = Manager(http.Url("/store/"));
    EXPECT_EQ(Load(*m), true);
    const auto& list = m->AppConfigDataList();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_TRUE(list[0].Sprite);
    EXPECT_FALSE(list[1].Sprite);
    EXPECT_FALSE(list[2].Sprite);
    EXPECT_FALSE(list[3].Sprite);
}

TEST_F(MoreGameManagerTest, TheCatalogueLoadsOncePerRun) {
    table = std::string(kHeader) + "Casual,One,one,com.example.one\n";
    icons["one"] = nettest::MakePng(16, 16);
    auto m = Manager(http.Url("/store/"));
    // Two callers during one load: one download, both answered.
    std::vector<bool> answers;
    // Both calls are made before any frame runs, so the second one finds the load under way and
    // has to join it.
    m->Init([&](bool r) { answers.push_back(r); });
    m->Init([&](bool r) { answers.push_back(r); });
    EXPECT_TRUE(m->IsLoading());
    main.RunUntil([&] { return answers.size() == 2; }, 10s, Frame);
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
    EXPECT_EQ(m->AppConfigDataList().size(), 1u);
    // Loaded: a later Init does nothing at all.
    int late = 0;
    m->Init([&](bool) { ++late; });
    // Nothing is expected to happen, so there is no condition to wait for. 100 ms of frames gives
    // a wrong answer or a second download time to show.
    main.RunUntil([] { return false; }, 100ms, Frame);
    EXPECT_EQ(late, 0);
    EXPECT_EQ(tableRequests, 1);

    // A failed load is tried again by the next Init.
    auto retry = Manager(http.Url("/store/"));
    tableStatus = 500;
    EXPECT_EQ(Load(*retry), false);
    tableStatus = 200;
    EXPECT_EQ(Load(*retry), true);
    // One request came from the first manager and two from this one, the failed try and the
    // repeat.
    EXPECT_EQ(tableRequests, 3);
}

TEST_F(MoreGameManagerTest, StorePagesOpenOnlyInTheStoresForm) {
    table = std::string(kHeader) + "Action,One,one,com.example.one\n";
    auto m = Manager(http.Url("/store/"));
    RecordingPopup popup;
    m->SetPopup(&popup);
    EXPECT_EQ(Load(*m), true);
    EXPECT_TRUE(m->OpenURL(m->AppConfigDataList()[0].URL));
    EXPECT_EQ(opener.opened, (std::vector<std::string>{std::string(kStore) + "com.example.one"}));
    // These differ from a good page in one way each: another host, an extra parameter, no package,
    // a script, and http in place of https.
    for (const std::string& bad :
         {std::string("https://evil.example/store/apps/details?id=com.example.one"),
          std::string(kStore) + "com.example.one&referrer=x", std::string(kStore),
          std::string("javascript:alert(1)"),
          std::string("http://play.google.com/store/apps/details?id=com.example.one")})
        EXPECT_FALSE(m->OpenURL(bad)) << bad;
    EXPECT_EQ(opener.opened.size(), 1u);
    // A store address that is no https page is refused as well.
    m->GoogleStoreURL = "http://play.google.com/store/apps/details?id=";
    // This address does begin with the configured store address, so matching the beginning is not
    // enough; the scheme is checked as well.
    EXPECT_FALSE(m->OpenURL("http://play.google.com/store/apps/details?id=com.example.one"));

    // The game's own page, as an outdated build opens it, has the same form.
    const ServiceSettings settings = ServiceSettings::Defaults(gt::AssetDir());
    EXPECT_TRUE(StorePage::Open(opener, settings.googleStoreUrl,
                                StorePage::PageOf(settings.googleStoreUrl, settings.packageName)));
    EXPECT_EQ(opener.opened.back(), std::string(kStore) + "com.gemtidestudio.gemtide");
    // A name that is not a package gives an empty page, and an empty string does not open as a
    // store page.
    EXPECT_EQ(StorePage::PageOf(settings.googleStoreUrl, "not a package"), "");

    m->OpenPopup();
    m->ClosePopup();
    m->Release();
    EXPECT_EQ(popup.opens, 1);
    EXPECT_EQ(popup.closes, 1);
    EXPECT_EQ(popup.releases, 1);
}

TEST_F(MoreGameManagerTest, AManagerGoneMidLoadNeverAnswers) {
    table = std::string(kHeader) + "Casual,One,one,com.example.one\n";
    icons["one"] = nettest::MakePng(16, 16);
    int answers = 0;
    {
        auto m = Manager(http.Url("/slow/"));
        m->Init([&](bool) { ++answers; });
        // The table is one piece and arrives after about 100 ms, while the icon takes 300 ms more.
        // After 150 ms the manager is therefore normally destroyed while its icon is on the way.
        main.RunUntil([] { return false; }, 150ms, Frame);
    }
    // Long enough for the one-row table and its icon to have arrived.
    main.RunUntil([] { return false; }, 600ms, Frame);
    EXPECT_EQ(answers, 0);
}

TEST_F(MoreGameManagerTest, NoFrameWaitsForASlowDownload) {
    // A catalogue that takes about a second to arrive, and icons that take 300 ms each.
    table = kHeader;
    // With its long name each row is 490 bytes, so six rows and the 52-byte header make 2992. Sent
    // 300 bytes at a time that is ten pieces with a 100 ms nap before each, which gives the full
    // second expected below. The names contain a comma, so they are quoted.
    for (int i = 0; i < 6; ++i) {
        table +=
            fmt::format("Casual,\"App {0}, {1}\",icon{0},com.example.app{0}\n", i, std::string(450, 'n'));
        icons[fmt::format("icon{}", i)] = nettest::MakePng(192, 192);
    }
    limits.lowSpeedTime = 3s; // slow on purpose: the low-speed limit is not what this is about
    auto m = Manager(http.Url("/slow/"));
    std::optional<bool> result;
    double longest = 0;
    int frames = 0;
    const auto start = std::chrono::steady_clock::now();
    m->Init([&](bool r) { result = r; });
    // The ten-second bound ends the loop when no answer comes, and the check on the result then
    // fails instead of the test hanging.
    while (!result && std::chrono::steady_clock::now() - start < 10s) {
        const auto t0 = std::chrono::steady_clock::now();
        // The pump is timed together with the frame, because decoding or parsing done in a
        // delivered answer would hold up the game just as a wait would.
        main.Pump();
        Frame();
        longest = std::max(
            longest,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        ++frames;
        // Sleeps outside the timed part, so the pause does not count towards the longest frame.
        std::this_thread::sleep_for(1ms);
    }
    const double total =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result, true) << (log.empty() ? "" : log.front());
    EXPECT_GT(total, 1000.0); // the download really was slow...
    EXPECT_LT(longest, 20.0); // ...and no frame waited for it
    std::printf("slow catalogue: %.0f ms over %d frames, longest frame %.2f ms\n", total, frames, longest);
}

} // namespace
