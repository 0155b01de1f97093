// The real download path against a real HTTP server on 127.0.0.1: answers reach
// the main thread, and every limit holds (time-outs, the low-speed limit, body
// and picture caps, redirects, schemes, file folders, cancellation).
#include "platform/net/CurlWebClient.hpp"
#include "platform/Log.hpp"
#include "platform/net/CurlLibrary.hpp"

#include "platform/net/NetTestSupport.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

using namespace std::chrono_literals;
using gt::WebError;
using gt::WebResult;

namespace {

using Clock = std::chrono::steady_clock;

gt::WebLimits ShortLimits() {
    gt::WebLimits l;
    l.connectTimeout = 300ms;
    l.totalTimeout = 1500ms;
    l.lowSpeedBytesPerSecond = 1024;
    l.lowSpeedTime = 1s;
    l.maxDocumentBytes = 1000;
    l.maxIconBytes = 64 * 1024;
    l.maxIconWidth = 128;
    l.maxIconHeight = 128;
    l.maxRedirects = 5;
    return l;
}

class CurlWebClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = http.server;
        s.Get("/doc", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        s.Get("/status/500", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        s.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            http.Nap(10s);
            res.set_content("late", "text/plain");
        });
        s.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            // 10 bytes every 100 ms: 100 bytes a second, far below the low-speed limit (as
            // octet-stream, which the server sends uncompressed, byte for byte as written).
            res.set_chunked_content_provider("application/octet-stream",
                                             [this](std::size_t, httplib::DataSink& sink) {
                                                 if (http.Stopping()) return false;
                                                 http.Nap(100ms);
                                                 return sink.write("0123456789", 10);
                                             });
        });
        s.Get("/exact", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(1000, 'x'), "text/plain");
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(1001, 'x'), "text/plain");
        });
        s.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            // No length up front: the cap has to catch it while it arrives.
            res.set_chunked_content_provider("application/octet-stream",
                                             [](std::size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= 3000) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return sink.write(std::string(600, 'y').data(), 600);
                                             });
        });
        s.Get("/big-compressed", [](const httplib::Request&, httplib::Response& res) {
            // Text the server compresses to a few bytes: the cap counts what it unpacks to.
            res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= 3000) {
                    sink.done();
                    return true;
                }
                return sink.write(std::string(600, 'z').data(), 600);
            });
        });
        s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        s.Get("/to-https", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(fmt::format("https://127.0.0.1:{}/doc", http.Port()));
        });
        s.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            if (left == 0)
                res.set_content("arrived", "text/plain");
            else
                res.set_redirect("/hop/" + std::to_string(left - 1));
        });
        s.Get("/icon.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(nettest::MakePng(64, 48), "image/png");
        });
        s.Get("/wide.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(nettest::MakePng(600, 4), "image/png");
        });
        s.Get("/noise.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(nettest::MakePng(128, 128, true),
                            "image/png"); // about 64 KB of noise plus headers
        });
        s.Get("/not.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("GIF89a and then nothing", "image/gif");
        });
        http.Start();
        _oldSink = gt::SetLogSink([this](gt::LogKind, std::string_view line) { log.emplace_back(line); });
    }
    void TearDown() override {
        // Handlers read the fixture: the server stops (ending any nap) before the fixture goes,
        // after the client has closed its kept-alive connections.
        client.reset();
        http.Stop();
        gt::SetLogSink(_oldSink);
    }

    gt::CurlWebClient& Client() {
        if (!client) client = std::make_unique<gt::CurlWebClient>(limits, main.Dispatcher());
        return *client;
    }

    enum class Kind { Text, Icon };
    // One request, pumped to its answer; also how long the answer took.
    WebResult Fetch(const std::string& url, Kind kind = Kind::Text,
                    std::chrono::milliseconds* took = nullptr) {
        std::optional<WebResult> got;
        int calls = 0;
        auto done = [&](WebResult r) {
            ++calls;
            got = std::move(r);
        };
        const auto start = Clock::now();
        gt::WebRequest req = kind == Kind::Text ? Client().GetText(url, done) : Client().GetImage(url, done);
        EXPECT_TRUE(main.RunUntil([&] { return got.has_value(); }, 10s)) << url;
        if (took) *took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        main.RunUntil([] { return false; }, 20ms); // a second answer would show up here
        EXPECT_EQ(calls, 1) << url;
        EXPECT_FALSE(req.Pending());
        return got.value_or(WebResult{WebError::Failed, 0, "no answer", {}, {}});
    }

    nettest::TestServer http;
    nettest::MainQueue main;
    gt::WebLimits limits = ShortLimits();
    std::unique_ptr<gt::CurlWebClient> client;
    std::vector<std::string> log;

