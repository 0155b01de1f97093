// The game's online game services against a real gemtide-server: sign-in with
// the secret in its own owner-only file, reports through the game's leaderboard
// manager, the ranking load, and the queue of unsent scores across an unreachable
// server, a Redis outage and a restart of the game, each score sent once.
#include "Deployment.hpp"

#include "platform/Log.hpp"
#include "platform/Prefs.hpp"
#include "services/leaderboard/GameServicesChoice.hpp"
#include "services/leaderboard/LeaderboardManager.hpp"
#include "services/leaderboard/online/OnlineGameServices.hpp"
#include "services/leaderboard/online/ReportQueue.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using namespace gt::servertest;
using namespace std::chrono_literals;

// The main thread of these tests: posted actions wait here until the test runs them.
class MainQueue {
public:
    // The returned function keeps this queue's address, so the queue has to outlive every service
    // it is handed to. It may be called from another thread, which is why it takes the lock.
    MainThreadPost Poster() {
        return [this](std::function<void()> action) {
            std::lock_guard lock(_m);
            _actions.push_back(std::move(action));
            _posted.notify_all();
        };
    }
    // Runs posted actions until `done()` holds; false after `timeout`.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
        // Fixed once for the whole call, so several waits in a row share a single timeout.
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            std::vector<std::function<void()>> ready;
            {
                std::unique_lock lock(_m);
                // done() runs here with the mutex held, so it must not post an action itself: the
                // mutex is not recursive. A condition that already holds skips the wait.
                if (_actions.empty() && !done()) {
                    // The predicate makes a spurious wake-up wait on. At the deadline done()
                    // decides one last time, since the condition may have come true without any
                    // action.
                    if (!_posted.wait_until(lock, end, [&] { return !_actions.empty(); })) return done();
                }
                // The batch is taken out under the lock and run after its release. An action can
                // therefore post another without deadlock; the new one lands in _actions and runs
                // in the next round.
                ready.swap(_actions);
            }
            // The whole batch runs in posting order before done() is looked at again, even when
            // its first action already fulfils it.
            for (auto& a : ready)
                a();
            if (done()) return true;
        }
    }

private:
    std::mutex _m;
    std::condition_variable _posted;
    std::vector<std::function<void()>> _actions;
};

// Every log line, to show that no secret ever reaches one.
struct LogLines {
    // The sink captures this object and can be called while the test thread reads the text, hence
    // the lock on both sides.
    LogLines() {
        gt::SetLogSink([this](gt::LogKind, std::string_view line) {
            std::lock_guard lock(m);
            text += std::string(line) + "\n";
        });
    }
    // Removes the sink while the mutex and the text still exist, because members are destroyed
    // after the destructor's body.
    ~LogLines() { gt::SetLogSink(nullptr); }
    std::string All() {
        std::lock_guard lock(m);
        return text;
    }
    std::mutex m;
    std::string text;
};

// Nothing is reported when the file cannot be opened: the caller gets empty text, on which the
// JSON parse in the first test throws.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The tests hold their services as locals, so these are gone before the queue, log and folder they
// use. All sessions opened in one test share the same data folder, which is how a second one finds
// the credentials and unsent scores of the first.
struct OnlineServices : testing::Test {
    TempDir data;
    MainQueue main;
    LogLines log;
    int replays = 0;
    // Once set, this text goes with every later report until a test changes it. While it is unset,
    // each request for a replay gets a new numbered text.
    std::optional<std::string> nextReplay;

