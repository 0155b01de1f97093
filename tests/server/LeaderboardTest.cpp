// The leaderboard operations end to end, on one server and on a primary with a
// replica behind two servers: sign in, report, top entries, own rank, names,
// equal scores, resent and stolen reports, and the signed-request refusals.
#include "Deployment.hpp"

#include "online/Crypto.hpp"

#include <gtest/gtest.h>

namespace {

using namespace gt::servertest;
using nlohmann::json;

// Each test runs once per topology against a deployment of its own, so the exact ranks, entry
// counts and refusal counts below hold only because no other test's reports are on the boards. The
// tests write through Writer(), call Settle(), and then read through Reader(), which in the
// replicated case is a second server reading from the replica; without Settle() such a read could
// miss the latest writes. Refusals() asks the primary directly and needs no wait.
class Leaderboard : public testing::TestWithParam<Topology> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can be used in
    // a member initializer. The servers get the default --unverified argument, and the replays
    // sent here are plain text rather than recorded games.
    Deployment d{GetParam()};
};

// The random part makes every call a different text and so a different report id, which is the
// text's hash. A test that sends the same report twice must keep the string and not call this
// again.
std::string Replay(const std::string& tag) {
    return "replay of " + tag + " " + gt::online::RandomHex(8);
}

TEST_P(Leaderboard, SignInReportAndReadTheBoardBack) {
    const auto ann = d.Writer().SignIn("Ann");
    const auto bob = d.Writer().SignIn("Bob");
    ASSERT_EQ(ann.player.size(), 32u);
    ASSERT_EQ(ann.secret.size(), 64u);
    EXPECT_NE(ann.player, bob.player);

    auto r = d.Writer().Report(ann, "blitz", 1200, Replay("ann"));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.body["status"], "stored");
    EXPECT_EQ(r.body["rank"], 1);
    r = d.Writer().Report(bob, "blitz", 3400, Replay("bob"));
    ASSERT_EQ(r.status, 200) << r.body;
    // The rank is the one held at the time of the report: Ann was first with 1200 until Bob's 3400
    // moved her to second.
    EXPECT_EQ(r.body["rank"], 1);
    ASSERT_EQ(d.Writer().Report(bob, "endless", 50, Replay("bob endless")).status, 200);
    d.Settle();

    const Reply top = d.Reader().Get("/v1/boards/blitz/top");
    ASSERT_EQ(top.status, 200) << top.body;
    // The comparison covers whole objects and their order, so an extra field in an entry would
    // fail it as well. Names are not part of an entry; they come from /v1/profiles below.
    const json expected = json::array({{{"rank", 1}, {"player", bob.player}, {"score", 3400}},
                                       {{"rank", 2}, {"player", ann.player}, {"score", 1200}}});
    EXPECT_EQ(top.body["entries"], expected);
    EXPECT_EQ(d.Reader().Get("/v1/boards/blitz/top?count=1").body["entries"].size(), 1u);
    EXPECT_EQ(d.Reader().Get("/v1/boards/endless/top").body["entries"].size(), 1u) << "boards are apart";

    const Reply own = d.Reader().Get("/v1/boards/blitz/players/" + ann.player);
    ASSERT_EQ(own.status, 200) << own.body;
    EXPECT_EQ(own.body["rank"], 2);
    EXPECT_EQ(own.body["score"], 1200);
    EXPECT_EQ(d.Reader().Get("/v1/boards/endless/players/" + ann.player).status, 404);

    // The 32 zeros have the form of a player id but belong to nobody, so they are skipped, whereas
    // a malformed id is answered with 400. The expected names follow the order of the ids asked
    // for.
    const Reply names =
        d.Reader().Get("/v1/profiles?ids=" + bob.player + "," + std::string(32, '0') + "," + ann.player);
    ASSERT_EQ(names.status, 200) << names.body;
    EXPECT_EQ(names.body["profiles"], json::array({{{"player", bob.player}, {"name", "Bob"}},
                                                   {{"player", ann.player}, {"name", "Ann"}}}))
        << "an unknown id is left out";

    // A returning player signs in with a signed request and gets the profile, not a new secret.
    const Reply back = d.Writer().PostSigned(ann, "/v1/signin", "{}");
    // A first sign-in is answered with 201 because it creates a player; this one finds an existing
    // player and gives 200.
    ASSERT_EQ(back.status, 200) << back.body;
    EXPECT_EQ(back.body["player"], ann.player);
    EXPECT_FALSE(back.body.contains("secret"));

    for (std::size_t i = 0; i < d.Servers(); ++i)
        EXPECT_EQ(d.Server(i).Log().find(ann.secret), std::string::npos) << "a secret reached the log";
}