private:
    gt::LogSink _oldSink;
};

TEST_F(CurlWebClientTest, AnswersArriveOnTheMainThreadThroughTheDispatcher) {
    std::optional<WebResult> got;
    std::thread::id ranOn;
    gt::WebRequest req = Client().GetText(http.Url("/doc"), [&](WebResult r) {
        ranOn = std::this_thread::get_id();
        got = std::move(r);
    });
    EXPECT_TRUE(req.Pending());
    // Nothing arrives until the main thread runs what was posted.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(got.has_value());
    ASSERT_TRUE(main.RunUntil([&] { return got.has_value(); }, 5s));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(got->Ok());
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "hello");
    EXPECT_FALSE(req.Pending());
    EXPECT_TRUE(log.empty());
}

TEST_F(CurlWebClientTest, ServerErrorsAndMissingServersFailWithOneLogLine) {
    const WebResult e500 = Fetch(http.Url("/status/500"));
    EXPECT_EQ(e500.error, WebError::HttpStatus);
    EXPECT_EQ(e500.status, 500);
    EXPECT_TRUE(e500.body.empty()); // an error page is never handed on as the document
    const WebResult e404 = Fetch(http.Url("/nothing-here"));
    EXPECT_EQ(e404.error, WebError::HttpStatus);
    EXPECT_EQ(e404.status, 404);

    // A port nobody listens on.
    nettest::TestServer gone;
    gone.Start();
    const std::string url = gone.Url("/doc");
    gone.Stop();
    std::chrono::milliseconds took{};
    const WebResult refused = Fetch(url, Kind::Text, &took);
    EXPECT_EQ(refused.error, WebError::Unreachable);
    EXPECT_LT(took, 1000ms);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].find("/status/500"), std::string::npos);
}

TEST_F(CurlWebClientTest, ASilentServerEndsAtTheTotalTimeOut) {
    limits.lowSpeedTime = 5s; // silence is also slow; here the total time-out comes first
    std::chrono::milliseconds took{};
    const WebResult r = Fetch(http.Url("/hang"), Kind::Text, &took);
    EXPECT_EQ(r.error, WebError::Timeout);
    EXPECT_GE(took, 1400ms);
    EXPECT_LT(took, 2500ms);
}

TEST_F(CurlWebClientTest, ATricklingServerEndsAtTheLowSpeedLimit) {
    limits.totalTimeout = 8s; // so the low-speed limit, not the total, ends it
    std::chrono::milliseconds took{};
    const WebResult r = Fetch(http.Url("/trickle"), Kind::Text, &took);
    EXPECT_EQ(r.error, WebError::TooSlow) << r.detail;
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 3000ms);
}

TEST_F(CurlWebClientTest, ANoAnswerConnectEndsAtTheConnectTimeOut) {
    // A listener whose accept queue is full: the kernel drops further handshakes,
    // as an unreachable host would.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t len = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        const int f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(f, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(f);
    }
    std::this_thread::sleep_for(50ms);

    std::chrono::milliseconds took{};
    const WebResult r =
        Fetch(fmt::format("http://127.0.0.1:{}/doc", ntohs(addr.sin_port)), Kind::Text, &took);
    EXPECT_EQ(r.error, WebError::ConnectTimeout) << r.detail;
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 1400ms); // well before the total time-out
    for (int f : fillers)
        close(f);
    close(listener);
}

TEST_F(CurlWebClientTest, BodiesOverTheCapAreRefusedWithOrWithoutALength) {
    EXPECT_EQ(Fetch(http.Url("/exact")).body.size(), 1000u);
    EXPECT_EQ(Fetch(http.Url("/big")).error, WebError::TooLarge);
    EXPECT_EQ(Fetch(http.Url("/big-chunked")).error, WebError::TooLarge);
    EXPECT_EQ(Fetch(http.Url("/big-compressed")).error, WebError::TooLarge);
}

TEST_F(CurlWebClientTest, RedirectsStayOnTheirSchemeAndEndAfterFive) {
    EXPECT_EQ(Fetch(http.Url("/hop/5")).body, "arrived");
    EXPECT_EQ(Fetch(http.Url("/hop/6")).error, WebError::TooManyRedirects);
    EXPECT_EQ(Fetch(http.Url("/to-file")).error, WebError::RedirectRefused);
    EXPECT_EQ(Fetch(http.Url("/to-https")).error, WebError::RedirectRefused);
    limits.maxRedirects = 0;
    client.reset();
    EXPECT_EQ(Fetch(http.Url("/hop/1")).error, WebError::TooManyRedirects);
}

