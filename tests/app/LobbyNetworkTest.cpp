// No lobby frame waits for the network: the main scene's lobby with its
// catalogue on a local server that trickles every byte (the table and every
// icon), stepped frame by frame with each frame's wall time measured while the
// download runs. Downloads run on the web client's own thread, so the longest
// frame stays a frame's work, far below the download's length.
#include "../platform/net/NetTestSupport.hpp"
#include "app/Assembly.hpp"
#include "app/HeadlessGame.hpp"
#include "lobby/Lobby.hpp"
#include "platform/Log.hpp"
#include "platform/ui/Button.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

namespace {

TEST(LobbyNetwork, NoLobbyFrameWaitsForASlowCatalogue) {
    nettest::TestServer http;
    const std::string table = "category,name,icon,packagename\n"
                              "Casual,Pebble Pilot,pebble_pilot,com.gemtidestudio.pebblepilot\n"
                              "Action,Rocket Rake,rocket_rake,com.gemtidestudio.rocketrake\n";
    const std::string icon = nettest::MakePng(64, 64);
    // Every answer comes a few bytes at a time, 40 ms apart: well over a second in all.
    const auto trickle = [&http](const std::string& body) {
        return [&http, body](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [&http, body](std::size_t offset, httplib::DataSink& sink) {
                    if (http.Stopping()) return false;
                    if (offset >= body.size()) {
                        sink.done();
                        return true;
                    }
                    http.Nap(40ms);
                    const std::size_t n = std::min<std::size_t>(body.size() - offset, body.size() / 24 + 1);
                    return sink.write(body.data() + offset, n);
                });
        };
    };
    http.server.Get("/MoreGame/Datas/AppConfig.csv", trickle(table));
    http.server.Get(R"(/MoreGame/Images/(\w+)\.png)", trickle(icon));
    http.Start();
    ::setenv("GEMTIDE_STORAGE_URL", http.Url("/").c_str(), 1);

    HeadlessGame::Settings s;
    s.bot = false;
    s.scene = Options::Scene::Lobby;
    s.drawing = true; // each frame drawn, as the window draws them
    auto run = std::make_unique<HeadlessGame>(s);
    ::unsetenv("GEMTIDE_STORAGE_URL");
    ASSERT_TRUE(run->Ok());
    Lobby& lobby = run->Game()->LobbyScreen();
    double longest = 0;
    int frames = 0;
    const auto started = std::chrono::steady_clock::now();
    while (!lobby.CatalogueReady() && std::chrono::steady_clock::now() - started < 20s) {
        const auto t0 = std::chrono::steady_clock::now();
        run->Step(true);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // The first frames rasterise the lobby's art; the download has barely begun then.
        if (frames >= 5) longest = std::max(longest, ms);
        ++frames;
        std::this_thread::sleep_for(2ms);
    }
    const double downloadMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(lobby.CatalogueReady()) << "the trickled catalogue arrives";
    EXPECT_TRUE(lobby._moreGamesBtn->ActiveSelf());
    gt::Log("LobbyNetwork: {} frames during a {:.0f} ms download, the longest {:.1f} ms", frames, downloadMs,
            longest);
    EXPECT_GT(downloadMs, 900.0) << "the download really was slow";
    EXPECT_LT(longest, 250.0) << "a frame waited for the network";
    run.reset();
    http.Stop();
}

} // namespace
