// What the game needs of a game-services platform: sign-in, score reports,
// loading a board's top entries with the local player's own entry, user
// profiles, and the platform's own leaderboard screen. The local SQLite layer
// implements it today; an online backend can take its place without the game
// noticing.
//
// Contract for every implementation: each callback runs exactly once, on the
// main thread, after the call that asked for it has returned.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct GameScore {
    std::string userId;
    std::int32_t rank = 0; // 1 is best
    std::int64_t value = 0;
};

// The answer to a board query over all players and all time.
struct ScoreQuery {
    bool success = false;
    std::vector<GameScore> scores;      // the top entries, best first
    std::optional<GameScore> localUser; // the local player's entry, if there is one
};

// How a score report ended. The result popup shows whether the score reached
// the leaderboard, or waits on this machine to be sent.
enum class ReportDelivery {
    Stored,  // the leaderboard holds it
    Queued,  // kept on this machine; sent once the leaderboard can be reached
    Refused, // not kept: refused by the service, or it could not be saved
};

struct ReportResult {
    ReportResult(ReportDelivery d = ReportDelivery::Refused) : delivery(d) {}
    ReportDelivery delivery;

    // The success flag the game's rules speak of: the board holds the score.
    bool IsSuccess() const { return delivery == ReportDelivery::Stored; }
    // A callback written for the success flag alone takes the result as that flag.
    operator bool() const { return IsSuccess(); }
};

struct UserProfile {
    std::string id;
    std::string userName;
};

class IGameServices {
public:
    virtual ~IGameServices() = default;

    virtual bool IsAuthenticated() const = 0;
    virtual void Authenticate(std::function<void(bool success)> done) = 0;
    // Empty while nobody is signed in.
    virtual std::string LocalUserName() const = 0;
    virtual std::string LocalUserId() const = 0;
    // Renames the signed-in player, kept for later sessions and shown on the
    // boards; `done` hears whether the service took the name.
    virtual void RenamePlayer(std::string name, std::function<void(bool success)> done) = 0;

    // Keeps the player's best score on `boardId`.
    virtual void ReportScore(std::int64_t score, std::string_view boardId,
                             std::function<void(ReportResult result)> done) = 0;
    // The board's first page of entries and the local player's entry.
    virtual void LoadScores(std::string_view boardId, std::function<void(const ScoreQuery&)> done) = 0;
    // Profiles of the users that have one; unknown ids are left out.
    virtual void LoadUsers(std::vector<std::string> userIds,
                           std::function<void(const std::vector<UserProfile>&)> done) = 0;
    // Opens the platform's own screen of all boards over the game.
    virtual void ShowLeaderboardUI() = 0;
};
