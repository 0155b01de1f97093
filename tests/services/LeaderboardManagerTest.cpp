// The leaderboard manager: sign-in and the ranking buttons, what a test build
// leaves alone, how a load turns into the own entry and the rows (profiles
// missing, equal ranks in the service's order), and a whole report-and-load
// round trip against the local game services with a real file.
#include "services/leaderboard/LeaderboardManager.hpp"

#include "ServiceTestSupport.hpp"
#include "platform/Prefs.hpp"
#include "services/leaderboard/LocalGameServices.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <optional>

namespace {

using svc_test::LogCapture;
using svc_test::MainQueue;
using svc_test::TempFolder;

// Game services whose answers the test writes; each answer is queued on the
// main queue as the platform's would be, and every call is counted.
struct ScriptedServices : IGameServices {
    MainQueue& queue;
    // Changes only when a queued sign-in answer runs, so a test can look at the state between the
    // call and its answer.
    bool authenticated = false;
    bool authResult = true;
    ScoreQuery query;
    std::vector<UserProfile> profiles;
    int authCalls = 0, reportCalls = 0, loadCalls = 0, userCalls = 0, screenCalls = 0;
    // Starts at -1 so that a missing report cannot be mistaken for a score of 0.
    std::int64_t reported = -1;
    std::string reportedBoard;
    std::vector<std::string> askedIds;

    explicit ScriptedServices(MainQueue& q) : queue(q) {}
    bool IsAuthenticated() const override { return authenticated; }
    void Authenticate(std::function<void(bool)> done) override {
        // Calls are counted at once and answers only queued, so a test can tell "was asked" from
        // "has answered". `authResult` is read when the answer runs, not when the call is made.
        ++authCalls;
        queue.Poster()([this, done] {
            authenticated = authResult;
            done(authResult);
        });
    }
    // Name and id differ in case, so a test would notice if one were used for the other.
    std::string LocalUserName() const override { return authenticated ? "Me" : ""; }
    std::string LocalUserId() const override { return authenticated ? "me" : ""; }
    // The leaderboard manager never renames the player (the settings do).
    void RenamePlayer(std::string, std::function<void(bool)> done) override {
        queue.Poster()([done] { done(false); });
    }
    void ReportScore(std::int64_t score, std::string_view board,
                     std::function<void(ReportResult)> done) override {
        ++reportCalls;
        reported = score;
        reportedBoard = board;
        // Every report is answered as stored; failed reports are covered by the local services
        // further down.
        queue.Poster()([done] { done(ReportDelivery::Stored); });
    }
    void LoadScores(std::string_view, std::function<void(const ScoreQuery&)> done) override {
        ++loadCalls;
        // Hands over `query` as it stands when the queue runs; the board asked for plays no part.
        queue.Poster()([this, done] { done(query); });
    }
    void LoadUsers(std::vector<std::string> ids,
                   std::function<void(const std::vector<UserProfile>&)> done) override {
        ++userCalls;
        askedIds = ids;
        // Returns the scripted profiles whatever ids were asked for, so the test alone decides who
        // is missing and in which order they come.
        queue.Poster()([this, done] { done(profiles); });
    }
    void ShowLeaderboardUI() override { ++screenCalls; }
};

struct Loaded {
    // Tells an event that never came from one that came with empty data, and shows a repeated one.
    int calls = 0;
    UserRankInfo mine;
    std::vector<UserRankInfo> rows;
};

struct LeaderboardManagerTest : ::testing::Test {
    MainQueue queue;
    LogCapture log;
    ScriptedServices services{queue};
    std::int32_t score = 0;

    std::unique_ptr<LeaderboardManager> Make(eBuildType build = eBuildType::Release) {
        auto m = std::make_unique<LeaderboardManager>(
            services, [this] { return score; }, build);
        // Runs the queued sign-in answer, so a manager from here has finished signing in. A test
        // that needs the moment before that builds its own.
        queue.Drain();
        return m;
    }
    // Static so that the tests without this fixture can use it too. `out` is captured by reference
    // and has to live until the queue has been drained.
    static LeaderboardManager::LoadEvent Into(Loaded& out) {
        return [&out](UserRankInfo mine, std::vector<UserRankInfo> rows) {
            ++out.calls;
            out.mine = std::move(mine);
            out.rows = std::move(rows);
        };
    }
};

} // namespace

