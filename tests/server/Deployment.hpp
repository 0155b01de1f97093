// A running leaderboard service for end-to-end tests: either one Redis and one
// server, or a Redis primary with a replica and two servers in front (writes to
// the primary, reads from the replica), so every scenario runs on both.
#pragma once
#include "Processes.hpp"
#include "TestClient.hpp"
#include "server/Redis.hpp"

#include <memory>
#include <string>
#include <vector>

namespace gt::servertest {

enum class Topology { Single, Replicated };

class Deployment {
public:
    explicit Deployment(Topology topology, std::vector<std::string> serverArgs = {"--unverified"},
                        RedisSettings primary = {});

    // Writes go through the first server; reads through the second when there are two.
    const TestClient& Writer() const { return _clients.front(); }
    const TestClient& Reader() const { return _clients.back(); }
    GameServer& Server(std::size_t i) { return *_servers[i]; }
    std::size_t Servers() const { return _servers.size(); }
    RedisServer& Primary() { return *_primary; }
    RedisServer* Replica() { return _replica.get(); }

    // Returns once the replica holds every write made so far (at once with no replica).
    void Settle();
    // A command on the primary, as an operator would run it.
    server::RedisValue Redis(const std::vector<std::string_view>& args);
    long long Refusals(const std::string& reason);

private:
    std::unique_ptr<RedisServer> _primary, _replica;
    std::vector<std::unique_ptr<GameServer>> _servers;
    std::vector<TestClient> _clients;
};

} // namespace gt::servertest
