// Starting the processes of a deployment and waiting for replication.
#include "Deployment.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace gt::servertest {

Deployment::Deployment(Topology topology, std::vector<std::string> serverArgs, RedisSettings primary) {
    _primary = std::make_unique<RedisServer>(primary);
    std::vector<std::string> args = serverArgs;
    if (topology == Topology::Replicated) {
        _replica = std::make_unique<RedisServer>(RedisSettings{_primary->Port(), false});
        args.insert(args.end(), {"--redis-read", _replica->Address()});
    }
    const int count = topology == Topology::Replicated ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        _servers.push_back(std::make_unique<GameServer>(_primary->Address(), args));
        _clients.emplace_back(_servers.back()->Port());
    }
    if (_replica) {
        // The replica serves reads only once its first sync is done.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            server::RedisConnection c({"127.0.0.1", _replica->Port()}, std::chrono::milliseconds(500));
            const auto info = c.Command({"INFO", "replication"});
            if (info.text.find("master_link_status:up") != std::string::npos) break;
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the replica never synced");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

server::RedisValue Deployment::Redis(const std::vector<std::string_view>& args) {
    server::RedisConnection c({"127.0.0.1", _primary->Port()}, std::chrono::milliseconds(1000));
    return c.Command(args);
}

void Deployment::Settle() {
    if (!_replica) return;
    // WAIT counts this connection's writes; replication is in order, so once this
    // write has reached the replica, every earlier write of the servers has too.
    server::RedisConnection c({"127.0.0.1", _primary->Port()}, std::chrono::milliseconds(1000));
    c.Command({"INCR", "gt:test:settle"});
    const auto acked = c.Command({"WAIT", "1", "5000"});
    if (acked.integer < 1) throw std::runtime_error("the replica did not catch up");
}

long long Deployment::Refusals(const std::string& reason) {
    const auto v = Redis({"HGET", "gt:refusals", reason});
    return v.IsNil() ? 0 : std::stoll(v.text);
}

} // namespace gt::servertest
