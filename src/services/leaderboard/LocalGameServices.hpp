// The game services of one machine: the player signs in locally under a name of
// their choosing, and the boards live in a SQLite file in the per-user data
// folder. The player's id, name and sign-in state are kept in this layer's own
// small store (not in the player record). Results are handed back through the
// main-thread dispatcher, as an online service's would be.
//
// Lifetime: main thread only. The identity store must outlive this object.
// Callbacks still queued when it is destroyed do not run.
#pragma once
#include "services/MainThread.hpp"
#include "services/leaderboard/GameServices.hpp"
#include "services/leaderboard/SqliteLeaderboards.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace gt {
class IPrefs;
}

class LocalGameServices : public IGameServices {
public:
    struct Settings {
        std::string databasePath; // the leaderboard file
        int pageSize = 25;
        int busyTimeoutMs = 250;
    };
    static constexpr std::size_t MaxNameLength = 16; // characters, not bytes

    // `identity` keeps the player's id, name and sign-in state ("game-services.json"
    // beside the leaderboard file in the app). `entropy` makes a new player's id;
    // std::random_device when empty.
    LocalGameServices(Settings settings, gt::IPrefs& identity, MainThreadPost post,
                      std::function<std::uint64_t()> entropy = {});

    bool IsAuthenticated() const override;
    // Signs in as the stored player, creating one (with a name such as
    // "Player 4821") the first time.
    void Authenticate(std::function<void(bool success)> done) override;
    std::string LocalUserName() const override;
    std::string LocalUserId() const override;
    void RenamePlayer(std::string name, std::function<void(bool success)> done) override;

    void ReportScore(std::int64_t score, std::string_view boardId,
                     std::function<void(ReportResult)> done) override;
    void LoadScores(std::string_view boardId, std::function<void(const ScoreQuery&)> done) override;
    void LoadUsers(std::vector<std::string> userIds,
                   std::function<void(const std::vector<UserProfile>&)> done) override;
    // This layer has no screen of its own: it opens whatever the game installs
    // here (the ranking popup), or logs that there is none.
    void ShowLeaderboardUI() override;
    std::function<void()> showScreen;

    // The settings screen: renames the player (kept for later sessions and shown
    // on the boards). False, with one log line, for a name that is empty after
    // trimming, longer than MaxNameLength, not UTF-8 or holding control characters.
    bool SetPlayerName(std::string_view name);
    void SignOut();

    // The name as it would be stored: trimmed; empty when not acceptable.
    static std::string CleanName(std::string_view name);

    SqliteLeaderboards& Boards() { return _boards; }

private:
    void Post(std::function<void()> action);
    void SaveIdentity();

    Settings _settings;
    gt::IPrefs& _identity;
    MainThreadPost _post;
    std::function<std::uint64_t()> _entropy;
    SqliteLeaderboards _boards;
    std::string _playerId;
    std::string _playerName;
    bool _signedIn = false;
    LifeToken _life;
};
