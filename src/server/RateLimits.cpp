// Fixed one-minute windows in Redis; token buckets in memory, bounded in number
// (full buckets carry no information and are the first to go).
#include "server/RateLimits.hpp"

#include "server/Keys.hpp"

#include <algorithm>
#include <functional>

namespace gt::server {

bool RateLimits::Window(const char* scope, const std::string& who, int limit, std::int64_t nowUnix) {
    if (limit <= 0) return true;
    const long long window = nowUnix / 60;
    return _store.CountUse(keys::RateWindow(scope, who, window), 60) <= limit;
}

bool RateLimits::AllowPlayer(const std::string& player, std::int64_t nowUnix) {
    return Window("player", player, _s.perPlayerPerMinute, nowUnix);
}

bool RateLimits::AllowWrite(const std::string& address, std::int64_t nowUnix) {
    return Window("address", address, _s.writesPerAddressPerMinute, nowUnix);
}

bool RateLimits::AllowSignIn(const std::string& address, std::int64_t nowUnix) {
    return Window("signin", address, _s.signInsPerAddressPerMinute, nowUnix);
}

bool RateLimits::AllowRead(const std::string& address, std::chrono::steady_clock::time_point now) {
    const int rate = _s.readsPerAddressPerSecond;
    if (rate <= 0) return true;
    Shard& shard = _shards[std::hash<std::string>{}(address) % kShards];
    std::lock_guard lock(shard.m);
    auto it = shard.buckets.find(address);
    if (it == shard.buckets.end()) {
        if (shard.buckets.size() >= kMaxBucketsPerShard) {
            // Forget the addresses whose buckets have refilled; if none has, forget them all
            // (the limit then restarts for everyone, which errs on the side of serving).
            std::erase_if(shard.buckets, [&](const auto& kv) {
                const double refill = std::chrono::duration<double>(now - kv.second.last).count() * rate;
                return kv.second.tokens + refill >= rate;
            });
            if (shard.buckets.size() >= kMaxBucketsPerShard) shard.buckets.clear();
        }
        it = shard.buckets.emplace(address, Bucket{static_cast<double>(rate), now}).first;
    }
    Bucket& b = it->second;
    const double elapsed = std::chrono::duration<double>(now - b.last).count();
    b.tokens = std::min<double>(rate, b.tokens + elapsed * rate);
    b.last = now;
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

} // namespace gt::server