TEST_P(Leaderboard, EqualScoresRankTheEarlierReportFirst) {
    const auto first = d.Writer().SignIn("First");
    const auto second = d.Writer().SignIn("Second");
    const auto third = d.Writer().SignIn("Third");
    ASSERT_EQ(d.Writer().Report(first, "endless", 500, Replay("1")).status, 200);
    ASSERT_EQ(d.Writer().Report(second, "endless", 500, Replay("2")).status, 200);
    ASSERT_EQ(d.Writer().Report(third, "endless", 700, Replay("3")).status, 200);
    // The first player equals their own best later: the earlier report keeps its place.
    auto r = d.Writer().Report(first, "endless", 500, Replay("1 again"));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["status"], "kept");
    // Third's 700 is on top, so First stays second. Had the repeated 500 counted as a new report,
    // First would have dropped behind Second to rank 3.
    EXPECT_EQ(r.body["rank"], 2);
    // A lower score never replaces a best.
    r = d.Writer().Report(second, "endless", 100, Replay("2 worse"));
    EXPECT_EQ(r.body["status"], "kept");
    // The answer carries the best that stands, 500, and not the 100 just sent.
    EXPECT_EQ(r.body["best"], 500);
    d.Settle();

    const auto entries = d.Reader().Get("/v1/boards/endless/top").body["entries"];
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["player"], third.player);
    EXPECT_EQ(entries[1]["player"], first.player);
    EXPECT_EQ(entries[2]["player"], second.player);
    EXPECT_EQ(entries[2]["rank"], 3) << "equal scores still get their own ranks";
    EXPECT_EQ(d.Reader().Get("/v1/boards/endless/players/" + second.player).body["rank"], 3);

    // Beating the tie moves the later player ahead.
    ASSERT_EQ(d.Writer().Report(second, "endless", 501, Replay("2 better")).status, 200);
    // The earlier Settle() covers only the writes made before it, so the new report needs another.
    d.Settle();
    // 501 beats First's 500 but not Third's 700, hence rank 2.
    EXPECT_EQ(d.Reader().Get("/v1/boards/endless/players/" + second.player).body["rank"], 2);
    EXPECT_EQ(d.Reader().Get("/v1/boards/endless/top").body["entries"].size(), 3u) << "one entry per player";
}