TEST_F(CurlWebClientTest, IconsAreDecodedOffTheMainThreadWithinTheirCaps) {
    const WebResult ok = Fetch(http.Url("/icon.png"), Kind::Icon);
    ASSERT_TRUE(ok.Ok()) << ok.detail;
    ASSERT_TRUE(ok.image);
    EXPECT_EQ(ok.image->width, 64);
    EXPECT_EQ(ok.image->height, 48);
    EXPECT_EQ(ok.image->rgba.size(), 64u * 48u * 4u);
    EXPECT_EQ(ok.image->rgba[0], 40);
    EXPECT_EQ(ok.image->rgba[3], 255);

    EXPECT_EQ(Fetch(http.Url("/wide.png"), Kind::Icon).error, WebError::ImageTooLarge);
    EXPECT_EQ(Fetch(http.Url("/noise.png"), Kind::Icon).error, WebError::TooLarge);
    const WebResult notPng = Fetch(http.Url("/not.png"), Kind::Icon);
    EXPECT_EQ(notPng.error, WebError::NotAnImage);
    EXPECT_FALSE(notPng.image);
}

TEST_F(CurlWebClientTest, OnlyHttpHttpsAndTheShippedFolderMayBeFetched) {
    const auto dir = std::filesystem::temp_directory_path() / fmt::format("gemtide-net-{}", ::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "root" / "sub");
    std::ofstream(dir / "root" / "sub" / "in side.txt") << "shipped";
    std::ofstream(dir / "outside.txt") << "private";
    std::filesystem::create_symlink(dir / "outside.txt", dir / "root" / "link.txt");
    limits.fileRoot = (dir / "root").string();

    EXPECT_EQ(Fetch(gt::FileUrl((dir / "root" / "sub" / "in side.txt").string())).body, "shipped");
    struct Case {
        std::string url;
        WebError error;
    };
    const std::vector<Case> refused = {
        {"file://" + (dir / "root" / ".." / "outside.txt").string(), WebError::SchemeRefused},
        {"file://" + (dir / "root" / "sub" / "%2e%2e" / "%2e%2e" / "outside.txt").string(),
         WebError::SchemeRefused},
        {gt::FileUrl((dir / "root" / "link.txt").string()), WebError::SchemeRefused},
        {gt::FileUrl((dir / "outside.txt").string()), WebError::SchemeRefused},
        {"file://elsewhere" + (dir / "root" / "sub" / "in side.txt").string(), WebError::BadAddress},
        {gt::FileUrl((dir / "root" / "missing.txt").string()), WebError::Unreachable},
        {"ftp://127.0.0.1/doc", WebError::SchemeRefused},
        {"gopher://127.0.0.1/doc", WebError::SchemeRefused},
        {"javascript:alert(1)", WebError::BadAddress},
        {"data:text/plain,hello", WebError::BadAddress},
        {"no address at all", WebError::BadAddress},
        {"", WebError::BadAddress},
    };
    for (const Case& c : refused)
        EXPECT_EQ(Fetch(c.url).error, c.error) << c.url;

    // Without a shipped folder no file address is read at all.
    limits.fileRoot.clear();
    client.reset();
    EXPECT_EQ(Fetch(gt::FileUrl((dir / "root" / "sub" / "in side.txt").string())).error,
              WebError::SchemeRefused);
    std::filesystem::remove_all(dir);
}

