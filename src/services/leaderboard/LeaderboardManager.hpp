// The game's side of the leaderboards: signs the player in at start, reports the
// final score of a game to its mode's board, loads a board's entries with the
// player's own entry, and opens the platform's leaderboard screen. Only release
// builds talk to the game services for boards; a test build reports nothing
// and its board names stay empty.
//
// Lifetime: main thread only. The game services must outlive the manager;
// callbacks that arrive after the manager is gone are dropped. The first manager
// of a world becomes Inst until it is destroyed (optional: every caller checks it).
#pragma once
#include "platform/World.hpp"
#include "player/Config.hpp"
#include "services/MainThread.hpp"
#include "services/leaderboard/GameServices.hpp"
#include "services/leaderboard/LeaderboardTypes.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class LeaderboardManager {
public:
    // Converts to the success flag; `delivery` also says whether a score that is
    // not on the board yet waits on this machine to be sent (online boards).
    using ReportEvent = std::function<void(ReportResult isSuccess)>;
    using LoadEvent = std::function<void(UserRankInfo mine, std::vector<UserRankInfo> entries)>;

    // `currentScore` reads the score of the game just played (Data.Score).
    // Starting fills the board names (release builds) and signs in.
    LeaderboardManager(IGameServices& services, std::function<std::int32_t()> currentScore,
                       eBuildType buildType = Config::CurrentBuildType);
    ~LeaderboardManager();
    LeaderboardManager(const LeaderboardManager&) = delete;
    LeaderboardManager& operator=(const LeaderboardManager&) = delete;

    static inline gt::WorldSlot<LeaderboardManager> Inst;

    // Board identifiers by board; filled in release builds only.
    std::map<eLeaderBoard, std::string> _leaderBoardNames;
    // The player is signed in; changes only through Login.
    bool LoginSuccess = false;
    // Told the outcome of a sign-in that completes (the UI manager enables its
    // ranking buttons with it; a lobby that starts later reads LoginSuccess).
    std::function<void(bool success)> onLoginChanged;

    void Login();
    // Reports the current game's score to `leaderboardID`; `_event` hears whether
    // it was kept. A test build reports nothing and never calls `_event`.
    void ReportScore(const std::string& leaderboardID, ReportEvent _event);
    // Loads the board: `_event` gets the player's own entry and the entries that
    // have a profile, by rank. A failed or empty load never calls `_event`;
    // `onFailed`, when given, hears of it instead (so a waiting screen can say so).
    void LoadLeaderBoard(const std::string& leaderboardID, LoadEvent _event,
                         std::function<void()> onFailed = {});
    void ShowLeaderBoard(const std::string& leaderboardID);

    // The board name of a mode's board; empty in a test build.
    const std::string& BoardName(eLeaderBoard board) const;
    // The signed-in player's display name (empty while signed out).
    std::string LocalUserName() const { return _services.LocalUserName(); }
    // The result popup's new record: the game's score reached the best the board
    // holds for the player (which already includes this game's report).
    static bool IsNewRecord(std::int32_t gameScore, const UserRankInfo& mine) {
        return gameScore >= mine.score;
    }

private:
    IGameServices& _services;
    std::function<std::int32_t()> _currentScore;
    eBuildType _buildType;
    LifeToken _life;
};