    std::unique_ptr<OnlineGameServices> Open(const std::string& address) {
        OnlineGameServices::Settings s;
        s.address = address;
        s.dataFolder = data.Path();
        // The control character at the end is deliberate: the first test expects the name to come
        // back as plain "Ann".
        s.playerName = "Ann\x07";
        // Short pauses, so that several retries fit into the ten seconds Eventually waits by
        // default.
        s.firstRetry = 100ms;
        s.longestRetry = 400ms;
        s.timeouts.connect = 1000ms;
        s.timeouts.request = 5000ms;
        return OnlineGameServices::Create(s, main.Poster(), [this]() -> std::optional<std::string> {
            if (nextReplay) return nextReplay;
            return "replay of game " + std::to_string(++replays);
        });
    }
    // The answer arrives as a posted action, so the queue must be run for it to be seen. A timeout
    // returns false like a failed sign-in, but also fails the test, so a test that expects false
    // cannot pass on silence.
    bool SignIn(OnlineGameServices& s) {
        std::optional<bool> ok;
        s.Authenticate([&](bool r) { ok = r; });
        EXPECT_TRUE(main.RunUntil([&] { return ok.has_value(); }));
        return ok.value_or(false);
    }
    // Returns on the first answer, which may be Queued; the score can then still be on its way to
    // the server.
    ReportDelivery Report(OnlineGameServices& s, std::int64_t score, const std::string& board) {
        std::optional<ReportResult> result;
        s.ReportScore(score, board, [&](ReportResult r) { result = r; });
        EXPECT_TRUE(main.RunUntil([&] { return result.has_value(); }));
        return result.value_or(ReportResult{}).delivery;
    }
    ScoreQuery Load(OnlineGameServices& s, const std::string& board) {
        std::optional<ScoreQuery> q;
        s.LoadScores(board, [&](const ScoreQuery& r) { q = r; });
        EXPECT_TRUE(main.RunUntil([&] { return q.has_value(); }));
        return q.value_or(ScoreQuery{});
    }
    // Runs the main thread until `done` holds, looking again every 50 ms.
    bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            // The condition given here never holds, so this runs whatever is posted for 50 ms and
            // comes back. It is needed because a count such as UnsentReports() is polled, and its
            // change need not wake the queue.
            main.RunUntil([] { return false; }, 50ms);
        }
        return true;
    }
    // Also the prefix of the keys in the credentials file, so it has to equal the address given to
    // Open character for character.
    std::string Url(int port) const { return "http://127.0.0.1:" + std::to_string(port); }
};

TEST_F(OnlineServices, SignInReportAndTheRankingThroughTheGamesManager) {
    Deployment d(Topology::Single);
    auto services = Open(Url(d.Server(0).Port()));
    ASSERT_TRUE(services);
    std::int32_t score = 4321;
    // No test code asks for the sign-in here: the manager starts it, and the wait below runs the
    // actions that complete it. The score is read through the callback, so both reports below send
    // 4321.
    LeaderboardManager manager(
        *services, [&] { return score; }, eBuildType::Release);
    ASSERT_TRUE(main.RunUntil([&] { return manager.LoginSuccess; }));
    EXPECT_EQ(services->LocalUserName(), "Ann") << "the server cleaned the name";
    const std::string player = services->LocalUserId();
    ASSERT_EQ(player.size(), 32u);

    // The secret is in the layer's own file, readable by the user alone, and in no log.
    const std::string file = data.Path() + "/" + OnlineGameServices::kCredentialsFile;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits from the mode; 0600 leaves reading and writing to the
    // owner and nothing to group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto stored = nlohmann::json::parse(ReadFile(file));
    // A missing key yields the default instead of an exception, so the length check below also
    // catches a secret stored under another address.
    const std::string secret = stored.value(Url(d.Server(0).Port()) + " secret", "");
    ASSERT_EQ(secret.size(), 64u);

    std::optional<ReportResult> reported;
    manager.ReportScore(LeaderboardIds::leaderboard_blitz_mode, [&](ReportResult r) { reported = r; });
    ASSERT_TRUE(main.RunUntil([&] { return reported.has_value(); }));
    EXPECT_TRUE(reported->IsSuccess());
    EXPECT_EQ(reported->delivery, ReportDelivery::Stored);
    bool successFlag = false; // a callback written for the success flag alone still fits
    manager.ReportScore(LeaderboardIds::leaderboard_endless_mode, [&](bool ok) { successFlag = ok; });
    // A failed report leaves the flag false, so failure shows up here as a timeout.
    ASSERT_TRUE(main.RunUntil([&] { return successFlag; }));

    std::optional<std::pair<UserRankInfo, std::vector<UserRankInfo>>> loaded;
    manager.LoadLeaderBoard(
        LeaderboardIds::leaderboard_blitz_mode,
        [&](UserRankInfo mine, std::vector<UserRankInfo> rows) { loaded.emplace(mine, rows); });
    ASSERT_TRUE(main.RunUntil([&] { return loaded.has_value(); }));
    // The player is alone on a fresh board, hence rank 1, and the same entry must be the single
    // row of the list.
    EXPECT_EQ(loaded->first, UserRankInfo("Ann", 1, 4321));
    ASSERT_EQ(loaded->second.size(), 1u);
    EXPECT_EQ(loaded->second[0], UserRankInfo("Ann", 1, 4321));

    // A new session signs in with the stored secret: the same player, no new secret.
    services.reset();
    // The old instance is destroyed first, so the new one can know the player just from what was
    // stored.
    services = Open(Url(d.Server(0).Port()));
    ASSERT_TRUE(SignIn(*services));
    EXPECT_EQ(services->LocalUserId(), player);
    // The log holds the lines of both sessions, so this covers the first sign-in as well as the
    // one with the stored secret.
    EXPECT_EQ(log.All().find(secret), std::string::npos) << "a secret reached the log";
    EXPECT_EQ(d.Server(0).Log().find(secret), std::string::npos);
}

