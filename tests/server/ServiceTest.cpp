// The service around the leaderboards on one server: health, Redis going away
// in the middle of reports, rate limits and whose address they count, how the
// verifier's answers decide a report, the content folder, HTTPS and the key file.
#include "Deployment.hpp"

#include "online/Crypto.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace gt::servertest;
using namespace std::chrono_literals;
using nlohmann::json;

// The tests start their own Redis and server processes with the options in question, send HTTP
// requests and judge the status, the reason and what was stored. Some also look behind the
// service, at Redis keys, the server's log, its counts of refusals or a file the scripted verifier
// appends to. Nothing carries over between tests, because processes and folders go away with the
// objects that own them. Within a test the order matters, as limits, counts and board entries
// build up from one request to the next.
TEST(Service, HealthFollowsRedis) {
    Deployment d(Topology::Single);
    EXPECT_EQ(d.Writer().Get("/health").status, 200);
    d.Primary().Kill();
    EXPECT_EQ(d.Writer().Get("/health").status, 503);
    // With a single Redis there is no replica to fall back on, so reads fail together with health.
    const Reply top = d.Writer().Get("/v1/boards/blitz/top");
    EXPECT_EQ(top.status, 503);
    EXPECT_EQ(top.Error(), "the leaderboard storage is unavailable; try again later");
    // Start returns only once Redis answers PING, so the next requests must succeed at the first
    // try, without a retry loop.
    d.Primary().Start();
    EXPECT_EQ(d.Writer().Get("/health").status, 200);
    EXPECT_EQ(d.Writer().Get("/v1/boards/blitz/top").status, 200);
    EXPECT_NE(d.Server(0).Log().find("Redis primary"), std::string::npos) << "one line says Redis went away";
}