// The shipped folder is read without curl, as curl's file transfers answered it: a run that only
// reads that folder never loads the library, which comes with the first web address.
TEST_F(CurlWebClientTest, ShippedFilesAnswerAsBeforeWithoutLoadingCurl) {
    const auto dir = std::filesystem::temp_directory_path() / fmt::format("gemtide-files-{}", ::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "folder");
    const auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return gt::FileUrl((dir / name).string());
    };
    limits.fileRoot = dir.string();
    // The test runs in a process of its own (ctest); run after other tests in one process, it
    // finds curl loaded by them and can only check the answers.
    const bool loadedBefore = gt::net::CurlLoaded();
    const std::string doc = write("doc.txt", "catalogue");
    const std::string empty = write("empty.txt", "");
    const std::string exact = write("exact.txt", std::string(1000, 'x'));
    const std::string big = write("big.txt", std::string(1001, 'x'));
    const std::string icon = write("icon.png", nettest::MakePng(64, 48));
    const std::string wide = write("wide.png", nettest::MakePng(600, 4));
    const std::string notPng = write("not.png", "plain text");

    EXPECT_EQ(Fetch(doc).body, "catalogue");
    const WebResult none = Fetch(empty);
    EXPECT_TRUE(none.Ok()) << none.detail;
    EXPECT_EQ(none.body, "");
    EXPECT_EQ(Fetch(exact).body.size(), 1000u);
    const WebResult over = Fetch(big);
    EXPECT_EQ(over.error, WebError::TooLarge);
    EXPECT_EQ(over.detail, "the body is over 1000 bytes");
    EXPECT_EQ(Fetch(gt::FileUrl((dir / "missing.txt").string())).error, WebError::Unreachable);
    const WebResult picture = Fetch(icon, Kind::Icon);
    ASSERT_TRUE(picture.image) << picture.detail;
    EXPECT_EQ(picture.image->width, 64);
    EXPECT_EQ(picture.image->height, 48);
    EXPECT_EQ(Fetch(wide, Kind::Icon).error, WebError::ImageTooLarge);
    EXPECT_EQ(Fetch(notPng, Kind::Icon).error, WebError::NotAnImage);
    // Spellings of the same file: the scheme in capitals, the local host named, one slash,
    // a query and a fragment (not part of the path), a letter escaped.
    const std::string path = (dir / "doc.txt").generic_string();
    for (const std::string& url :
         {"FILE://" + path, "file://localhost" + path, "file://127.0.0.1" + path, "file:" + path,
          "file://" + path + "?v=2#top", "file://" + path.substr(0, path.size() - 3) + "%74xt"}) {
        const WebResult r = Fetch(url);
        EXPECT_EQ(r.body, "catalogue") << url << ": " << r.detail;
    }
    struct Case {
        std::string url;
        WebError error;
    };
    const std::vector<Case> refused = {
        {"file://elsewhere" + path, WebError::BadAddress},
        {"file://" + path + " x", WebError::BadAddress},
        {"file://" + path.substr(0, path.size() - 3) + "%01xt", WebError::BadAddress},
        // A folder is no file (curl's transfer answered one as an empty document).
        {"file://" + (dir / "folder").generic_string(), WebError::Unreachable},
    };
    for (const Case& c : refused)
        EXPECT_EQ(Fetch(c.url).error, c.error) << c.url;
    if (!loadedBefore) {
        EXPECT_FALSE(gt::net::CurlLoaded()) << "only files were read";
    }

    EXPECT_EQ(Fetch(http.Url("/doc")).body, "hello");
    EXPECT_TRUE(gt::net::CurlLoaded());
    std::filesystem::remove_all(dir);
}

TEST_F(CurlWebClientTest, CancelledRequestsAndAGoneClientNeverCallBack) {
    int calls = 0;
    gt::WebRequest cancelled = Client().GetText(http.Url("/hang"), [&](WebResult) { ++calls; });
    cancelled.Cancel();
    EXPECT_FALSE(cancelled.Pending());
    {
        gt::WebRequest dropped = Client().GetText(http.Url("/doc"), [&](WebResult) { ++calls; });
    } // the handle goes: so does the answer, even one already on its way
    gt::WebRequest orphan = Client().GetText(http.Url("/hang"), [&](WebResult) { ++calls; });
    main.RunUntil([] { return false; }, 300ms);

    const auto start = Clock::now();
    client.reset(); // abandons the hanging transfer
    EXPECT_LT(Clock::now() - start, 1000ms);
    main.RunUntil([] { return false; }, 100ms);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(orphan.Pending()); // its answer will never come; cancelling is still safe
    orphan.Cancel();
}

TEST_F(CurlWebClientTest, ManyTransfersRunSideBySide) {
    // A hanging request does not hold up the ones behind it. Four at once stay within the
    // test server's accept queue, even when a sanitizer slows its accepting down.
    limits.totalTimeout = 8s;
    limits.lowSpeedTime = 8s;
    std::optional<WebResult> slow;
    gt::WebRequest hang = Client().GetText(http.Url("/hang"), [&](WebResult r) { slow = std::move(r); });
    std::vector<std::optional<WebResult>> quick(4);
    std::vector<gt::WebRequest> reqs;
    for (std::size_t i = 0; i < quick.size(); ++i)
        reqs.push_back(
            Client().GetImage(http.Url("/icon.png"), [&quick, i](WebResult r) { quick[i] = std::move(r); }));
    ASSERT_TRUE(main.RunUntil(
        [&] { return std::all_of(quick.begin(), quick.end(), [](const auto& q) { return q.has_value(); }); },
        5s));
    EXPECT_FALSE(slow.has_value());
    for (const auto& q : quick)
        EXPECT_TRUE(q->Ok() && q->image) << gt::ToString(q->error) << " " << q->detail;
}

} // namespace
