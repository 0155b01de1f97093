// Rate limits. Writes (new players, reports, name changes) are counted in Redis
// per player and per client address in one-minute windows, so the limits hold
// across every server process. Reads are limited per address inside each
// process (token buckets), so that serving a board touches only the replicas.
#pragma once
#include "server/LeaderboardStore.hpp"

#include <array>
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace gt::server {

struct RateSettings {
    int perPlayerPerMinute = 120;
    int writesPerAddressPerMinute = 600;
    int signInsPerAddressPerMinute = 20;
    int readsPerAddressPerSecond = 50; // burst: one second's worth
};

class RateLimits {
public:
    RateLimits(LeaderboardStore& store, RateSettings settings) : _store(store), _s(settings) {}

    // Each counts one use and says whether it is within the limit. The first three may throw
    // RedisUnavailable.
    bool AllowPlayer(const std::string& player, std::int64_t nowUnix);
    bool AllowWrite(const std::string& address, std::int64_t nowUnix);
    bool AllowSignIn(const std::string& address, std::int64_t nowUnix);
    bool AllowRead(const std::string& address, std::chrono::steady_clock::time_point now);

private:
    bool Window(const char* scope, const std::string& who, int limit, std::int64_t nowUnix);

    struct Bucket {
        double tokens = 0;
        std::chrono::steady_clock::time_point last{};
    };
    struct Shard {
        std::mutex m;
        std::unordered_map<std::string, Bucket> buckets;
    };
    static constexpr std::size_t kShards = 16;
    static constexpr std::size_t kMaxBucketsPerShard = 8192;

    LeaderboardStore& _store;
    RateSettings _s;
    std::array<Shard, kShards> _shards;
};

} // namespace gt::server