TEST_P(Leaderboard, AReportIsStoredOnceAndOnlyForItsPlayer) {
    const auto ann = d.Writer().SignIn("Ann");
    const auto eve = d.Writer().SignIn("Eve");
    // Kept in a variable because the resend and Eve's attempt must carry exactly the same text,
    // and so the same id.
    const std::string replay = Replay("ann");
    ASSERT_EQ(d.Writer().Report(ann, "blitz", 900, replay).body["status"], "stored");
    // The game resends when it never saw the answer: same report, new signature.
    const Reply again = d.Writer().Report(ann, "blitz", 900, replay);
    ASSERT_EQ(again.status, 200);
    // A duplicate is recognised by the report's id and is answered with 200. That differs from
    // "replayed", where the signed request itself is repeated and refused with 401.
    EXPECT_EQ(again.body["status"], "duplicate");
    EXPECT_EQ(again.body["rank"], 1);

    const Reply stolen = d.Writer().Report(eve, "blitz", 900, replay);
    EXPECT_EQ(stolen.status, 409);
    EXPECT_EQ(stolen.Error(), "this game was already reported by another player");

    // The id must be the replay's hash, so a report cannot claim another game's id.
    const std::string body =
        json{{"id", gt::online::Sha256Hex("other")}, {"score", 5}, {"replay", replay}}.dump();
    const Reply lying = d.Writer().PostSigned(eve, "/v1/boards/blitz/scores", body);
    EXPECT_EQ(lying.status, 400);
    EXPECT_EQ(lying.Reason(), "report-id");

    // Apart from the first, which has no id, every id matches its replay, so the score or the
    // empty replay is the only fault. 2147483648 is one more than a signed 32-bit integer holds.
    // The requests are properly signed, so the expected answer is 400 and not 401.
    for (const auto& bad :
         {json{{"score", 5}, {"replay", "x"}},
          json{{"id", gt::online::Sha256Hex("x")}, {"score", -1}, {"replay", "x"}},
          json{{"id", gt::online::Sha256Hex("x")}, {"score", 2147483648LL}, {"replay", "x"}},
          json{{"id", gt::online::Sha256Hex("x")}, {"score", "5"}, {"replay", "x"}},
          json{{"id", gt::online::Sha256Hex("")}, {"score", 5}, {"replay", ""}}}) {
        const Reply r = d.Writer().PostSigned(eve, "/v1/boards/blitz/scores", bad.dump());
        EXPECT_EQ(r.status, 400) << bad;
    }
    EXPECT_EQ(d.Writer().PostSigned(eve, "/v1/boards/blitz/scores", "{not json").status, 400);
    d.Settle();
    EXPECT_EQ(d.Reader().Get("/v1/boards/blitz/top").body["entries"].size(), 1u);
    // Only the 409 counts as "taken"; the malformed reports after it do not add to this number.
    EXPECT_EQ(d.Refusals("taken"), 1);
}

TEST_P(Leaderboard, ForgedSignaturesAreRefusedAndCounted) {
    const auto ann = d.Writer().SignIn("Ann");
    const auto eve = d.Writer().SignIn("Eve");
    const std::string target = "/v1/boards/blitz/scores", body = ReportBody(99999, Replay("forged"));

    // The headers hold a signature made over one request, while the body is what is really sent,
    // always to the blitz board. The two can therefore disagree.
    struct Attempt {
        const char* what;
        Headers headers;
        std::string body;
    };
    Headers asAnn = TestClient::Sign(eve, "POST", target, body);
    asAnn.find("X-Gemtide-Player")->second = ann.player; // Eve's signature on Ann's name
    // Together these show that the signature is bound to the player's secret, the target and the
    // body: changing one of them gives the same 401.
    const std::vector<Attempt> attempts = {
        {"a made-up secret", TestClient::Sign({ann.player, std::string(64, 'f')}, "POST", target, body),
         body},
        {"another player's secret", asAnn, body},
        {"a body changed after signing", TestClient::Sign(ann, "POST", target, body),
         ReportBody(99999, Replay("other"))},
        {"signed for another board", TestClient::Sign(ann, "POST", "/v1/boards/endless/scores", body), body},
    };
    for (const auto& a : attempts) {
        const Reply r = d.Writer().Post(target, a.body, a.headers);
        EXPECT_EQ(r.status, 401) << a.what;
        EXPECT_EQ(r.Error(), "bad signature") << a.what;
    }
    const Reply unsigned_ = d.Writer().Post(target, body);
    EXPECT_EQ(unsigned_.status, 401);
    EXPECT_EQ(unsigned_.Reason(), "unsigned");
    Headers garbled = TestClient::Sign(ann, "POST", target, body);
    garbled.find("X-Gemtide-Signature")->second = "zz";
    EXPECT_EQ(d.Writer().Post(target, body, garbled).Reason(), "malformed");

    // One for each entry in attempts. The garbled signature is refused as malformed and is not
    // counted here.
    EXPECT_EQ(d.Refusals("forged"), 4);
    EXPECT_EQ(d.Refusals("unsigned"), 1);
    d.Settle();
    EXPECT_TRUE(d.Reader().Get("/v1/boards/blitz/top").body["entries"].empty())
        << "nothing forged was stored";
}

