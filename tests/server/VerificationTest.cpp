// Scores proven by replay, end to end: bot games recorded by the game program
// are reported to a server that checks every one with gemtide-verify, the
// game's own rules without a window. A game stands as played; every change to
// it, a score it never reached, another mode's board, rules this server does
// not know, a recording too long or too big and a check out of time or memory
// are refused, each counted under its reason.
#include "Deployment.hpp"

#include "online/Crypto.hpp"
#include "server/ReplayVerifier.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace gt::servertest;

// A game recorded by the game program, with the score its last line gives.
struct Recorded {
    std::string replay;
    std::int64_t score = -1;
};

// The bot's game of `mode` from `seed`, played by this build's rules (once per run).
Recorded Game(const std::string& mode, int seed) {
    static std::map<std::pair<std::string, int>, Recorded> games;
    if (const auto it = games.find({mode, seed}); it != games.end()) return it->second;
    TempDir dir;
    const std::string file = dir.Path() + "/game.replay";
    const std::string command = std::string("'") + GEMTIDE_GAME_PROGRAM + "' --headless --mode " + mode +
                                " --seed " + std::to_string(seed) + " --bot --seconds 400 --record '" + file +
                                "' >/dev/null 2>&1";
    Recorded r;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        r.replay = text.str();
    }
    std::smatch m;
    static const std::regex kEnd(R"((?:^|\n)\d+ end (\d+)\n?$)"); // "<step> end <score>"
    if (std::regex_search(r.replay, m, kEnd)) r.score = std::stoll(m[1]);
    return games[{mode, seed}] = r;
}

// `text` with the value after the first `key` (up to the end of its word) set to `value`.
std::string WithValue(std::string text, const std::string& key, const std::string& value, bool last = false) {
    const auto at = last ? text.rfind(key) : text.find(key);
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos) return text;
    const auto from = at + key.size();
    const auto to = text.find_first_of(" \n", from);
    return text.replace(from, (to == std::string::npos ? text.size() : to) - from, value);
}

// The lines of a replay before its first event (format, rules, mode, seed, settings).
std::string Header(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && !std::isdigit(static_cast<unsigned char>(text[at])))
        at = text.find('\n', at) + 1;
    return text.substr(0, at);
}

// `text` with its last line, "<step> end <score>", ending at `step` instead.
std::string WithEndStep(std::string text, std::uint64_t step) {
    const auto line = text.rfind('\n', text.size() - 2) + 1;
    return text.replace(line, text.find(' ', line) - line, std::to_string(step));
}

// The first press one cell (256 units) further right: another swap than the one played.
std::string WithPressMoved(const std::string& text) {
    const auto at = text.find(" press ");
    const auto x = std::stoll(text.substr(at + 7));
    return WithValue(text, " press ", std::to_string(x + 256));
}

std::vector<std::string> VerifyingServer(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--verifier", GEMTIDE_VERIFY_PROGRAM, "--rate-player", "0"};
#if defined(__SANITIZE_ADDRESS__)
    // A sanitized verifier reserves terabytes of shadow memory: no address-space limit for it.
    args.insert(args.end(), {"--verify-memory", "0", "--verify-cpu", "60", "--verify-timeout", "120"});
#endif
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

TEST(Verification, AGameStandsAsPlayedAndEveryChangeToItIsRefused) {
    const Recorded blitz = Game("blitz", 9), endless = Game("endless", 9);
    ASSERT_GT(blitz.score, 0) << blitz.replay.substr(0, 200);
    ASSERT_GE(endless.score, 0);
    Deployment d(Topology::Single, VerifyingServer());
    const auto ann = d.Writer().SignIn("Ann");
    const auto eve = d.Writer().SignIn("Eve");

    struct Attempt {
        const char* what;
        std::string board, replay;
        std::int64_t claimed;
        int status;
        std::string reason;
    };
    const std::string& b = blitz.replay;
    std::string hashChanged = b;
    const auto turn3 = hashChanged.find(" turn 3 ") + 8;
    hashChanged[turn3] = hashChanged[turn3] == 'f' ? 'e' : 'f';
    const std::vector<Attempt> attempts = {
        {"a score the game never reached", "blitz", b, blitz.score + 1000, 422, "replay-mismatch"},
        {"a turn's board changed", "blitz", hashChanged, blitz.score, 422, "replay-mismatch"},
        {"a swap moved", "blitz", WithPressMoved(b), blitz.score, 422, "replay-mismatch"},
        {"another seed", "blitz", WithValue(b, "\nseed ", "12345"), blitz.score, 422, "replay-mismatch"},
        {"an end line that claims more", "blitz",
         WithValue(b, " end ", std::to_string(blitz.score + 1000), true), blitz.score + 1000, 422,
         "replay-mismatch"},
        {"the other mode's board", "endless", b, blitz.score, 422, "wrong-board"},
        {"rules this server does not know", "blitz", WithValue(b, "\nrules ", "99"), blitz.score, 426,
         "unknown-rules"},
        {"not a replay", "blitz", "gemtide-replay 1\nthis is not a game\n", 5, 422, "replay-unreadable"},
    };
    for (const auto& a : attempts) {
        const Reply r = d.Writer().Report(eve, a.board, a.claimed, a.replay);
        EXPECT_EQ(r.status, a.status) << a.what << ": " << r.body;
        EXPECT_EQ(r.Reason(), a.reason) << a.what;
    }
    EXPECT_EQ(d.Writer().Report(eve, "blitz", 1, WithValue(b, "\nrules ", "98")).Error(), "update the game");

    Reply r = d.Writer().Report(ann, "blitz", blitz.score, blitz.replay);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.body["status"], "stored");
    r = d.Writer().Report(ann, "endless", endless.score, endless.replay);
    ASSERT_EQ(r.status, 200) << r.body;

    const auto top = d.Writer().Get("/v1/boards/blitz/top").body["entries"];
    ASSERT_EQ(top.size(), 1u) << "nothing refused reached the board";
    EXPECT_EQ(top[0]["player"], ann.player);
    EXPECT_EQ(top[0]["score"], blitz.score);
    EXPECT_GE(d.Refusals("replay-mismatch"), 5);
}