// Reports from several players while Redis is killed and brought back from its
// append-only file: every acknowledged report survives, nothing is half written,
// and resending what failed stores each game exactly once.
TEST(Service, RedisGoingAwayInTheMiddleLosesNothingAndWritesNothingByHalves) {
    // The player and address limits are set to 0 because the threads report as fast as they can,
    // and a 429 would fail the status check below. The append-only file syncs every write, which
    // is what lets acknowledged reports survive a SIGKILL.
    Deployment d(Topology::Single, {"--unverified", "--rate-player", "0", "--rate-address", "0"}, {0, true});
    constexpr int kPlayers = 4;
    std::vector<Credentials> players;
    for (int i = 0; i < kPlayers; ++i)
        players.push_back(d.Writer().SignIn("P" + std::to_string(i)));

    // One record per report, failed ones included. The replay text is kept because its hash is the
    // report's id, so a resend has to carry exactly the same text. Status 0 means that no HTTP
    // answer came back.
    struct Sent {
        int player;
        std::int64_t score;
        std::string replay;
        int status;
    };
    // Guards `sent` while the reporting threads run; after they are joined the list is read
    // without it.
    std::mutex m;
    std::vector<Sent> sent;
    std::atomic<bool> stop{false};
    std::atomic<int> unavailable{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kPlayers; ++p)
        threads.emplace_back([&, p] {
            // Scores rise by one, so each report beats the player's previous one. The replay text
            // contains both player and score, so no two games share an id.
            for (std::int64_t score = 1; !stop; ++score) {
                const std::string replay = "game " + std::to_string(p) + "/" + std::to_string(score);
                const Reply r =
                    d.Writer().Report(players[static_cast<std::size_t>(p)], "blitz", score, replay);
                if (r.status == 503) {
                    ++unavailable;
                    EXPECT_EQ(r.Error(), "the leaderboard storage is unavailable; try again later");
                } else if (r.status != 0) {
                    EXPECT_EQ(r.status, 200) << r.body;
                }
                // The report is recorded before the loop is left, so the one that failed is on the
                // list to be resent.
                std::lock_guard lock(m);
                sent.push_back({p, score, replay, r.status});
                if (r.status != 200) break; // the game keeps this one in its queue and stops sending
            }
        });
    // The first pause lets some reports be acknowledged, the second lets the threads run into the
    // outage. Setting `stop` then ends the threads that have not already left their loop.
    std::this_thread::sleep_for(300ms);
    d.Primary().Kill(); // SIGKILL: no chance to finish anything
    std::this_thread::sleep_for(300ms);
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_GT(unavailable.load(), 0) << "the reports ran into the outage";
    d.Primary().Start();

    // Right after the restart: every entry is whole, every acknowledged report is there.
    std::map<std::string, std::int64_t> bestAcked;
    // Only a 200 counts as a promise. A player's first lookup creates a 0, which any reported
    // score exceeds, since scores start at 1.
    for (const auto& s : sent)
        if (s.status == 200) {
            auto& b = bestAcked[players[static_cast<std::size_t>(s.player)].player];
            b = std::max(b, s.score);
        }
    ASSERT_FALSE(bestAcked.empty());
    const auto ranking = d.Redis({"ZRANGE", "gt:{b:blitz}:rank", "0", "-1", "WITHSCORES"});
    const auto entries = d.Redis({"HGETALL", "gt:{b:blitz}:entry"});
    // Both replies are flat lists of pairs, member and score in one, player and entry in the
    // other, so equal lengths mean equal numbers of players.
    ASSERT_EQ(ranking.items.size(), entries.items.size()) << "one ranking member per entry";
    for (std::size_t i = 0; i + 1 < entries.items.size(); i += 2) {
        const std::string& player = entries.items[i].text;
        const auto score = d.Redis({"ZSCORE", "gt:{b:blitz}:rank", entries.items[i + 1].text});
        ASSERT_FALSE(score.IsNil()) << "an entry points at a missing ranking member";
        // The stored score may be higher than the best acknowledged one: if 41 was answered and 42
        // was written just before the kill cut off its answer, Redis holds 42. A lower score would
        // mean a loss.
        EXPECT_GE(std::stoll(score.text), bestAcked[player]) << "an acknowledged report was lost";
    }
    for (const auto& s : sent) {
        if (s.status != 200) continue;
        // The marker is keyed by the hash of the replay and holds the player who reported it, so
        // each acknowledged game must have one.
        const auto marker = d.Redis({"GET", "gt:{b:blitz}:report:" + gt::online::Sha256Hex(s.replay)});
        EXPECT_EQ(marker.text, players[static_cast<std::size_t>(s.player)].player);
    }

    // The game resends what got no answer; each is stored once.
    for (const auto& s : sent) {
        // A report without a 200 may still have been written before Redis died. Its resend then
        // comes back as "duplicate", which is as good an outcome as storing it now.
        if (s.status == 200) continue;
        Reply r;
        for (int attempt = 0; attempt < 50 && r.status != 200; ++attempt) {
            r = d.Writer().Report(players[static_cast<std::size_t>(s.player)], "blitz", s.score, s.replay);
            if (r.status != 200) std::this_thread::sleep_for(50ms);
        }
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_TRUE(r.body["status"] == "stored" || r.body["status"] == "kept" ||
                    r.body["status"] == "duplicate");
    }
    // By now every report has been accepted, whatever its first status, so the expected best is
    // taken over the whole list and must match exactly.
    std::map<int, std::int64_t> top;
    for (const auto& s : sent)
        top[s.player] = std::max(top[s.player], s.score);
    for (const auto& [p, score] : top) {
        const Reply own =
            d.Writer().Get("/v1/boards/blitz/players/" + players[static_cast<std::size_t>(p)].player);
        EXPECT_EQ(own.body["score"], score);
    }
    EXPECT_EQ(d.Writer().Get("/v1/boards/blitz/top").body["entries"].size(),
              static_cast<std::size_t>(kPlayers));
}

