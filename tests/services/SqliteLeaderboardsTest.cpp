// The leaderboard file on disk: best scores, ranks with equal scores in report
// order, the page and the own entry; and files that are damaged, locked or
// read-only, which fail one operation with one log line and lose nothing.
#include "services/leaderboard/SqliteLeaderboards.hpp"

#include "ServiceTestSupport.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

using svc_test::LogCapture;
using svc_test::TempFolder;

// Checks SqliteLeaderboards against a real database file inside the fixture's temporary folder.
// Tests report scores, load a page back and compare it through Rows, while the log capture shows
// how many lines a failing call wrote. A second instance on the same path stands for a restart.
// The failure tests also compare the file's raw bytes before and after, because a failed call must
// leave the stored data as it was.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole file. The stream is closed on return, so the bytes are in the file before a
// database opens it.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The defaulted equality lets whole pages be compared in one expectation. Names are left out and
// checked through Profiles instead.
struct Row {
    std::string id;
    std::int32_t rank;
    std::int64_t value;
    bool operator==(const Row&) const = default;
};

// Keeps the order of the page, so a comparison checks the sorting as well as the rank numbers.
std::vector<Row> Rows(const ScoreQuery& q) {
    std::vector<Row> rows;
    for (const GameScore& s : q.scores)
        rows.push_back({s.userId, s.rank, s.value});
    return rows;
}

// Members are built in declaration order, so folder has to stand before path, which is derived
// from it. Destruction runs the other way: the log sink is removed before the folder is deleted.
struct SqliteLeaderboardsTest : ::testing::Test {
    TempFolder folder;
    LogCapture log;
    std::string path = folder.File("leaderboards.sqlite");

    // Instances made from this share one file, so a test can close one and reopen the same boards
    // with another page size.
    SqliteLeaderboards::Settings Settings(int pageSize = 25) const { return {path, pageSize, 50}; }
};

} // namespace

