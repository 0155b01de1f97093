// The game services over the online leaderboard server, in place of the local
// SQLite layer: the same operations, answered through the main-thread
// dispatcher. Network work runs on one worker thread, so no frame waits for it.
//
// The player's id and secret live in this layer's own file in the per-user data
// folder ("online-services.json", readable by the user alone), never in the
// player record and never in a log. A report first goes into the queue file
// ("online-reports.json"), then to the server; one that cannot be sent waits
// there, across restarts, and is sent (once: the server keeps a report by its
// replay's hash) when the server can be reached again.
//
// Lifetime: main thread only. Destroying the object stops the worker; callbacks
// still to come do not run, and unsent reports stay in their file.
#pragma once
#include "services/MainThread.hpp"
#include "services/leaderboard/GameServices.hpp"
#include "services/leaderboard/online/LeaderboardClient.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class OnlineGameServices : public IGameServices {
public:
    struct Settings {
        std::string address;    // the server, "http://host:port" or "https://host:port"
        std::string dataFolder; // the per-user data folder
        std::string playerName; // asked for at the first sign-in; empty: the server picks one
        std::string caFile;     // certificate authorities for https; empty: the system's
        LeaderboardClient::Timeouts timeouts;
        std::chrono::milliseconds firstRetry{5'000}; // unsent reports: first retry, doubling to the longest
        std::chrono::milliseconds longestRetry{300'000};
        int pageSize = 25;
    };
    static constexpr const char* kCredentialsFile = "online-services.json";
    static constexpr const char* kQueueFile = "online-reports.json";

    // `replayOfGame` gives the replay of the game whose score is being reported:
    // the proof every online report carries. Without one a score is not reported.
    // Returns nullopt (with one log line) for an address that is not http(s)://host[:port].
    static std::unique_ptr<OnlineGameServices>
    Create(Settings settings, MainThreadPost post, std::function<std::optional<std::string>()> replayOfGame);
    ~OnlineGameServices() override;

    bool IsAuthenticated() const override { return _signedIn; }
    // Signs in with the stored id and secret, or as a new player the first time.
    void Authenticate(std::function<void(bool success)> done) override;
    std::string LocalUserName() const override { return _signedIn ? _name : std::string(); }
    std::string LocalUserId() const override { return _signedIn ? _player : std::string(); }

    // Stored: the server took it. Queued: it waits in the queue file. Refused: the
    // server refused it for good, or the game has no replay to prove it.
    void ReportScore(std::int64_t score, std::string_view boardId,
                     std::function<void(ReportResult)> done) override;
    void LoadScores(std::string_view boardId, std::function<void(const ScoreQuery&)> done) override;
    void LoadUsers(std::vector<std::string> userIds,
                   std::function<void(const std::vector<UserProfile>&)> done) override;
    // Opens what the game installs here (the ranking popup), or logs that there is none.
    void ShowLeaderboardUI() override;
    std::function<void()> showScreen;

    // Changes the name the boards show; `done` hears whether the server took it.
    void SetPlayerName(std::string name, std::function<void(bool)> done);
    void RenamePlayer(std::string name, std::function<void(bool success)> done) override {
        SetPlayerName(std::move(name), std::move(done));
    }
    // Reports that wait to be sent, as last heard from the worker.
    std::size_t UnsentReports() const { return _unsent; }

private:
    struct Worker;
    OnlineGameServices(Settings settings, ServerAddress address, MainThreadPost post,
                       std::function<std::optional<std::string>()> replayOfGame);
    // Runs `job` on the worker; what it posts back reaches this object only while it lives.
    void OnWorker(std::function<void(Worker&)> job);
    void PostBack(std::function<void(OnlineGameServices&)> action);

    MainThreadPost _post;
    std::function<std::optional<std::string>()> _replayOfGame;
    // The worker's news, kept on the main thread.
    bool _signedIn = false;
    std::string _player, _name;
    std::size_t _unsent = 0;
    LifeToken _life;
    std::unique_ptr<Worker> _worker; // last: stopped first
};
