// The local sign-in: a new player gets an id and a name, both kept in the
// layer's own store across restarts; names from the settings screen are
// checked; a signed-out player reports nothing.
#include "services/leaderboard/LocalGameServices.hpp"

#include "ServiceTestSupport.hpp"
#include "platform/Prefs.hpp"

#include <gtest/gtest.h>

namespace {

using svc_test::LogCapture;
using svc_test::MainQueue;
using svc_test::TempFolder;

} // namespace

// Each test builds a LocalGameServices from a database path, an identity store, a poster and a
// number source, then checks what it answers and what it keeps. Answers go through the poster into
// a MainQueue, so a callback runs only when the test drains the queue, while the player's state
// can be read straight after a call. The number sources are plain lambdas, which makes ids and
// names predictable. The first test runs two layers in turn over one folder to stand for a
// restart.
TEST(LocalGameServicesTest, TheFirstSignInMakesAPlayerThatTheNextRunSignsInAgain) {
    TempFolder folder;
    MainQueue queue;
    std::string id;
    {
        gt::FilePrefs identity(folder.path.string(), "game-services.json");
        std::uint64_t n = 0;
        LocalGameServices s({folder.File("lb.sqlite")}, identity, queue.Poster(), [&] { return ++n; });
        EXPECT_FALSE(s.IsAuthenticated());
        EXPECT_EQ(s.LocalUserName(), "");
        std::vector<bool> done;
        s.Authenticate([&](bool ok) { done.push_back(ok); });
        EXPECT_TRUE(done.empty());
        queue.Drain();
        EXPECT_EQ(done, std::vector<bool>{true});
        // The counter gives 1 and 2 for the two 16-digit halves of the id, and then 3 for the
        // digits of the name.
        EXPECT_EQ(s.LocalUserId(), "00000000000000010000000000000002");
        EXPECT_EQ(s.LocalUserName(), "Player 0003");
        ASSERT_TRUE(s.SetPlayerName("Ruby"));
        id = s.LocalUserId();
    }
    gt::FilePrefs identity(folder.path.string(), "game-services.json");
    // This source gives only 99, so a newly made player would differ from the first one. The layer
    // is also signed in without a call to Authenticate, because it finds the stored identity when
    // it is built.
    LocalGameServices again({folder.File("lb.sqlite")}, identity, queue.Poster(), [] { return 99u; });
    EXPECT_TRUE(again.IsAuthenticated());
    EXPECT_EQ(again.LocalUserId(), id);
    EXPECT_EQ(again.LocalUserName(), "Ruby");

    again.SignOut();
    EXPECT_FALSE(again.IsAuthenticated());
    LogCapture log;
    std::vector<bool> reported;
    again.ReportScore(10, "blitz", [&](bool ok) { reported.push_back(ok); });
    queue.Drain();
    EXPECT_EQ(reported, std::vector<bool>{false});
    EXPECT_EQ(log.Take().size(), 1u);
    // Signing in again keeps the same player.
    again.Authenticate({});
    EXPECT_EQ(again.LocalUserId(), id);
    EXPECT_EQ(again.LocalUserName(), "Ruby");
}

TEST(LocalGameServicesTest, PlayerNamesAreTrimmedAndCheckedBeforeTheyAreKept) {
    struct Case {
        std::string input;
        std::string kept; // empty: refused
    };
    // The limit is 16 characters after trimming, so 16 x's pass and 17 are refused. The explicit
    // length 5 on the "nul" row keeps the zero byte and the x; without it the input would be the
    // valid name "nul".
    const Case cases[] = {
        {"Ann", "Ann"},
        {"  Ann Lee  ", "Ann Lee"},
        {"\xC3\xA9milie \xE2\x98\x85",
         "\xC3\xA9milie \xE2\x98\x85"}, // accents and a star count as one character each
        {std::string(16, 'x'), std::string(16, 'x')},
        {std::string(17, 'x'), ""},
        {"", ""},
        {"    ", ""},
        {"tab\there", ""},
        {"new\nline", ""},
        {std::string("nul\0x", 5), ""},
        {"\xC3", ""},          // cut in the middle of a character
        {"\xC0\xAF", ""},      // an overlong form of '/'
        {"\xED\xA0\x80", ""},  // a lone surrogate
        {"\xE2\x80\xA8x", ""}, // a line separator
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalGameServices::CleanName(c.input), c.kept) << c.input;

    MainQueue queue;
    LogCapture log;
    gt::MemoryPrefs identity;
    TempFolder folder;
    LocalGameServices s({folder.File("lb.sqlite")}, identity, queue.Poster(), [] { return 7u; });
    s.Authenticate({});
    EXPECT_FALSE(s.SetPlayerName("bad\x01name"));
    EXPECT_EQ(s.LocalUserName(), "Player 0007");
    EXPECT_EQ(log.Take().size(), 1u);
    // A refused name must leave the stored one alone too, or the next run would start with a
    // different name.
    EXPECT_EQ(identity.GetString("playerName"), "Player 0007");
}

TEST(LocalGameServicesTest, AnIdentityStoreThatCannotBeWrittenStillSignsInForTheSession) {
    MainQueue queue;
    LogCapture log;
    gt::MemoryPrefs identity;
    identity.failWrites = true;
    TempFolder folder;
    LocalGameServices s({folder.File("lb.sqlite")}, identity, queue.Poster(), [] { return 1u; });
    bool ok = false;
    s.Authenticate([&](bool success) { ok = success; });
    queue.Drain();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(s.IsAuthenticated());
    // The failed writes cost one log line for the whole sign-in, not one for each value.
    EXPECT_EQ(log.Take().size(), 1u);
}

TEST(LocalGameServicesTest, AnswersQueuedForADestroyedLayerDoNotRun) {
    MainQueue queue;
    gt::MemoryPrefs identity;
    TempFolder folder;
    int calls = 0;
    {
        LocalGameServices s({folder.File("lb.sqlite")}, identity, queue.Poster(), [] { return 1u; });
        s.Authenticate([&](bool) { ++calls; });
        s.LoadScores("blitz", [&](const ScoreQuery&) { ++calls; });
    }
    // Both answers are still queued although the layer is gone. Draining runs the queued actions,
    // which must notice this and not call back.
    EXPECT_EQ(queue.Pending(), 2u);
    queue.Drain();
    EXPECT_EQ(calls, 0);
}