TEST_F(OnlineServices, ScoresMadeOfflineWaitAndAreSentOnceAfterARestart) {
    // The port is picked before any server exists, because the same address must be dead in the
    // first half and answer in the second.
    const int port = FreePort();
    {
        auto services = Open(Url(port)); // nothing listens there yet
        EXPECT_FALSE(SignIn(*services));
        EXPECT_EQ(Report(*services, 700, LeaderboardIds::leaderboard_blitz_mode), ReportDelivery::Queued);
        EXPECT_EQ(Report(*services, 900, LeaderboardIds::leaderboard_endless_mode), ReportDelivery::Queued);
        EXPECT_EQ(services->UnsentReports(), 2u);
    } // the game quits with both scores unsent
    // Opened after the services are gone, so the count comes from the disk and not from their
    // memory.
    gt::FilePrefs file(data.Path(), OnlineGameServices::kQueueFile);
    EXPECT_EQ(ReportQueue(file).Reports().size(), 2u) << "the queue is in its file";

    RedisServer redis;
    GameServer server(redis.Address(), {"--unverified"}, port);
    auto services = Open(Url(port));
    // The game sends what waited as soon as the server answers, signing in on the way.
    ASSERT_TRUE(Eventually([&] { return services->IsAuthenticated() && services->UnsentReports() == 0; }));
    EXPECT_EQ(Load(*services, LeaderboardIds::leaderboard_endless_mode).scores.size(), 1u);
    const TestClient client(server.Port());
    // Asks the server directly, so the check does not depend on the game's own loading code.
    const auto blitz = client.Get("/v1/boards/blitz/top").body["entries"];
    ASSERT_EQ(blitz.size(), 1u);
    EXPECT_EQ(blitz[0]["score"], 700);
    EXPECT_EQ(client.Get("/v1/boards/endless/top").body["entries"][0]["score"], 900);

    // Nothing is left to send again: a further restart sends nothing.
    services.reset();
    // A newly opened file again, to see what is stored. The temporary prefs object lives until the
    // end of the statement, long enough for the queue that refers to it.
    EXPECT_TRUE(
        ReportQueue(*std::make_unique<gt::FilePrefs>(data.Path(), OnlineGameServices::kQueueFile)).Empty());
    gt::server::RedisConnection c({"127.0.0.1", redis.Port()}, 1000ms);
    EXPECT_EQ(c.Command({"GET", "gt:{b:blitz}:seq"}).text, "1") << "the blitz score was stored exactly once";
}

TEST_F(OnlineServices, TheQueueKeepsAScoreThroughARedisOutage) {
    Deployment d(Topology::Single);
    auto services = Open(Url(d.Server(0).Port()));
    ASSERT_TRUE(SignIn(*services));
    // Sign-in is already done and the game server keeps running, so the report reaches a live
    // server that has lost its storage.
    d.Primary().Kill();
    EXPECT_EQ(Report(*services, 321, LeaderboardIds::leaderboard_blitz_mode), ReportDelivery::Queued);
    EXPECT_EQ(services->UnsentReports(), 1u);
    d.Primary().Start();
    // The worker retries on its own, with a growing pause.
    ASSERT_TRUE(Eventually([&] { return services->UnsentReports() == 0; }));
    const ScoreQuery q = Load(*services, LeaderboardIds::leaderboard_blitz_mode);
    ASSERT_EQ(q.scores.size(), 1u);
    EXPECT_EQ(q.scores[0].value, 321);
}