TEST_F(LeaderboardManagerTest, SignInCompletesLaterAndTellsTheRankingButtons) {
    // A sign-in that completes after the lobby is up reaches it; one done before only sets LoginSuccess.
    for (bool result : {true, false}) {
        services.authenticated = false;
        services.authResult = result;
        services.authCalls = 0;
        // Built directly because Make() drains the queue, and the sign-in would then be over
        // before `onLoginChanged` could be set.
        LeaderboardManager m(
            services, [] { return 0; }, eBuildType::Release);
        std::vector<bool> told;
        m.onLoginChanged = [&](bool ok) { told.push_back(ok); };
        EXPECT_FALSE(m.LoginSuccess);
        queue.Drain();
        EXPECT_EQ(m.LoginSuccess, result);
        // Told exactly once, and for a failed sign-in as well.
        EXPECT_EQ(told, std::vector<bool>{result});
        EXPECT_EQ(services.authCalls, 1);
    }
    services.authenticated = true;
    services.authCalls = 0;
    auto m = Make();
    EXPECT_TRUE(m->LoginSuccess);
    EXPECT_EQ(services.authCalls, 0); // already signed in: no second sign-in
}

TEST_F(LeaderboardManagerTest, ATestBuildNamesNoBoardsAndNeverReportsOrLoads) {
    auto m = Make(eBuildType::Test);
    EXPECT_TRUE(m->_leaderBoardNames.empty());
    EXPECT_EQ(m->BoardName(eLeaderBoard::BlitzMode), "");
    int reports = 0;
    Loaded loaded;
    // A real board id is passed on purpose: it is the build that stops the call, not an empty
    // name.
    m->ReportScore(LeaderboardIds::leaderboard_blitz_mode, [&](bool) { ++reports; });
    m->LoadLeaderBoard(LeaderboardIds::leaderboard_blitz_mode, Into(loaded));
    queue.Drain();
    EXPECT_EQ(services.reportCalls + services.loadCalls, 0);
    // The callbacks stay silent altogether; a test build does not even answer false, so a caller
    // must not wait for one.
    EXPECT_EQ(reports + loaded.calls, 0);

    auto release = Make(eBuildType::Release);
    EXPECT_EQ(release->BoardName(eLeaderBoard::BlitzMode), LeaderboardIds::leaderboard_blitz_mode);
    EXPECT_EQ(release->BoardName(eLeaderBoard::EndlessMode), LeaderboardIds::leaderboard_endless_mode);
    EXPECT_EQ(BoardOf(eGameMode::Endless), eLeaderBoard::EndlessMode);
    EXPECT_EQ(BoardOf(eGameMode::Blitz), eLeaderBoard::BlitzMode);
}

TEST_F(LeaderboardManagerTest, AReportSendsTheGamesScoreAndPassesTheOutcomeOn) {
    auto m = Make();
    // Set after the manager was made: it gets the score through the function it was given, so the
    // value at the time of the report is what counts.
    score = 123456;
    std::vector<bool> outcome;
    m->ReportScore("board-x", [&](bool ok) { outcome.push_back(ok); });
    EXPECT_TRUE(outcome.empty()); // the answer arrives later, on the main queue
    queue.Drain();
    EXPECT_EQ(services.reported, 123456);
    EXPECT_EQ(services.reportedBoard, "board-x");
    EXPECT_EQ(outcome, std::vector<bool>{true});
}