TEST(Service, RateLimitsCountTheRealClient) {
    // One server believes the loopback proxy's X-Forwarded-For, the other does not.
    Deployment plain(Topology::Single,
                     {"--unverified", "--rate-signin", "3", "--rate-player", "4", "--rate-read", "5"});
    // The header names a different client each time, but all three sign-ins count against the
    // loopback peer. The fourth is refused although its forwarded address is new.
    for (int i = 0; i < 3; ++i)
        plain.Writer().SignIn("N", {{"X-Forwarded-For", "198.51.100." + std::to_string(i)}});
    Reply r = plain.Writer().Post("/v1/signin", "{}", {{"X-Forwarded-For", "198.51.100.99"}});
    EXPECT_EQ(r.status, 429) << "a forwarded address from an untrusted peer is ignored";
    EXPECT_EQ(r.Reason(), "rate-signin");

    // Here the forwarded address is the one counted: three sign-ins use up the first client's
    // limit, and the second client starts with its own.
    Deployment proxied(Topology::Single, {"--unverified", "--rate-signin", "3", "--rate-player", "4",
                                          "--trusted-proxy", "127.0.0.1"});
    Credentials player;
    for (int i = 0; i < 3; ++i)
        player = proxied.Writer().SignIn("N", {{"X-Forwarded-For", "198.51.100.1"}});
    EXPECT_EQ(proxied.Writer().Post("/v1/signin", "{}", {{"X-Forwarded-For", "198.51.100.1"}}).status, 429);
    EXPECT_EQ(proxied.Writer().Post("/v1/signin", "{}", {{"X-Forwarded-For", "198.51.100.2"}}).status, 201)
        << "another client behind the proxy has its own limit";

    // Per player: four signed requests a minute, whatever they are.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(proxied.Writer().Report(player, "blitz", i, "r" + std::to_string(i)).status, 200);
    r = proxied.Writer().Report(player, "blitz", 9, "r9");
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(r.Reason(), "rate-player");

    // Reads: five a second per address, in each server process.
    int refused = 0;
    // Of eight quick reads, five fit the limit and three should be refused. Only two are required,
    // because on a slow machine the reads may spread out enough to let one more through.
    for (int i = 0; i < 8; ++i)
        refused += plain.Writer().Get("/v1/boards/blitz/top").status == 429;
    EXPECT_GE(refused, 2);
    EXPECT_EQ(plain.Refusals("rate-signin"), 1);
    EXPECT_EQ(proxied.Refusals("rate-player"), 1);
    EXPECT_GE(plain.Refusals("rate-read"), 2);
}

TEST(Service, ScoresNeedAVerifierUnlessToldOtherwise) {
    // With neither a verifier nor the unverified option the server still starts and signs players
    // in, but a report is refused and leaves the board empty.
    Deployment d(Topology::Single, {});
    const auto ann = d.Writer().SignIn("Ann");
    const Reply r = d.Writer().Report(ann, "blitz", 10, "a game");
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.Reason(), "no-verifier");
    EXPECT_TRUE(d.Writer().Get("/v1/boards/blitz/top").body["entries"].empty());
}

