// The headless web: canned answers and shipped files arrive through the
// dispatcher under the same rules as real downloads.
#include "platform/headless/CannedWebClient.hpp"
#include "platform/Log.hpp"

#include "platform/net/NetTestSupport.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

using gt::WebError;
using gt::WebResult;

namespace {

// Gives each test a directory with one shipped file, small limits and a queue that is pumped by
// hand, so an answer arrives only when the test lets it. Ask() makes one request, checks that
// nothing came back inside the call, then pumps and returns the result.
class CannedWebClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's files.
        dir = std::filesystem::temp_directory_path() / fmt::format("gemtide-canned-{}", ::getpid());
        std::filesystem::create_directories(dir);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a request reads it.
        std::ofstream(dir / "shipped.txt") << "shipped";
        limits.fileRoot = dir.string();
        limits.maxDocumentBytes = 10;
        limits.maxIconWidth = limits.maxIconHeight = 32;
        // The sink is shared by the whole process, so the old one is kept for TearDown to put
        // back.
        _old = gt::SetLogSink([](gt::LogKind, std::string_view) {});
    }
    void TearDown() override {
        gt::SetLogSink(_old);
        std::filesystem::remove_all(dir);
    }

    std::optional<WebResult> Ask(gt::CannedWebClient& web, const std::string& url, bool icon = false) {
        std::optional<WebResult> got;
        // Writes to a local by reference, which holds because the queue is pumped before Ask()
        // returns.
        auto done = [&](WebResult r) { got = std::move(r); };
        gt::WebRequest req = icon ? web.GetImage(url, done) : web.GetText(url, done);
        EXPECT_FALSE(got.has_value()) << "answered inside the call";
        main.Pump();
        return got;
    }

    std::filesystem::path dir;
    gt::WebLimits limits;
    nettest::MainQueue main;

private:
    gt::LogSink _old;
};

TEST_F(CannedWebClientTest, AnswersFollowTheRulesOfRealDownloads) {
    gt::CannedWebClient web(limits, main.Dispatcher());
    web.Serve("https://example.test/doc", "canned");
    // Eleven bytes, one more than the limit of 10.
    web.Serve("https://example.test/big", "eleven char");
    web.Serve("https://example.test/gone", "", 500);
    web.Fail("https://example.test/slow", WebError::TooSlow);
    web.Serve("https://example.test/icon.png", nettest::MakePng(16, 16));
    // Only the width, 64, breaks the limit of 32; one side is enough for a refusal.
    web.Serve("https://example.test/huge.png", nettest::MakePng(64, 16));

    EXPECT_EQ(Ask(web, "https://example.test/doc")->body, "canned");
    EXPECT_EQ(Ask(web, gt::FileUrl((dir / "shipped.txt").string()))->body, "shipped");
    EXPECT_EQ(Ask(web, "https://example.test/big")->error, WebError::TooLarge);
    EXPECT_EQ(Ask(web, "https://example.test/gone")->status, 500);
    EXPECT_EQ(Ask(web, "https://example.test/slow")->error, WebError::TooSlow);
    EXPECT_EQ(Ask(web, "https://example.test/unknown")->status, 404);
    EXPECT_EQ(Ask(web, "ftp://example.test/doc")->error, WebError::SchemeRefused);
    // A file URL is not refused for its scheme alone: the shipped file above lies under
    // `fileRoot`, this one does not.
    EXPECT_EQ(Ask(web, "file:///etc/hostname")->error, WebError::SchemeRefused);
    const auto icon = Ask(web, "https://example.test/icon.png", true);
    ASSERT_TRUE(icon->image);
    EXPECT_EQ(icon->image->width, 16);
    EXPECT_EQ(Ask(web, "https://example.test/huge.png", true)->error, WebError::ImageTooLarge);
    // One entry per Ask() above, so refused schemes and unknown addresses are recorded too.
    EXPECT_EQ(web.Asked().size(), 10u);
}

TEST_F(CannedWebClientTest, ACancelledRequestNeverCallsBack) {
    gt::CannedWebClient web(limits, main.Dispatcher());
    web.Serve("https://example.test/doc", "canned");
    int calls = 0;
    gt::WebRequest req = web.GetText("https://example.test/doc", [&](WebResult) { ++calls; });
    req.Cancel();
    // Cancelling does not take the queued answer back: the queue still runs it, and it ends
    // without reaching the callback.
    EXPECT_EQ(main.Pump(), 1); // the answer was on its way
    EXPECT_EQ(calls, 0);
}

} // namespace
