// The version check against a real HTTP server on 127.0.0.1: current,
// outdated, and every way the check can fail (garbage, a 500, nobody there, a
// silent server, a trickle), each answered exactly once on the main thread in a
// later frame; plus the shipped default document.
#include "services/RemoteConfig.hpp"
#include "platform/Assets.hpp"
#include "platform/Log.hpp"
#include "platform/net/CurlWebClient.hpp"
#include "player/Config.hpp"
#include "services/CloudManager.hpp"
#include "services/ServiceSettings.hpp"

#include "platform/net/NetTestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;
using Packet = CloudManager::VersionCheckPacket;

namespace {

// Serves small version documents, and several kinds of broken server, to a CloudManager and checks
// the packet its version check answers with. Check() does one complete round: it builds a client
// and a manager, starts the check, pumps the queue until the reply comes and returns what was
// seen. The limits are read when the client is built, so a test can change them between rounds.
// Tests that need two checks at once, or a manager that goes away early, build these objects
// themselves. Log lines are collected because a failed check has to explain itself in one line.
class RemoteConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = http.server;
        s.Get(R"(/doc/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            res.set_content(documents.at(req.matches[1]), "application/json");
        });
        s.Get("/status/500", [](const httplib::Request&, httplib::Response& res) {
            // The body is a good document, so only the status can make this check fail.
            res.status = 500;
            res.set_content(R"({"AppBundleVersion": "13"})", "application/json"); // an error is no answer
        });
        s.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            // Far longer than the total time limit, so the client gives up first.
            http.Nap(10s);
            res.set_content(R"({"AppBundleVersion": "13"})", "application/json");
        });
        s.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json",
                                             [this](std::size_t, httplib::DataSink& sink) {
                                                 if (http.Stopping()) return false;
                                                 http.Nap(100ms);
                                                 // One space every 100 ms, without end. Leading
                                                 // spaces are legal in JSON, so nothing received is
                                                 // wrong in itself and only a time or speed limit can
                                                 // end the download.
                                                 return sink.write(" ", 1);
                                             });
        });
        http.Start();
        limits.connectTimeout = 2s;
        // Kept short because the silent and the trickling server each use up a limit before their
        // check can fail.
        limits.totalTimeout = 1500ms;
        limits.lowSpeedTime = 1s;
        _old = gt::SetLogSink([this](gt::LogKind, std::string_view line) { log.emplace_back(line); });
    }
    void TearDown() override {
        // Handlers read the fixture: the server stops (ending any nap) before the fixture goes.
        http.Stop();
        gt::SetLogSink(_old);
    }

    struct Reply {
        std::optional<Packet> packet;
        int count = 0;
        // Set if the reply came before CheckVersion returned, which must not happen even when the
        // address is refused outright.
        bool insideCall = false;
    };
    // One check of `version` against `url`, pumped to its reply.
    Reply Check(const std::string& url, std::int32_t version = Config::AppBundleVersion) {
        gt::CurlWebClient web(limits, main.Dispatcher());
        CloudManager cloud(web, main.Dispatcher(), url);
        Reply reply;
        cloud.RemoteConfig_().CheckVersion(version, [&reply](Packet p) {
            ++reply.count;
            reply.packet = p;
        });
        // Read before the queue is pumped, so a count above zero here can only come from inside
        // the call.
        reply.insideCall = reply.count != 0;
        EXPECT_TRUE(main.RunUntil([&] { return reply.count > 0; }, 10s)) << url;
        // Goes on pumping for 30 ms after the first reply so that a second one would be counted.
        main.RunUntil([] { return false; }, 30ms);
        return reply;
    }

    nettest::TestServer http;
    nettest::MainQueue main;
    gt::WebLimits limits;
    std::map<std::string, std::string> documents;
    std::vector<std::string> log;

private:
    gt::LogSink _old;
};