TEST(Verification, AResentGameIsStoredOnceWhicheverServerItReaches) {
    const Recorded blitz = Game("blitz", 10);
    ASSERT_GT(blitz.score, 0);
    Deployment d(Topology::Replicated, VerifyingServer());
    const auto ann = d.Writer().SignIn("Ann");

    // The same report through both servers at once (the answer to the first was lost, say).
    Reply first, second;
    std::thread other([&] { second = d.Reader().Report(ann, "blitz", blitz.score, blitz.replay); });
    first = d.Writer().Report(ann, "blitz", blitz.score, blitz.replay);
    other.join();
    ASSERT_EQ(first.status, 200) << first.body;
    ASSERT_EQ(second.status, 200) << second.body;
    std::multiset<std::string> statuses = {first.body["status"], second.body["status"]};
    EXPECT_EQ(statuses, (std::multiset<std::string>{"duplicate", "stored"}));

    // And again, later, through each.
    EXPECT_EQ(d.Writer().Report(ann, "blitz", blitz.score, blitz.replay).body["status"], "duplicate");
    EXPECT_EQ(d.Reader().Report(ann, "blitz", blitz.score, blitz.replay).body["status"], "duplicate");
    EXPECT_EQ(d.Redis({"GET", "gt:{b:blitz}:seq"}).text, "1") << "one report stored";
    d.Settle();
    const auto top = d.Reader().Get("/v1/boards/blitz/top").body["entries"];
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]["score"], blitz.score);
}