TEST_P(Leaderboard, StaleAndReplayedRequestsAreRefused) {
    const auto ann = d.Writer().SignIn("Ann");
    const std::string target = "/v1/boards/blitz/scores", body = ReportBody(10, Replay("ann"));
    // 301 seconds off is refused in either direction, while the request below, signed 200 seconds
    // in the past, is still accepted.
    for (std::int64_t offset : {-301, 301, -100000}) {
        const Reply r =
            d.Writer().Post(target, body, TestClient::Sign(ann, "POST", target, body, NowUnix() + offset));
        EXPECT_EQ(r.status, 401) << offset;
        EXPECT_EQ(r.Reason(), "stale") << offset;
    }
    // The same signed request, sent twice: to the same server, then to the other one.
    const Headers once = TestClient::Sign(ann, "POST", target, body, NowUnix() - 200);
    ASSERT_EQ(d.Writer().Post(target, body, once).status, 200);
    const Reply copy = d.Writer().Post(target, body, once);
    EXPECT_EQ(copy.status, 401);
    EXPECT_EQ(copy.Reason(), "replayed");
    // The one write sent through Reader(). No Settle() comes before it, so the second server must
    // know the nonce without waiting for the replica. With a single server this is simply a third
    // send to the same one.
    EXPECT_EQ(d.Reader().Post(target, body, once).Reason(), "replayed")
        << "nonces are shared by every server";
    EXPECT_EQ(d.Refusals("stale"), 3);
    EXPECT_GE(d.Refusals("replayed"), 1);
}

TEST_P(Leaderboard, NamesAreCleanedAndLimited) {
    // Posted directly rather than through SignIn, because the test needs the answer's status and
    // cleaned name. The escape byte, bell, line feed and U+202E (the three bytes E2 80 AE, which
    // reverse the text direction) are dropped, but "[31m" is ordinary printable text and stays.
    const Reply created =
        d.Writer().Post("/v1/signin", json{{"name", "\x1b[31mRed\x07\n\xE2\x80\xAEKing"}}.dump());
    ASSERT_EQ(created.status, 201) << created.body;
    EXPECT_EQ(created.body["name"], "[31mRedKing");
    const Credentials who{created.body["player"], created.body["secret"]};

    const Reply renamed =
        d.Writer().PostSigned(who, "/v1/profile", json{{"name", std::string(40, 'n') + "\r\n"}}.dump());
    ASSERT_EQ(renamed.status, 200) << renamed.body;
    // The 40 letters are cut to 20.
    EXPECT_EQ(renamed.body["name"], std::string(20, 'n'));
    // Spaces and tabs alone do not make a name either, so the default is built from the first six
    // characters of the player id.
    const Reply blank = d.Writer().PostSigned(who, "/v1/profile", json{{"name", "\x01\x02 \t"}}.dump());
    EXPECT_EQ(blank.body["name"], "Player " + who.player.substr(0, 6))
        << "nothing printable left: a default name";
    d.Settle();
    const auto profiles = d.Reader().Get("/v1/profiles?ids=" + who.player).body["profiles"];
    ASSERT_EQ(profiles.size(), 1u);
    // Read back through the other route to show that the cleaned name is what was stored, not just
    // what the answer said.
    EXPECT_EQ(profiles[0]["name"], "Player " + who.player.substr(0, 6));

    EXPECT_EQ(d.Writer().Post("/v1/signin", json{{"name", 5}}.dump()).status, 400);
    EXPECT_EQ(d.Reader().Get("/v1/profiles?ids=nothex").status, 400);
    EXPECT_EQ(d.Reader().Get("/v1/boards/blitz/top?count=0").status, 400);
    EXPECT_EQ(d.Reader().Get("/v1/boards/blitz/top?count=101").status, 400);
    EXPECT_EQ(d.Reader().Get("/v1/boards/arcade/top").status, 404);
}

INSTANTIATE_TEST_SUITE_P(Deployments, Leaderboard, testing::Values(Topology::Single, Topology::Replicated),
                         [](const auto& info) {
                             // GoogleTest needs a unique name for each parameter, made of letters,
                             // digits and underscores. A new topology needs its own name here as
                             // well as a place in Values, or it would also be called "Replicated".
                             return info.param == Topology::Single ? "OneServer" : "Replicated";
                         });

} // namespace
