// Where everything lives in Redis. Keys that one operation changes together
// share a hash tag ({b:blitz}, {p:<player>}), so the layout carries over to a
// Redis Cluster unchanged: one board's keys sit in one slot, one player's in one.
#pragma once
#include "online/Boards.hpp"

#include <string>
#include <string_view>

namespace gt::server::keys {

inline std::string BoardTag(online::Board b) {
    return "gt:{b:" + std::string(online::BoardName(b)) + "}";
}

// Sorted set: member "<order>:<player>", score = the player's best score. <order>
// is 15 digits of (10^15 - 1 - report sequence), so among equal scores the larger
// member, the earlier report, comes first in descending order.
inline std::string Ranking(online::Board b) {
    return BoardTag(b) + ":rank";
}
// Hash: player -> that player's current member of Ranking.
inline std::string Entries(online::Board b) {
    return BoardTag(b) + ":entry";
}
// Counter: report sequence of the board.
inline std::string Sequence(online::Board b) {
    return BoardTag(b) + ":seq";
}
// String, with an expiry: the player who sent report <id> (so a resent report is stored once).
inline std::string Report(online::Board b, std::string_view id) {
    return BoardTag(b) + ":report:" + std::string(id);
}

// Hash: name, created (seconds since 1970).
inline std::string Player(std::string_view id) {
    return "gt:{p:" + std::string(id) + "}";
}
// String with an expiry: a nonce this player already used.
inline std::string Nonce(std::string_view player, std::string_view nonce) {
    return Player(player) + ":nonce:" + std::string(nonce);
}

// Counters of one rate-limit window.
inline std::string RateWindow(std::string_view scope, std::string_view who, long long window) {
    return "gt:rate:" + std::string(scope) + ":" + std::string(who) + ":" + std::to_string(window);
}
// Hash: refusal reason -> count.
inline constexpr const char* kRefusals = "gt:refusals";
// String: the signing key, when no key file is given.
inline constexpr const char* kSigningKey = "gt:signing-key";

} // namespace gt::server::keys