TEST_F(SqliteLeaderboardsTest, KeepsEachPlayersBestAndRanksEqualScoresByTheEarlierReport) {
    SqliteLeaderboards boards(Settings());
    struct Report {
        const char* id;
        std::int64_t score;
    };
    // Ann reaches 500 before Cid and Dee do; a lower or equal report changes nothing.
    for (const Report& r : {Report{"ann", 500}, Report{"bob", 700}, Report{"cid", 500}, Report{"dee", 500},
                            Report{"ann", 400}, Report{"cid", 500}})
        ASSERT_TRUE(boards.Report("blitz", r.id, r.id, r.score));
    auto q = boards.Load("blitz", "cid");
    ASSERT_TRUE(q && q->success);
    // Equal scores don't share a rank: the three players at 500 get 2, 3 and 4 in the order they
    // first reached it.
    EXPECT_EQ(Rows(*q),
              (std::vector<Row>{{"bob", 1, 700}, {"ann", 2, 500}, {"cid", 3, 500}, {"dee", 4, 500}}));
    ASSERT_TRUE(q->localUser);
    EXPECT_EQ(q->localUser->rank, 3);
    EXPECT_EQ(q->localUser->value, 500);

    // A better score moves up, and a player who reaches an equal score later ranks below.
    ASSERT_TRUE(boards.Report("blitz", "dee", "dee", 700));
    // Cid's 600 beats his old 500 but not the two at 700, so he lands on rank 3 and Ann, whose
    // score is unchanged, drops from 2 to 4.
    ASSERT_TRUE(boards.Report("blitz", "cid", "cid", 600));
    q = boards.Load("blitz", "ann");
    ASSERT_TRUE(q);
    EXPECT_EQ(Rows(*q),
              (std::vector<Row>{{"bob", 1, 700}, {"dee", 2, 700}, {"cid", 3, 600}, {"ann", 4, 500}}));
    EXPECT_EQ(q->localUser->rank, 4);

    // Boards are separate; a player with no entry has no own entry.
    q = boards.Load("endless", "ann");
    // A board nobody has reported to is a successful load with an empty page, not a failure.
    ASSERT_TRUE(q && q->success);
    EXPECT_TRUE(q->scores.empty());
    EXPECT_FALSE(q->localUser);
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(SqliteLeaderboardsTest, APageHoldsTheTopEntriesAndTheOwnRankStillCountsEveryone) {
    {
        // The inner scope destroys this instance, so the next one can only get the scores from the
        // file.
        SqliteLeaderboards boards(Settings());
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(boards.Report("blitz", "p" + std::to_string(i), "P", 1000 + i));
    }
    SqliteLeaderboards reopened(Settings(10)); // scores survive a restart
    auto q = reopened.Load("blitz", "p5");
    ASSERT_TRUE(q);
    ASSERT_EQ(q->scores.size(), 10u);
    EXPECT_EQ(q->scores.front().userId, "p39");
    EXPECT_EQ(q->scores.back().rank, 10);
    // Scores run from 1000 to 1039, so 34 players (1006 to 1039) are above p5 and the rank is 35,
    // far outside the page of 10.
    EXPECT_EQ(q->localUser->rank, 35);
    EXPECT_EQ(q->localUser->value, 1005);
}

TEST_F(SqliteLeaderboardsTest, ProfilesCarryTheLatestNameAndUnknownIdsAreLeftOut) {
    SqliteLeaderboards boards(Settings());
    ASSERT_TRUE(boards.Report("blitz", "ann", "Ann", 10));
    ASSERT_TRUE(boards.SaveProfile("ann", "Annie"));
    ASSERT_TRUE(boards.SaveProfile("bob", "Bob"));
    // The answer follows the order of the request: bob comes first although ann sorts earlier and
    // was stored earlier, and the unknown id leaves no gap.
    const auto profiles = boards.Profiles({"bob", "nobody", "ann"});
    ASSERT_TRUE(profiles);
    ASSERT_EQ(profiles->size(), 2u);
    EXPECT_EQ((*profiles)[0].id, "bob");
    EXPECT_EQ((*profiles)[1].userName, "Annie");
}

TEST_F(SqliteLeaderboardsTest, OutsideTextIsStoredAsDataNeverAsSql) {
    SqliteLeaderboards boards(Settings());
    const std::string board = "x'; DROP TABLE scores; --";
    const std::string name = "Robert'); DELETE FROM players; --";
    ASSERT_TRUE(boards.Report(board, "id'\"", name, 5));
    // Written after the hostile text and read back last, so a dropped or emptied table would show
    // up here.
    ASSERT_TRUE(boards.Report("blitz", "bob", "Bob", 7));
    auto q = boards.Load(board, "id'\"");
    ASSERT_TRUE(q);
    EXPECT_EQ(Rows(*q), (std::vector<Row>{{"id'\"", 1, 5}}));
    EXPECT_EQ(boards.Profiles({"id'\""})->at(0).userName, name);
    EXPECT_EQ(boards.Load("blitz", "bob")->scores.size(), 1u);
}

TEST_F(SqliteLeaderboardsTest, ADamagedFileIsKeptAsideAndTheNextReportStartsAFreshOne) {
    // Two kinds of damage: a file that is no database at all, and a database whose pages were overwritten.
    const auto notADatabase = [&] { WriteBytes(path, std::string(3000, 'G') + "not a leaderboard"); };
    // Fills the file with 200 players so that it is longer than three blocks of 4096 bytes, then
    // overwrites bytes 4096 to 12287. The first block, with the database header, stays intact, so
    // the damage lies behind a valid start.
    const auto damagedPages = [&] {
        {
            SqliteLeaderboards boards(Settings());
            for (int i = 0; i < 200; ++i)
                ASSERT_TRUE(boards.Report("blitz", "player-" + std::to_string(i), "Someone", i));
        }
        std::string bytes = ReadBytes(path);
        ASSERT_GT(bytes.size(), 3 * 4096u);
        for (std::size_t i = 4096; i < 3 * 4096; ++i)
            bytes[i] = static_cast<char>(0xA5);
        WriteBytes(path, bytes);
    };
    for (const auto& damage : {std::function<void()>(notADatabase), std::function<void()>(damagedPages)}) {
        // The earlier round leaves a fresh file and a set-aside one behind, which would upset the
        // count of names at the end.
        std::filesystem::remove_all(folder.path);
        std::filesystem::create_directories(folder.path);
        damage();
        // Drops any lines written while the damage was prepared, so that the count below covers
        // only the instance under test.
        log.Take();
        const std::string original = ReadBytes(path);

        SqliteLeaderboards boards(Settings());
        // The report that meets the damage is itself lost: it moves the file away and returns
        // false, and the caller has to report again.
        EXPECT_FALSE(boards.Report("blitz", "ann", "Ann", 100));
        const auto lines = log.Take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("damaged"), std::string::npos) << lines[0];
        ASSERT_FALSE(boards.SetAsidePath().empty());
        EXPECT_EQ(ReadBytes(boards.SetAsidePath()), original); // kept as it was, not overwritten
        EXPECT_FALSE(std::filesystem::exists(path));

        ASSERT_TRUE(boards.Report("blitz", "ann", "Ann", 100));
        auto q = boards.Load("blitz", "ann");
        ASSERT_TRUE(q);
        EXPECT_EQ(Rows(*q), (std::vector<Row>{{"ann", 1, 100}}));
        EXPECT_EQ(ReadBytes(boards.SetAsidePath()), original);
        // Just the set-aside file and the fresh one, with no side file left even while the
        // database is in use.
        EXPECT_EQ(folder.Names().size(), 2u);
        EXPECT_TRUE(log.Take().empty());
    }
}