TEST_F(RemoteConfigTest, ThePublishedVersionDecidesCurrentOrOutdated) {
    struct Case {
        const char* name;
        std::string document;
        bool isLastVersion;
    };
    // A build is outdated only if the published number is higher. For build 13, a published 14
    // gives false, while 13 and 12 both give true. The number may be a JSON number or a string,
    // and spaces around it are ignored.
    const std::vector<Case> cases = {
        {"same", R"({"AppBundleVersion": "13", "AppBundleVersion_iOS": "13"})", true},
        {"newer", R"({"AppBundleVersion": "14", "AppBundleVersion_iOS": "14"})", false},
        {"older", R"({"AppBundleVersion": "12"})", true},
        {"number", R"({"AppBundleVersion": 14})", false},
        {"spaced", R"({"AppBundleVersion": " 13 "})", true},
        // The other platform's number is not this build's business.
        {"ios", R"({"AppBundleVersion": "13", "AppBundleVersion_iOS": "99"})", true},
    };
    for (const Case& c : cases)
        documents[c.name] = c.document;
    for (const Case& c : cases) {
        const Reply r = Check(http.Url(std::string("/doc/") + c.name));
        ASSERT_TRUE(r.packet) << c.name;
        EXPECT_EQ(r.count, 1) << c.name;
        EXPECT_FALSE(r.insideCall) << c.name;
        EXPECT_TRUE(r.packet->IsDone) << c.name;
        EXPECT_EQ(r.packet->IsLastVersion, c.isLastVersion) << c.name;
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(RemoteConfigTest, EveryFailureAnswersOnceWithBothFlagsFalse) {
    documents["html"] = "<html><body>Service unavailable</body></html>";
    documents["array"] = R"(["AppBundleVersion", 14])";
    documents["nokey"] = R"({"SomethingElse": "14"})";
    documents["words"] = R"({"AppBundleVersion": "fourteen"})";
    // Eleven digits do not fit in the 32-bit version number, whose largest value is 2147483647, so
    // the text is refused and not wrapped or cut.
    documents["huge"] = R"({"AppBundleVersion": "99999999999"})";
    // Refused as a whole: reading just the leading 13 would wrongly report the build as current.
    documents["float"] = R"({"AppBundleVersion": "13.5"})";
    documents["empty"] = "";
    nettest::TestServer gone;
    gone.Start();
    const std::string nobody = gone.Url("/doc/same");
    gone.Stop();

    // The list covers bad documents, error statuses, a closed port, the two time limits, and
    // addresses that cannot be fetched at all. Each must look the same to the caller.
    const std::vector<std::string> urls = {
        http.Url("/doc/html"),  http.Url("/doc/array"),
        http.Url("/doc/nokey"), http.Url("/doc/words"),
        http.Url("/doc/huge"),  http.Url("/doc/float"),
        http.Url("/doc/empty"), http.Url("/status/500"),
        http.Url("/missing"),   nobody,
        http.Url("/hang"),      http.Url("/trickle"),
        "ftp://127.0.0.1/doc",  "",
    };
    for (const std::string& url : urls) {
        // Cleared for each address, so the count below belongs to this check alone.
        log.clear();
        const Reply r = Check(url);
        ASSERT_TRUE(r.packet) << url;
        EXPECT_EQ(r.count, 1) << url;
        EXPECT_FALSE(r.insideCall) << url;
        EXPECT_FALSE(r.packet->IsDone) << url;
        EXPECT_FALSE(r.packet->IsLastVersion) << url;
        EXPECT_EQ(log.size(), 1u) << url; // one line says why
    }
}

TEST_F(RemoteConfigTest, FetchedValuesBecomeTheActiveOnes) {
    documents["same"] = R"({"AppBundleVersion": "13", "AppBundleVersion_iOS": "21", "Nested": {"a": 1}})";
    gt::CurlWebClient web(limits, main.Dispatcher());
    CloudManager cloud(web, main.Dispatcher(), http.Url("/doc/same"));
    RemoteConfig& config = cloud.RemoteConfig_();
    // Before the first fetch there is no value, not even a default.
    EXPECT_FALSE(config.GetValue("AppBundleVersion"));
    int replies = 0;
    config.CheckVersion(13, [&](Packet) { ++replies; });
    config.CheckVersion(14, [&](Packet) { ++replies; }); // two checks at once answer separately
    ASSERT_TRUE(main.RunUntil([&] { return replies == 2; }, 5s));
    EXPECT_EQ(config.GetValue(config._key_Android), "13");
    EXPECT_EQ(config.GetValue(config._key_iOS), "21");
    // Only plain values are kept; an object under a key reads as if the key were absent.
    EXPECT_FALSE(config.GetValue("Nested"));
}

TEST_F(RemoteConfigTest, NoReplyRunsAfterTheManagerIsGone) {
    documents["same"] = R"({"AppBundleVersion": "13"})";
    gt::CurlWebClient web(limits, main.Dispatcher());
    int replies = 0;
    // The manager's own posts are counted, so it can go while its reply waits in the queue.
    int posted = 0;
    // Only the manager posts through this wrapper; the client keeps the plain dispatcher. The
    // count therefore rises when the manager queues its reply, not when the download is delivered.
    auto counting = [this, &posted](std::function<void()> action) {
        ++posted;
        main.Dispatcher()(std::move(action));
    };
    auto cloud = std::make_unique<CloudManager>(web, counting, http.Url("/doc/same"));
    cloud->RemoteConfig_().CheckVersion(13, [&](Packet) { ++replies; });
    // Stops as soon as the reply is queued. The zero below confirms that it has not run yet, so
    // the manager is destroyed in exactly that gap.
    ASSERT_TRUE(main.RunUntil([&] { return posted == 1; }, 5s));
    EXPECT_EQ(replies, 0);
    cloud.reset();
    main.RunUntil([] { return false; }, 100ms);
    EXPECT_EQ(replies, 0);

    // And a check whose download is still running when the manager goes.
    cloud = std::make_unique<CloudManager>(web, main.Dispatcher(), http.Url("/hang"));
    cloud->RemoteConfig_().CheckVersion(13, [&](Packet) { ++replies; });
    // Long enough for the download to start and well short of the server's 10 s nap, so the
    // request is still open at the reset.
    main.RunUntil([] { return false; }, 100ms);
    cloud.reset();
    main.RunUntil([] { return false; }, 100ms);
    EXPECT_EQ(replies, 0);
}

TEST_F(RemoteConfigTest, TheShippedDocumentSaysThisBuildIsCurrent) {
    const ServiceSettings settings = ServiceSettings::Defaults(gt::AssetDir());
    // The shipped address is read from the asset folder, which the client allows only below its
    // file root.
    limits.fileRoot = settings.web.fileRoot;
    const Reply r = Check(settings.versionUrl);
    ASSERT_TRUE(r.packet);
    EXPECT_TRUE(r.packet->IsDone);
    EXPECT_TRUE(r.packet->IsLastVersion);
    // Only the shipped folder is readable: the same address without it is refused.
    limits.fileRoot.clear();
    // Check() builds a new client each time, so the cleared root takes effect here. The refusal
    // still comes as a normal reply, which is why the packet can be read.
    EXPECT_FALSE(Check(settings.versionUrl).packet->IsDone);
}

} // namespace
