// The result and ranking popups over real leaderboards in a SQLite file: the
// new-record badge (a score equal to the best counts), the rows and the rank
// change after games that move the player, rows reused across boards, loads
// that answer late or fail, the made-up board of a test build, and leaderboard
// files that are locked, damaged or read-only.
#include "PopupFixture.hpp"
#include "player/Config.hpp"
#include "services/leaderboard/SqliteLeaderboards.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const std::string& Blitz() {
    return LeaderboardIds::leaderboard_blitz_mode;
}
const std::string& Endless() {
    return LeaderboardIds::leaderboard_endless_mode;
}

struct ResultRankingTest : ::testing::Test {
    PopupScene s;
    ResultPopup& result = s.P().ResultPopup();
    RankingPopup& ranking = s.P().RankingPopup();
    int reports = 0;

    // Another player's best on a board, as the file would hold it.
    void Other(const std::string& board, const std::string& id, std::int64_t score) {
        ASSERT_TRUE(s.services->Boards().Report(board, id, "Rival " + id, score));
    }
    // A game's end as the game runs it: report the score, then the result popup
    // with the report's outcome.
    void PlayBlitz(std::int32_t score) {
        s.ui._mode = eGameMode::Blitz;
        s.data.SetScore(score);
        s.boards->ReportScore(Blitz(), [this](bool ok) {
            ++reports;
            result.Enter(ok);
        });
        s.Drain();
    }
    void CloseAll() {
        while (s.Top())
            s.Top()->Exit();
    }
    // The rank-change arrow: its sprite and number, or "" when hidden.
    std::string Arrow() const {
        if (!ranking._rankVariationImg->ActiveSelf()) return "";
        return std::string(ranking._rankVariationImg->ArtName()) + " " +
               std::string(ranking._rankVariationTxt->Value());
    }
    std::vector<std::string> ShownRowTexts() const {
        std::vector<std::string> out;
        for (const auto& child : ranking.Rows().front()->Display().Parent()->Children())
            for (const auto& row : ranking.Rows())
                if (&row->Display() == child.get() && row->IsActive())
                    out.push_back(std::string(row->_rankTxt->Value()) + " " +
                                  std::string(row->_nameTxt->Value()) + " " +
                                  std::string(row->_scoreTxt->Value()) + (row->IsMine() ? " *" : ""));
        return out;
    }
};

TEST_F(ResultRankingTest, TheBadgeShowsWhenTheScoreReachesThePlayersBestEqualIncluded) {
    struct Case {
        std::int32_t score;
        bool badge;
    };
    // Each game's score against the best the board then holds for the player.
    for (const Case c :
         {Case{500, true}, Case{3500, true}, Case{100, false}, Case{3500, true}, Case{3499, false}}) {
        PlayBlitz(c.score);
        ASSERT_TRUE(result.IsEnter);
        EXPECT_EQ(result._myScoreTxt->Value(), c.score >= 1000
                                                   ? fmt::format("{},{:03}", c.score / 1000, c.score % 1000)
                                                   : std::to_string(c.score));
        EXPECT_EQ(result._newRecordImg->ActiveSelf(), c.badge) << c.score;
        EXPECT_EQ(result._newRecordFx->ActiveSelf(), c.badge) << c.score;
        result.Exit();
    }
    EXPECT_EQ(reports, 5);
}

TEST_F(ResultRankingTest, TheResultSaysWhenTheScoreIsNotOnTheBoard) {
    struct Case {
        ReportDelivery delivery;
        const char* line; // "" when no line shows
    };
    for (const Case c : {Case{ReportDelivery::Queued, "SAVED ON THIS DEVICE: SENT WHEN ONLINE"},
                         Case{ReportDelivery::Refused, "SCORE NOT SENT TO THE LEADERBOARD"},
                         Case{ReportDelivery::Stored, ""},
                         Case{ReportDelivery::Queued, "SAVED ON THIS DEVICE: SENT WHEN ONLINE"}}) {
        SCOPED_TRACE(c.line);
        s.data.SetScore(700);
        result.Enter(c.delivery);
        s.Drain();
        ASSERT_TRUE(result.IsEnter);
        EXPECT_EQ(result._sentTxt->ActiveSelf(), *c.line != '\0');
        if (*c.line) {
            EXPECT_EQ(result._sentTxt->Value(), c.line);
        }
        result.Exit();
    }
}

TEST_F(ResultRankingTest, ALateAnswerNeverShowsTheBadgeOnALaterOpening) {
    s.data.SetScore(800);
    result.Enter(true); // the load is on its way
    result.Exit();
    s.data.SetScore(0); // the next game has started
    s.data.SetScore(10);
    result.Enter(false);
    s.Drain();
    EXPECT_FALSE(result._newRecordImg->ActiveSelf());
}