// The verifier here is scripted (the probe plays back the answer written in the
// "replay"), to show what the server makes of each answer the protocol allows.
TEST(Service, TheVerifiersAnswerDecidesTheReport) {
    TempDir dir;
    const std::string verifier = dir.Path() + "/verifier";
    // The script adds one line to `runs` per launch, which the end of the test counts. With exec
    // the probe replaces the shell and keeps its process ID, so limits and signals meant for the
    // verifier reach the probe itself.
    std::ofstream(verifier) << "#!/bin/sh\necho run >> '" << dir.Path() << "/runs'\nexec '" << ProbeProgram()
                            << "' script \"$@\"\n";
    chmod(verifier.c_str(), 0700);
    // Tight limits let the last three cases finish quickly. A single worker with a 0.2 s queue
    // wait makes the busy answer further down predictable, and one player sends too many reports
    // here for a player limit.
    Deployment d(Topology::Single,
                 {"--verifier", verifier, "--verify-cpu", "1", "--verify-timeout", "1.5", "--verify-memory",
                  "128", "--verify-workers", "1", "--verify-queue-wait", "0.2", "--rate-player", "0"});
    const auto ann = d.Writer().SignIn("Ann");

    // `claimed` is the score sent with the report, which the server holds against the one in the
    // verifier's answer. An empty `reason` marks the case that is accepted.
    struct Case {
        std::string replay;
        std::int64_t claimed;
        int status;
        std::string reason;
    };
    // The second case is verified at 100 but claims 150, and the third is verified for another
    // board; both are refused. An answer the server cannot parse gives 500, since the fault is not
    // the player's. The replay texts all differ, so no case is taken for a repeat of another.
    const std::vector<Case> cases = {
        {"0 verified mode=blitz score=100 steps=3600", 100, 200, ""},
        {"0 verified mode=blitz score=100 steps=3601", 150, 422, "replay-mismatch"},
        {"0 verified mode=endless score=100 steps=9000", 100, 422, "wrong-board"},
        {"1 mismatch turn=17", 100, 422, "replay-mismatch"},
        {"1 too-long steps=20000", 100, 422, "replay-too-long"},
        {"1 unknown-rules version=99", 100, 426, "unknown-rules"},
        {"1 unreadable not a replay", 100, 422, "replay-unreadable"},
        {"0 verified, honestly", 100, 500, "verifier-failed"},
        {"spin", 100, 422, "replay-too-costly"},
        {"sleep", 100, 422, "replay-too-costly"},
        {"eat", 100, 422, "replay-too-costly"},
    };
    for (const auto& c : cases) {
        // The count is cumulative and some reasons occur several times, such as the three costly
        // replays, so each case checks for a rise of exactly one.
        const long long before = c.reason.empty() ? 0 : d.Refusals(c.reason);
        const Reply r = d.Writer().Report(ann, "blitz", c.claimed, c.replay);
        EXPECT_EQ(r.status, c.status) << c.replay << ": " << r.body;
        if (!c.reason.empty()) {
            EXPECT_EQ(r.Reason(), c.reason) << c.replay;
            EXPECT_EQ(d.Refusals(c.reason), before + 1) << c.replay << " is counted once, under its reason";
        }
    }
    EXPECT_EQ(d.Writer().Report(ann, "blitz", 1, "1 unknown-rules version=0").Error(), "update the game");
    EXPECT_NE(
        d.Writer().Report(ann, "blitz", 7, "0 verified mode=blitz score=5").Error().find("reaches 5, not 7"),
        std::string::npos);

    // One worker: while it checks a slow replay, the next report waits 0.2 s, then is told to come back.
    std::thread slow([&] { d.Writer().Report(ann, "blitz", 1, "sleep"); });
    // Gives the slow report time to take the only worker. That run may last up to 1.5 s, so it
    // still holds the worker when the second report gives up after about 0.5 s.
    std::this_thread::sleep_for(300ms);
    const Reply busy = d.Writer().Report(ann, "blitz", 100, "0 verified mode=blitz score=100 (busy)");
    // Joined before the checks, because destroying a std::thread that is still joinable ends the
    // whole program.
    slow.join();
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(busy.Reason(), "verifier-busy");

    const auto entries = d.Writer().Get("/v1/boards/blitz/top").body["entries"];
    // Of everything ann sent, only the first case was accepted, so a second entry or another score
    // would come from a refused report.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["score"], 100) << "only the verified score stands";

    // A stored game sent again, by its player or anyone else, is not played again.
    const auto runs = [&] {
        std::ifstream in(dir.Path() + "/runs");
        return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
    };
    // Taken after all earlier launches. Neither repeat below may add a line: ann's is recognised
    // as her own game, and eve's is refused because the game is already recorded for ann.
    const auto before = runs();
    const auto eve = d.Writer().SignIn("Eve");
    EXPECT_EQ(d.Writer().Report(ann, "blitz", 100, cases[0].replay).body["status"], "duplicate");
    EXPECT_EQ(d.Writer().Report(eve, "blitz", 100, cases[0].replay).status, 409);
    EXPECT_EQ(runs(), before);
}