TEST_F(SqliteLeaderboardsTest, ALockedFileFailsEachCallWithOneLineAndWorksOnceReleased) {
    SqliteLeaderboards boards(Settings());
    ASSERT_TRUE(boards.Report("blitz", "ann", "Ann", 100));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // A second connection holds the exclusive lock, so reading is refused as well as writing.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string before = ReadBytes(path);

    EXPECT_FALSE(boards.Report("blitz", "ann", "Ann", 900));
    EXPECT_FALSE(boards.Load("blitz", "ann"));
    const auto lines = log.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("locked"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("locked"), std::string::npos) << lines[1];
    EXPECT_TRUE(boards.SetAsidePath().empty()); // a locked file is not damaged
    EXPECT_EQ(ReadBytes(path), before);

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // The same instance recovers without being reopened once the other connection has committed.
    ASSERT_TRUE(boards.Report("blitz", "ann", "Ann", 900));
    EXPECT_EQ(boards.Load("blitz", "ann")->localUser->value, 900);
}

// The child's exit code names the check that failed: 10 for rights that could not be given up, 11
// for a report that succeeded, 12 for the log line, 13 for the loaded score, 14 for extra lines or
// a set-aside file.
TEST_F(SqliteLeaderboardsTest, AReadOnlyFileStillLoadsButAReportFailsWithOneLine) {
    {
        SqliteLeaderboards boards(Settings());
        ASSERT_TRUE(boards.Report("blitz", "ann", "Ann", 100));
    }
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::string before = ReadBytes(path);
    // A superuser writes through file permissions, so the check runs in a child
    // process that has given up those rights.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(10);
            SqliteLeaderboards boards(Settings());
            if (boards.Report("blitz", "ann", "Ann", 900)) std::_Exit(11);
            const auto lines = log.Take();
            if (lines.size() != 1 || lines[0].find("read-only") == std::string::npos) std::_Exit(12);
            auto q = boards.Load("blitz", "ann");
            if (!q || !q->localUser || q->localUser->value != 100) std::_Exit(13);
            if (!log.Take().empty() || !boards.SetAsidePath().empty()) std::_Exit(14);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The child worked on this same file and left through _Exit, which runs no destructors, so the
    // folder still exists here.
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"leaderboards.sqlite"});
}