TEST_F(ResultRankingTest, RowsAndArrowsFollowThePlayersRankAcrossGames) {
    for (int i = 1; i <= 9; ++i)
        Other(Blitz(), "rival-" + std::to_string(i), i * 1000);
    const std::string me = s.boards->LocalUserName();
    ASSERT_FALSE(me.empty());
    ASSERT_EQ(s.data.BlitzRank(), 0);

    const auto openRanking = [&] {
        result.RankingPopupBtn().Click();
        s.Drain();
        EXPECT_FALSE(ranking.isRankLoding);
        EXPECT_EQ(ranking.SelectedBoard(), eLeaderBoard::BlitzMode);
    };

    // First game: 500 is tenth of ten; no rank before, so a green arrow with the rank.
    PlayBlitz(500);
    EXPECT_EQ(s.data.BlitzRank(), 10);
    openRanking();
    EXPECT_EQ(ranking._myRankTxt->Value(), "10.");
    EXPECT_EQ(ranking._myScoreTxt->Value(), "500");
    EXPECT_EQ(ranking._myNameTxt->Value(), me);
    EXPECT_EQ(Arrow(), "arrow_green 10");
    const auto rows = ShownRowTexts();
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front(), "1. Rival rival-9 9,000");
    EXPECT_EQ(rows.back(), "10. " + me + " 500 *");
    CloseAll();

    // 3,500 climbs to seventh: green, three places up.
    PlayBlitz(3500);
    EXPECT_EQ(s.data.BlitzRank(), 7);
    openRanking();
    EXPECT_EQ(Arrow(), "arrow_green -3");
    EXPECT_EQ(ShownRowTexts()[6], "7. " + me + " 3,500 *");
    CloseAll();

    // Two rivals pass the player; a weak game keeps the best: red, two places down.
    Other(Blitz(), "rival-1", 9500);
    Other(Blitz(), "rival-2", 9600);
    PlayBlitz(100);
    EXPECT_EQ(s.data.BlitzRank(), 9);
    openRanking();
    EXPECT_EQ(Arrow(), "arrow_red 2");
    CloseAll();

    // Nothing moved: no arrow.
    PlayBlitz(200);
    openRanking();
    EXPECT_EQ(Arrow(), "");
    EXPECT_EQ(ranking.Rows().size(), 10u) << "rows are reused, never made again";
    CloseAll();
}

TEST_F(ResultRankingTest, ABoardWithFewerEntriesReusesRowsAndTheTabsPickTheBoard) {
    for (int i = 1; i <= 7; ++i)
        Other(Blitz(), "b" + std::to_string(i), i * 100);
    for (int i = 1; i <= 3; ++i)
        Other(Endless(), "e" + std::to_string(i), i * 10);
    ranking.Enter(eLeaderBoard::BlitzMode);
    s.Drain();
    EXPECT_EQ(ranking.ShownRows(), 7);
    EXPECT_TRUE(ranking._leaderboardBlitzTg->IsOn());

    ranking._leaderboardEndlessTg->Activate();
    EXPECT_TRUE(ranking.isRankLoding);
    EXPECT_FALSE(ranking._leaderboardBlitzTg->Interactable()) << "the tabs are locked while a board loads";
    s.Drain();
    EXPECT_EQ(ranking.SelectedBoard(), eLeaderBoard::EndlessMode);
    EXPECT_FALSE(ranking._leaderboardBlitzTg->IsOn());
    EXPECT_EQ(ranking.ShownRows(), 3);
    EXPECT_EQ(ranking.Rows().size(), 7u);
    EXPECT_TRUE(ranking._leaderboardBlitzTg->Interactable());
    EXPECT_EQ(ranking._myRankTxt->Value(), "0.") << "the player has no Endless entry";
    ranking.Exit();
    EXPECT_EQ(ranking.ShownRows(), 0);

    // Opened for the Endless board, the Endless tab is the one selected.
    ranking.Enter(eLeaderBoard::EndlessMode);
    EXPECT_TRUE(ranking._leaderboardEndlessTg->IsOn());
    EXPECT_FALSE(ranking._leaderboardBlitzTg->IsOn());
    s.Drain();
    EXPECT_EQ(ranking.ShownRows(), 3);
}

TEST_F(ResultRankingTest, ClosingDuringALoadAndReopeningShowsOneAnswerOnly) {
    for (int i = 1; i <= 4; ++i)
        Other(Blitz(), "r" + std::to_string(i), i * 100);
    ranking.Enter(eLeaderBoard::BlitzMode); // its answer is still queued
    ranking.Exit();
    EXPECT_FALSE(ranking.isRankLoding);
    ranking.Enter(eLeaderBoard::BlitzMode);
    EXPECT_TRUE(ranking.isRankLoding) << "a new load started";
    s.Drain(); // both answers arrive; only the newer one counts
    EXPECT_EQ(ranking.ShownRows(), 4);
    EXPECT_EQ(ranking.Rows().size(), 4u);
    EXPECT_FALSE(ranking.isRankLoding);
}