// Replays no game of the mode could produce are refused before any check runs,
// and the check itself is bounded: a replay that would keep a worker busy for
// longer than its time is stopped and refused as too costly.
TEST(Verification, OversizedAndOverlongReplaysAndCostlyChecksAreRefusedAndCounted) {
    const Recorded blitz = Game("blitz", 9), endless = Game("endless", 9);
    ASSERT_GT(blitz.score, 0);
    ASSERT_GE(endless.score, 0);
    // Endless left idle to the longest its mode allows: a check that plays a million steps.
    const std::string idleGame =
        Header(endless.replay) + "1079990 end " + std::to_string(endless.score) + "\n";
    Deployment d(Topology::Single, VerifyingServer());
    const auto eve = d.Writer().SignIn("Eve");

    struct Attempt {
        const char* what;
        std::string board, replay;
        std::int64_t claimed;
        int status;
        std::string reason;
    };
    const std::vector<Attempt> attempts = {
        // Over a megabyte: no game records that much.
        {"a replay over the size limit", "blitz", blitz.replay + std::string(1u << 20, '#'), blitz.score, 413,
         "replay-too-big"},
        // The recording ends after Blitz's 20,000 steps.
        {"a Blitz game longer than Blitz lasts", "blitz", WithEndStep(blitz.replay, 25'000), blitz.score, 422,
         "replay-too-long"},
        // Played out in its time, it does not hold: the game never ended.
        {"an idle game to the end of Endless", "endless", idleGame, endless.score, 422, "replay-mismatch"},
    };
    for (const auto& a : attempts) {
        const long long before = d.Refusals(a.reason);
        const Reply r = d.Writer().Report(eve, a.board, a.claimed, a.replay);
        EXPECT_EQ(r.status, a.status) << a.what << ": " << r.body;
        EXPECT_EQ(r.Reason(), a.reason) << a.what;
        EXPECT_EQ(d.Refusals(a.reason), before + 1) << a.what;
    }

    // A request body over the server's payload limit is turned down unread, and counted.
    const std::string huge = ReportBody(1, std::string(3u << 20, 'x'));
    const Reply r = d.Writer().Post("/v1/boards/blitz/scores", huge,
                                    TestClient::Sign(eve, "POST", "/v1/boards/blitz/scores", huge));
    EXPECT_EQ(r.status, 413) << r.body;
    EXPECT_EQ(r.Reason(), "too-big");
    EXPECT_EQ(d.Refusals("too-big"), 1);
    EXPECT_TRUE(d.Writer().Get("/v1/boards/endless/top").body["entries"].empty());

    // A server that gives each check a tenth of a second stops the same game and refuses it as too costly.
    Deployment hasty(Topology::Single, VerifyingServer({"--verify-timeout", "0.1"}));
    const auto ann = hasty.Writer().SignIn("Ann");
    const Reply stopped = hasty.Writer().Report(ann, "endless", endless.score, idleGame);
    EXPECT_EQ(stopped.status, 422) << stopped.body;
    EXPECT_EQ(stopped.Reason(), "replay-too-costly");
    EXPECT_EQ(hasty.Refusals("replay-too-costly"), 1);
}

// The verifier under an address-space limit too small for the game: as the
// limit shrinks, the first check that fails answers "too-costly memory" (the
// server's replay-too-costly), never a crash or a pass. Near that limit memory
// can run out after the game is played (while it is taken down, or on a worker
// thread): across the last megabyte before it, in 8 KB steps, every check
// answers either the one verdict or the other, never both at once.
TEST(Verification, ACheckOutOfMemoryIsTooCostly) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized verifier cannot run under an address-space limit";
#else
    using Kind = gt::server::Verdict::Kind;
    const Recorded blitz = Game("blitz", 9);
    ASSERT_GT(blitz.score, 0);
    gt::server::ReplayVerifier::Settings s;
    s.program = GEMTIDE_VERIFY_PROGRAM;
    s.workers = 1;
    const auto check = [&](std::size_t kb) {
        s.limits.addressSpaceBytes = kb << 10;
        gt::server::ReplayVerifier verifier(s);
        return verifier.Check(gt::online::Board::Blitz, blitz.replay);
    };
    for (std::size_t mb = 96; mb >= 16; --mb) {
        const auto v = check(mb << 10);
        if (v.kind == Kind::Verified) continue;
        EXPECT_EQ(v.kind, Kind::TooCostly) << mb << " MB: " << v.detail;
        EXPECT_EQ(v.detail, "too-costly memory");
        int verified = 0, refused = 0;
        for (std::size_t kb = mb << 10; kb < (mb + 1) << 10; kb += 8) {
            const auto w = check(kb);
            if (w.kind == Kind::Verified) {
                ++verified;
                EXPECT_EQ(w.score, blitz.score) << kb << " KB";
            } else {
                ++refused;
                EXPECT_EQ(w.kind, Kind::TooCostly) << kb << " KB: " << w.detail;
                EXPECT_EQ(w.detail, "too-costly memory") << kb << " KB";
            }
        }
        std::printf("%zu to %zu MB in 8 KB steps: %d verified, %d too costly\n", mb, mb + 1, verified,
                    refused);
        return;
    }
    FAIL() << "the game was verified under a 16 MB limit";
#endif
}

TEST(Verification, AGameLongerThanItsModesCapIsNotPlayedToItsEnd) {
    const Recorded blitz = Game("blitz", 11);
    ASSERT_GT(blitz.score, 0);
    // A cap of 100 steps (under two seconds of play): far shorter than any real game.
    Deployment d(Topology::Single, VerifyingServer({"--max-steps", "blitz=100"}));
    const auto ann = d.Writer().SignIn("Ann");
    const Reply r = d.Writer().Report(ann, "blitz", blitz.score, blitz.replay);
    EXPECT_EQ(r.status, 422) << r.body;
    EXPECT_EQ(r.Reason(), "replay-too-long");
    EXPECT_EQ(d.Refusals("replay-too-long"), 1);
}

} // namespace
