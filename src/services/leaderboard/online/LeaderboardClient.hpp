// The game's side of the leaderboard server's protocol: one blocking call per
// operation, every player request signed with the player's secret. Used from the
// online game services' worker thread, never from the main thread.
//
// Lifetime: one thread calls the operations; Stop() may come from another thread
// and makes the call in flight (and every later one) end at once as unreachable.
#pragma once
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
class Client;
}

// "http://host:port" or "https://host:port", with an optional path the server lives under.
struct ServerAddress {
    bool tls = false;
    std::string host;
    int port = 0;
    std::string basePath; // "" or "/something", without a trailing slash

    static std::optional<ServerAddress> Parse(const std::string& text);
};

struct PlayerCredentials {
    std::string player; // 32 hex digits
    std::string secret; // 64 hex digits; never logged
    std::string name;
};

struct ServerReply {
    enum class Kind {
        Ok,          // 2xx
        Refused,     // the server's final word on this request (bad report, unknown player, update the game)
        Unreachable, // no answer, an outage, a busy server or a rate limit: try again later
    };
    Kind kind = Kind::Unreachable;
    int status = 0; // 0 without an answer
    nlohmann::json body;
    std::string error; // the server's message or the transport's, for the log

    bool Ok() const { return kind == Kind::Ok; }
};

class LeaderboardClient {
public:
    struct Timeouts {
        std::chrono::milliseconds connect{5'000};
        std::chrono::milliseconds request{15'000};
    };
    LeaderboardClient(ServerAddress address, Timeouts timeouts, std::string caFile = {});
    ~LeaderboardClient();

    ServerReply SignInNew(const std::string& name);
    ServerReply SignInAgain(const PlayerCredentials& who);
    ServerReply Rename(const PlayerCredentials& who, const std::string& name);
    ServerReply Report(const PlayerCredentials& who, const std::string& board, std::int64_t score,
                       const std::string& replay);
    ServerReply Top(const std::string& board, int count);
    ServerReply Rank(const std::string& board, const std::string& player);
    ServerReply Profiles(const std::vector<std::string>& ids);

    void Stop();

private:
    ServerReply Send(const std::string& method, const std::string& path, const std::string& body,
                     const PlayerCredentials* signer);

    ServerAddress _address;
    std::unique_ptr<httplib::Client> _http;
    std::mutex _stopMutex;
    std::atomic<bool> _stopped{false};
};
