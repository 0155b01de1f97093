// Checks a signed request, in the order that keeps the cheap and the
// unforgeable checks first: the header formats, the time window, the signature
// (so nobody can use up another player's nonces), then the nonce, remembered in
// Redis for twice the window so a copy of the request is refused wherever it is sent.
#pragma once
#include "server/LeaderboardStore.hpp"
#include "server/PlayerSecrets.hpp"
#include "server/Refusal.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gt::server {

struct SignedRequest {
    std::string_view method, target, body;
    std::string_view player, timestamp, nonce, signature; // the four headers, empty when missing
};

class RequestAuth {
public:
    RequestAuth(PlayerSecrets& secrets, LeaderboardStore& store, int clockSkewSeconds)
        : _secrets(secrets), _store(store), _skew(clockSkewSeconds) {}

    // nullopt: the request is the player's own and new. May throw RedisUnavailable.
    std::optional<Refusal> Check(const SignedRequest& r, std::int64_t nowUnix);

private:
    PlayerSecrets& _secrets;
    LeaderboardStore& _store;
    int _skew;
};

} // namespace gt::server