TEST_F(LeaderboardManagerTest, RowsWithoutProfilesAreLeftOutAndEqualRanksKeepTheServicesOrder) {
    services.authenticated = true;
    auto m = Make();
    services.query.success = true;
    // The service's order: ranks out of order, two pairs of equal ranks, one user without a profile.
    services.query.scores = {{"c", 2, 800}, {"ghost", 1, 990}, {"a", 1, 1000},
                             {"b", 2, 800}, {"d", 4, 10},      {"e", 2, 800}};
    // The player is not among the scores above, so the own entry can come only from `localUser`.
    services.query.localUser = GameScore{"me", 7, 5'000'000'000}; // wider than 32 bits
    // Listed in a different order from the scores, so rows that followed the profiles instead of
    // the service would fail the comparison.
    services.profiles = {{"e", "Eve"}, {"d", "Dan"}, {"b", "Bea"}, {"a", "Al"}, {"c", "Cy"}};
    Loaded loaded;
    m->LoadLeaderBoard(m->BoardName(eLeaderBoard::BlitzMode), Into(loaded));
    queue.Drain();
    ASSERT_EQ(loaded.calls, 1);
    // Everyone in the scores is asked for in the service's order, the ghost included; only the
    // answer shows that it has no profile.
    EXPECT_EQ(services.askedIds, (std::vector<std::string>{"c", "ghost", "a", "b", "d", "e"}));
    // The name is the signed-in user's, as no profile for "me" exists. The score is held at the
    // largest 32-bit value; a plain narrowing of 5,000,000,000 would give 705,032,704.
    EXPECT_EQ(loaded.mine, UserRankInfo("Me", 7, 2147483647));
    // Sorted by rank with ties left alone: Al has 1, then c, b, e keep their order at 2, then Dan
    // at 4. The ghost's row is dropped and the other ranks are not renumbered.
    EXPECT_EQ(loaded.rows,
              (std::vector<UserRankInfo>{
                  {"Al", 1, 1000}, {"Cy", 2, 800}, {"Bea", 2, 800}, {"Eve", 2, 800}, {"Dan", 4, 10}}));
    EXPECT_EQ(log.Take(), std::vector<std::string>{"Load Success"});
}

TEST_F(LeaderboardManagerTest, AFailedOrEmptyLoadNeverCallsTheEventButCanSaySo) {
    services.authenticated = true;
    auto m = Make();
    struct Case {
        bool success;
        bool withScores;
        std::vector<std::string> log;
    };
    // Two different ways to get nothing: a failed query counts as failed even though it carries
    // scores and logs nothing, while a successful one without scores logs "Load Failed".
    for (const Case& c : {Case{false, true, {}}, Case{true, false, {"Load Failed"}}}) {
        // The services are shared by both cases, so the first one's scores have to be cleared.
        services.query = {};
        services.query.success = c.success;
        if (c.withScores) services.query.scores = {{"a", 1, 5}};
        Loaded loaded;
        int failed = 0;
        m->LoadLeaderBoard("b", Into(loaded), [&] { ++failed; });
        queue.Drain();
        EXPECT_EQ(loaded.calls, 0);
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(log.Take(), c.log);
    }
    // Neither case gets as far as asking for profiles.
    EXPECT_EQ(services.userCalls, 0);
}

TEST_F(LeaderboardManagerTest, AnswersArrivingAfterTheManagerIsGoneAreDropped) {
    services.authenticated = true;
    services.query.success = true;
    services.query.scores = {{"a", 1, 5}};
    services.profiles = {{"a", "Al"}};
    int calls = 0;
    {
        auto m = Make();
        m->ReportScore("b", [&](bool) { ++calls; });
        m->LoadLeaderBoard("b", [&](UserRankInfo, std::vector<UserRankInfo>) { ++calls; });
    }
    // The services are still there and deliver both answers; the manager's part has to notice that
    // its owner is gone. The load stops at its first step, so no profiles are asked for either.
    queue.Drain();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(services.userCalls, 0);
}

TEST_F(LeaderboardManagerTest, TheLeaderboardScreenIsTheServicesOwn) {
    auto m = Make();
    m->ShowLeaderBoard(LeaderboardIds::leaderboard_blitz_mode);
    EXPECT_EQ(services.screenCalls, 1);
}

// ---- against the local game services and a real file ----

TEST(LeaderboardLocalTest, AReportedGameComesBackAsTheOwnEntryAndANewRecordWhenItEqualsTheBest) {
    // Declared first and so destroyed last: the folder is still there when the services using its
    // file go away.
    TempFolder folder;
    LogCapture log;
    MainQueue queue;
    gt::MemoryPrefs identity;
    LocalGameServices services({folder.File("leaderboards.sqlite"), 25, 50}, identity, queue.Poster(),
                               [] { return std::uint64_t{4821}; });
    std::int32_t score = 0;
    LeaderboardManager m(
        services, [&] { return score; }, eBuildType::Release);
    queue.Drain();
    ASSERT_TRUE(m.LoginSuccess);
    const std::string me = services.LocalUserName();
    EXPECT_EQ(me, "Player 4821");

    // Two rivals; one has no profile on this machine.
    ASSERT_TRUE(services.Boards().Report(m.BoardName(eLeaderBoard::BlitzMode), "rival", "Rival", 9000));
    ASSERT_TRUE(services.Boards().Report(m.BoardName(eLeaderBoard::BlitzMode), "ghost", "Ghost", 8000));
    {
        // A second connection removes only the player record and leaves the score, giving a ranked
        // user without a profile.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(folder.File("leaderboards.sqlite").c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "DELETE FROM players WHERE id = 'ghost'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }

    // Plays one game's ending: report, drain, then load. The drain in between lets the report
    // finish first, so the load sees the new score. Comparing the optional with true also fails
    // when no answer came.
    const auto play = [&](std::int32_t finalScore) {
        score = finalScore;
        std::optional<bool> reported;
        m.ReportScore(m.BoardName(eLeaderBoard::BlitzMode), [&](bool ok) { reported = ok; });
        queue.Drain();
        EXPECT_EQ(reported, true);
        Loaded loaded;
        m.LoadLeaderBoard(m.BoardName(eLeaderBoard::BlitzMode), LeaderboardManagerTest::Into(loaded));
        queue.Drain();
        EXPECT_EQ(loaded.calls, 1);
        return loaded;
    };

    Loaded first = play(8000); // equals Ghost's score but comes later
    EXPECT_EQ(first.mine, UserRankInfo(me, 3, 8000));
    // Ghost holds rank 2 but has no profile, so the rows go from 1 to 3; the gap is expected.
    EXPECT_EQ(first.rows, (std::vector<UserRankInfo>{{"Rival", 1, 9000}, {me, 3, 8000}}));
    // The score just played, 8000, equals the own entry on the board, and that counts as a new
    // record. After the next game 500 is compared with 8000 and does not.
    EXPECT_TRUE(LeaderboardManager::IsNewRecord(score, first.mine));

    Loaded worse = play(500); // the board keeps the best
    EXPECT_EQ(worse.mine, UserRankInfo(me, 3, 8000));
    EXPECT_FALSE(LeaderboardManager::IsNewRecord(score, worse.mine));

    // The spaces around the name are trimmed, and the new name shows in both the own entry and the
    // rows after the next load.
    ASSERT_TRUE(services.SetPlayerName("  Gem Queen "));
    Loaded best = play(9500);
    EXPECT_EQ(best.mine, UserRankInfo("Gem Queen", 1, 9500));
    EXPECT_EQ(best.rows.front(), UserRankInfo("Gem Queen", 1, 9500));
    EXPECT_TRUE(LeaderboardManager::IsNewRecord(score, best.mine));
}

TEST(LeaderboardLocalTest, ADamagedFileGivesTheResultAFailedReportAndTheGameGoesOn) {
    TempFolder folder;
    MainQueue queue;
    gt::MemoryPrefs identity;
    const std::string path = folder.File("leaderboards.sqlite");
    LocalGameServices services({path, 25, 50}, identity, queue.Poster());
    std::int32_t score = 700;
    LeaderboardManager m(
        services, [&] { return score; }, eBuildType::Release);
    queue.Drain();
    ASSERT_TRUE(m.LoginSuccess);
    {
        // Opening for writing empties the file first, so its whole content is replaced while the
        // services are in use and already signed in.
        std::ofstream out(path, std::ios::binary);
        out << std::string(2048, '\x7f');
    }
    // Created only now, so the start-up lines stay out of the counts below.
    LogCapture log;
    std::vector<bool> outcomes;
    m.ReportScore(m.BoardName(eLeaderBoard::BlitzMode), [&](bool ok) { outcomes.push_back(ok); });
    queue.Drain();
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    // One line for the damage; Take() also empties the capture, so the later check covers the
    // second report alone.
    EXPECT_EQ(log.Take().size(), 1u);
    m.ReportScore(m.BoardName(eLeaderBoard::BlitzMode), [&](bool ok) { outcomes.push_back(ok); });
    queue.Drain();
    // The second report succeeds with no restart: the failure was limited to the report that met
    // the damaged file.
    EXPECT_EQ(outcomes, (std::vector<bool>{false, true}));
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(folder.Names().size(), 2u); // the fresh file and the damaged one kept aside
}
