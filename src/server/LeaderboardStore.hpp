// The leaderboards and players in Redis: every operation the server offers, each
// one atomic (a single command or one Lua script), so a Redis that goes away in
// the middle leaves either the whole change or none of it. Writes go to the
// primary, reads to a replica when there is one.
//
// Every call may throw RedisUnavailable.
#pragma once
#include "online/Boards.hpp"
#include "server/Redis.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gt::server {

struct BoardEntry {
    std::int64_t rank = 0; // 1 is best
    std::string player;
    std::int64_t score = 0;
};

enum class SubmitStatus {
    Stored,    // the player's new best on the board
    Kept,      // not better than the player's best (an equal score keeps the earlier report)
    Duplicate, // this player already sent this report; nothing changed
    Taken,     // another player already sent this report; refused
};

struct SubmitResult {
    SubmitStatus status = SubmitStatus::Stored;
    std::int64_t rank = 0; // the player's rank after the report (0 when Taken)
    std::int64_t best = 0; // the player's best score on the board
};

class LeaderboardStore {
public:
    explicit LeaderboardStore(RedisNodes& nodes) : _nodes(nodes) {}

    // Creates the player; false when the id is already taken (then nothing changes).
    bool CreatePlayer(const std::string& id, const std::string& name, std::int64_t createdUnix);
    // The player's name, from the primary (right after creating it, a replica may not know it yet).
    std::optional<std::string> PlayerName(const std::string& id);
    // Changes an existing player's name; false when there is no such player.
    bool SetPlayerName(const std::string& id, const std::string& name);

    SubmitResult Submit(online::Board board, const std::string& player, const std::string& reportId,
                        std::int64_t score);
    // Who already sent report `reportId` on `board` (empty: nobody yet). A hint
    // only, read before the costly replay check; Submit decides atomically.
    std::string ReportSender(online::Board board, const std::string& reportId);
    std::vector<BoardEntry> Top(online::Board board, int count);
    std::optional<BoardEntry> RankOf(online::Board board, const std::string& player);
    // (id, name) for every id that names a player, in the order asked.
    std::vector<std::pair<std::string, std::string>> Names(const std::vector<std::string>& ids);

    // True when this nonce is new for the player (it is then remembered for `ttlSeconds`).
    bool ClaimNonce(const std::string& player, const std::string& nonce, int ttlSeconds);
    // Counts one more use in the current window and returns the count so far.
    long long CountUse(const std::string& key, int windowSeconds);
    void CountRefusal(std::string_view reason);
    // Reason -> count, for tests and operators.
    std::vector<std::pair<std::string, long long>> Refusals();

    // The signing key kept in Redis: created once (SET NX), then the same for every process.
    std::string LoadOrCreateSigningKey(const std::string& candidate);

private:
    RedisNodes& _nodes;
};

} // namespace gt::server