TEST_F(ResultRankingTest, AFailedLoadSaysSoAndUnlocksTheTabs) {
    // An empty board has nothing to show; a locked file cannot be read.
    ranking.Enter(eLeaderBoard::BlitzMode);
    s.Drain();
    EXPECT_FALSE(ranking.isRankLoding);
    EXPECT_TRUE(ranking._leaderboardEndlessTg->Interactable());
    EXPECT_TRUE(ranking._statusTxt->ActiveSelf());
    EXPECT_EQ(ranking._statusTxt->Value(), RankingPopup::UnavailableText);
    EXPECT_EQ(ranking._myRankTxt->Value(), "-");
    EXPECT_EQ(ranking.ShownRows(), 0);
}

TEST_F(ResultRankingTest, ATestBuildShowsItsMadeUpBoardOnceWhateverTheTabs) {
    const eBuildType saved = Config::CurrentBuildType;
    Config::CurrentBuildType = eBuildType::Test;
    ranking.Enter(eLeaderBoard::BlitzMode);
    ranking._leaderboardEndlessTg->Activate();
    ranking._leaderboardBlitzTg->Activate();
    Config::CurrentBuildType = saved;
    EXPECT_EQ(ranking.ShownRows(), 6);
    EXPECT_EQ(ranking.Rows().size(), 6u);
    EXPECT_EQ(ranking._myRankTxt->Value(), "1.");
    EXPECT_EQ(ranking._myScoreTxt->Value(), "123,456,789");
    EXPECT_EQ(ShownRowTexts()[5], "6. QWER_5 6,000,000");
}

// A game's report against a file that cannot take it: the result popup opens as
// a failed report (no board load, no badge), one line says why, the record is
// untouched, and a damaged file is kept aside while the next report starts afresh.
struct BadFileTest : ResultRankingTest {
    svc_test::LogCapture log;
    std::string path = s.folder.File("leaderboards.sqlite");

    void SetUp() override { s.data.SetBlitzRank(3); }
    // A board file holding one rival, written before the game's own connection opens.
    void Seed() {
        SqliteLeaderboards seed({path, 25, 50});
        ASSERT_TRUE(seed.Report(Blitz(), "rival", "Rival", 50));
    }
    // The lines of the report, without the result popup's own debug line.
    std::vector<std::string> ReportLines() {
        std::vector<std::string> out;
        for (std::string& l : log.Take())
            if (l.rfind("ResultPopup Enter", 0) != 0) out.push_back(std::move(l));
        return out;
    }
    // "" when the result is the failed one with a single line containing `why`.
    std::string FailedResult(const std::string& why) {
        if (reports != 1) return "reports: " + std::to_string(reports);
        if (!result.IsEnter) return "no result popup";
        if (result._newRecordImg->ActiveSelf()) return "a badge";
        if (s.data.BlitzRank() != 3) return "the stored rank changed";
        const auto lines = ReportLines();
        if (lines.size() != 1) return "lines: " + std::to_string(lines.size());
        if (lines[0].find(why) == std::string::npos) return "line: " + lines[0];
        return "";
    }
    static std::string Bytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(BadFileTest, ALockedFileFailsTheReportAndIsLeftAlone) {
    Seed();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string before = Bytes(path);
    log.Take();
    PlayBlitz(900);
    EXPECT_EQ(FailedResult("locked"), "");
    EXPECT_EQ(Bytes(path), before);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

TEST_F(BadFileTest, ADamagedFileIsKeptAsideAndTheNextGameStartsAFreshOne) {
    const std::string garbage = std::string(3000, 'G') + "not a leaderboard";
    {
        std::ofstream out(path, std::ios::binary);
        out << garbage;
    }
    log.Take();
    PlayBlitz(900);
    EXPECT_EQ(FailedResult("damaged"), "");
    const std::string aside = s.services->Boards().SetAsidePath();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(Bytes(aside), garbage);
    result.Exit();

    reports = 0;
    PlayBlitz(700);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(result._newRecordImg->ActiveSelf()) << "the fresh file holds the new best";
    EXPECT_EQ(s.data.BlitzRank(), 1);
    EXPECT_EQ(Bytes(aside), garbage) << "the damaged file is never overwritten";
}

TEST_F(BadFileTest, AReadOnlyFileFailsTheReportAndIsLeftAlone) {
    Seed();
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::string before = Bytes(path);
    log.Take();
    // A superuser writes through file permissions, so the game runs in a child
    // process that has given up those rights.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(10);
            PlayBlitz(900);
            const std::string problem = FailedResult("read-only");
            if (!problem.empty()) {
                std::fprintf(stderr, "%s\n", problem.c_str());
                std::_Exit(11);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Bytes(path), before);
}

} // namespace