TEST_F(OnlineServices, AServerThatRestartsBetweenRequestsDoesNotEndTheGame) {
    RedisServer redis;
    const int port = FreePort();
    // Held by pointer so the server can be replaced while Redis, and the player stored in it,
    // stays up.
    auto server =
        std::make_unique<GameServer>(redis.Address(), std::vector<std::string>{"--unverified"}, port);
    auto services = Open(Url(port));
    ASSERT_TRUE(SignIn(*services)); // leaves a kept-alive connection behind
    server->Kill();
    // The new server is constructed before the assignment destroys the old one. Without the Kill
    // above, both would want the same port.
    server = std::make_unique<GameServer>(redis.Address(), std::vector<std::string>{"--unverified"}, port);
    // Whether the first try is stored or queued depends on how the dead connection is noticed, so
    // both are accepted. A refusal would drop the score.
    const ReportDelivery first = Report(*services, 11, LeaderboardIds::leaderboard_blitz_mode);
    EXPECT_NE(first, ReportDelivery::Refused);
    ASSERT_TRUE(Eventually([&] { return services->UnsentReports() == 0; }));
    EXPECT_EQ(TestClient(port).Get("/v1/boards/blitz/top").body["entries"].size(), 1u);
}

// A peer that answers the sign-in, then drops the connection in the middle of a
// large report: the report is neither lost nor refused, it waits in the queue.
TEST_F(OnlineServices, AConnectionLostInTheMiddleOfAReportOnlyQueuesIt) {
    // The address below leaves the port at zero, so the system picks one and getsockname reads it
    // back.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Listening starts before the thread does, so a connection made before accept runs waits in
    // the backlog instead of being refused.
    ASSERT_EQ(listen(listener, 4), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    // Takes a single connection and closes the listener afterwards, so the sign-in and the report
    // must share it and later retries find nobody.
    std::thread peer([listener] {
        const int c = accept(listener, nullptr, nullptr);
        char buf[4096];
        std::string got;
        // The headers may arrive in pieces, so the end marker is searched in all the text so far
        // and not in the latest piece.
        while (got.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = read(c, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        const std::string body = R"({"player":")" + std::string(32, 'a') + R"(","name":"Ann"})";
        // The exact length lets the client finish reading the answer while the connection stays
        // open for the report.
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\n\r\n" + body;
        [[maybe_unused]] auto w = write(c, reply.data(), reply.size());
        [[maybe_unused]] auto r = read(c, buf, sizeof buf); // the start of the report
        close(c);                                           // gone while the report is still being written
        close(listener);
    });
    // Stored beforehand so the game signs in as a known player; the peer's fixed answer names the
    // same 32-letter id.
    gt::FilePrefs(data.Path(), OnlineGameServices::kCredentialsFile, gt::FileAccess::OwnerOnly)
        .SetStrings(
            {{Url(port) + " player", std::string(32, 'a')}, {Url(port) + " secret", std::string(64, 'b')}});
    auto services = Open(Url(port));
    ASSERT_TRUE(SignIn(*services));
    nextReplay = std::string(16u << 20, 'r'); // far more than the socket buffers hold
    // Writing to a connection the other side has closed raises SIGPIPE by default, which would end
    // the whole test program, so reaching the next line matters too.
    EXPECT_EQ(Report(*services, 12, LeaderboardIds::leaderboard_blitz_mode), ReportDelivery::Queued);
    peer.join();
}

TEST_F(OnlineServices, ARefusedScoreLeavesTheQueueAndAGameWithoutReplayIsNotSent) {
    TempDir dir;
    const std::string verifier = dir.Path() + "/verifier";
    // The temporary stream is closed at the end of the statement, so the script is complete before
    // anything runs it. exec replaces the shell, so signals to the verifier reach the probe
    // itself.
    std::ofstream(verifier) << "#!/bin/sh\nexec '" << ProbeProgram() << "' script \"$@\"\n";
    chmod(verifier.c_str(), 0700);
    Deployment d(Topology::Single, {"--verifier", verifier});
    auto services = Open(Url(d.Server(0).Port()));
    ASSERT_TRUE(SignIn(*services));

    // The replay doubles as the verifier's instructions: the probe exits with the number before
    // the first space and prints the rest. Here that is exit code 1 and "unknown-rules
    // version=99".
    nextReplay = "1 unknown-rules version=99";
    EXPECT_EQ(Report(*services, 50, LeaderboardIds::leaderboard_blitz_mode), ReportDelivery::Refused);
    EXPECT_NE(log.All().find("update the game"), std::string::npos) << log.All();
    nextReplay = "1 mismatch turn=4";
    EXPECT_EQ(Report(*services, 60, LeaderboardIds::leaderboard_blitz_mode), ReportDelivery::Refused);
    EXPECT_EQ(services->UnsentReports(), 0u) << "a final refusal is not sent again";
    // Exit code 0, with a mode and score that agree with the board and the 70 reported below.
    nextReplay = "0 verified mode=blitz score=70 steps=3600";
    EXPECT_EQ(Report(*services, 70, LeaderboardIds::leaderboard_blitz_mode), ReportDelivery::Stored);

    // A set but empty replay, unlike an unset nextReplay, which would supply a numbered text.
    nextReplay = std::string();
    EXPECT_EQ(Report(*services, 80, LeaderboardIds::leaderboard_blitz_mode), ReportDelivery::Refused);
    EXPECT_NE(log.All().find("no replay to prove its score"), std::string::npos);
    EXPECT_EQ(Report(*services, 80, "no-such-board"), ReportDelivery::Refused);
}

TEST_F(OnlineServices, OverHttpsTheServersCertificateIsChecked) {
    TempDir dir;
    const std::string key = dir.Path() + "/key.pem", cert = dir.Path() + "/cert.pem";
    // The address is also put in subjectAltName, where clients look when they connect to an IP
    // address. The key has no passphrase, so the server can load it unattended.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                             "subjectAltName=IP:127.0.0.1 -keyout " +
                             key + " -out " + cert + " 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    Deployment d(Topology::Single, {"--unverified", "--tls-cert", cert, "--tls-key", key});
    const std::string url = "https://127.0.0.1:" + std::to_string(d.Server(0).Port());

    auto untrusting = Open(url); // the system's authorities do not know this certificate
    EXPECT_FALSE(SignIn(*untrusting));
    untrusting.reset();

    // Filled in by hand because Open leaves caFile unset. The certificate is self-signed, so it
    // serves as its own authority.
    OnlineGameServices::Settings s;
    s.address = url;
    s.dataFolder = data.Path();
    s.caFile = cert;
    auto services = OnlineGameServices::Create(s, main.Poster(), [] { return std::string("a game"); });
    ASSERT_TRUE(SignIn(*services));
    EXPECT_EQ(Report(*services, 5, LeaderboardIds::leaderboard_blitz_mode), ReportDelivery::Stored);
}

TEST_F(OnlineServices, TheSettingSelectsTheBackend) {
    gt::MemoryPrefs identity;
    GameServicesSetup setup;
    // The setup keeps a pointer, so each SetString below is seen by the next MakeGameServices
    // call.
    setup.identity = &identity;
    setup.local.databasePath = data.Path() + "/leaderboards.sqlite";
    setup.online.dataFolder = data.Path();
    setup.post = main.Poster();
    // The cast gives null for the other backend, so each check proves which class was made.
    EXPECT_TRUE(dynamic_cast<LocalGameServices*>(MakeGameServices(setup).get())) << "local by default";
    identity.SetString(kLeaderboardServerKey, "http://127.0.0.1:1");
    EXPECT_TRUE(dynamic_cast<OnlineGameServices*>(MakeGameServices(setup).get()));
    identity.SetString(kLeaderboardServerKey, "ftp://example");
    EXPECT_TRUE(dynamic_cast<LocalGameServices*>(MakeGameServices(setup).get()))
        << "a bad address keeps local boards";
    // The stored setting is still the bad address here, so an online result shows that the
    // override comes first.
    setup.addressOverride = "http://127.0.0.1:1"; // GEMTIDE_LEADERBOARD_SERVER, for this run
    EXPECT_TRUE(dynamic_cast<OnlineGameServices*>(MakeGameServices(setup).get()));
    // The override is still set, so this flag outranks both it and the stored setting.
    setup.onlineAllowed = false; // a run without a data folder (headless, tests)
    EXPECT_TRUE(dynamic_cast<LocalGameServices*>(MakeGameServices(setup).get()));
}

} // namespace