TEST(Service, ServesTheContentFolderAndNothingOutsideIt) {
    TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(dir.Path()) / "content" / "MoreGame" / "Datas");
    std::ofstream(fs::path(dir.Path()) / "content" / "MoreGame" / "Datas" / "AppConfig.csv")
        << "category,name\n";
    // This file lies next to the served folder, one level up, so a single step out of it would be
    // enough to reach it.
    std::ofstream(fs::path(dir.Path()) / "secret.csv") << "outside";
    Deployment d(Topology::Single, {"--unverified", "--content", dir.Path() + "/content"});
    // Uses the HTTP library directly, because the test needs the raw body and a response header,
    // while TestClient returns the body parsed as JSON.
    httplib::Client c("127.0.0.1", d.Server(0).Port());
    const auto ok = c.Get("/content/MoreGame/Datas/AppConfig.csv");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "category,name\n");
    EXPECT_EQ(ok->get_header_value("Content-Type"), "text/csv; charset=utf-8");
    // The paths try plain dots, percent-encoded dots and a mix of both. The last one names a file
    // missing inside the folder, which gets the same 404.
    for (const char* bad :
         {"/content/../secret.csv", "/content/%2e%2e/secret.csv", "/content/MoreGame/%2e%2e/../secret.csv",
          "/content/MoreGame/Datas/Missing.csv"}) {
        const auto r = c.Get(bad);
        ASSERT_TRUE(r) << bad;
        EXPECT_EQ(r->status, 404) << bad;
        EXPECT_EQ(r->body.find("outside"), std::string::npos) << bad;
    }
}

TEST(Service, ServesHttpsWithACertificate) {
    TempDir dir;
    const std::string key = dir.Path() + "/key.pem", cert = dir.Path() + "/cert.pem";
    // The key has no passphrase, so the server can load it unattended. The client connects to an
    // IP address, so the certificate has to list it as an IP in subjectAltName.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                             "subjectAltName=IP:127.0.0.1 -keyout " +
                             key + " -out " + cert + " 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    Deployment d(Topology::Single, {"--unverified", "--tls-cert", cert, "--tls-key", key});
    httplib::SSLClient tls("127.0.0.1", d.Server(0).Port());
    // The certificate is self-signed, so it acts as its own authority; without this line
    // verification would fail.
    tls.set_ca_cert_path(cert.c_str());
    tls.enable_server_certificate_verification(true);
    const auto r = tls.Get("/health");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
    EXPECT_FALSE(httplib::Client("127.0.0.1", d.Server(0).Port()).Get("/health")) << "no plain HTTP on it";
}

TEST(Service, AKeyFileKeepsTheSigningKeyOutOfRedis) {
    TempDir dir;
    const std::string file = dir.Path() + "/signing.key";
    std::ofstream(file) << gt::online::RandomHex(32) << "\n";
    chmod(file.c_str(), 0644);
    RedisServer redis;
    // The constructor waits for the server's address line, so a server that refuses to start shows
    // up here as an exception.
    EXPECT_THROW(GameServer(redis.Address(), {"--unverified", "--key-file", file}), std::runtime_error)
        << "a key file others can read is refused";
    chmod(file.c_str(), 0600);

    // Declared outside the block so the credentials outlive the first server, which is stopped at
    // the closing brace before the second one starts.
    Credentials ann;
    {
        GameServer first(redis.Address(), {"--unverified", "--key-file", file});
        ann = TestClient(first.Port()).SignIn("Ann");
    }
    GameServer second(redis.Address(), {"--unverified", "--key-file", file});
    EXPECT_EQ(TestClient(second.Port()).Report(ann, "blitz", 5, "g").status, 200)
        << "the same key, the same secrets";
    // Asks Redis directly whether a signing key was stored there; nil shows that the one in the
    // file was used without a copy under this name.
    gt::server::RedisConnection c({"127.0.0.1", redis.Port()}, 1000ms);
    EXPECT_TRUE(c.Command({"GET", "gt:signing-key"}).IsNil());
}

} // namespace
