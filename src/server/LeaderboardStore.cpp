// The Redis commands and scripts behind each leaderboard operation.
#include "server/LeaderboardStore.hpp"

#include "server/Keys.hpp"

#include <charconv>
#include <stdexcept>

namespace gt::server {
namespace {

// Stores a report once: refuses another player's copy, keeps an earlier equal
// score, and moves the player's single entry when the score is a new best.
// Everything a report changes is in this one script, so it happens whole or not at all.
const RedisScript kSubmit(R"lua(
-- KEYS: ranking, entries, sequence, report   ARGV: player, score, report ttl
local sender = redis.call('GET', KEYS[4])
local status
if sender then
  if sender ~= ARGV[1] then return {'taken', 0, 0} end
  status = 'duplicate'
else
  local score = tonumber(ARGV[2])
  local old = redis.call('HGET', KEYS[2], ARGV[1])
  local oldScore = old and tonumber(redis.call('ZSCORE', KEYS[1], old))
  if oldScore and oldScore >= score then
    status = 'kept'
  else
    local seq = redis.call('INCR', KEYS[3])
    local member = string.format('%015.0f', 999999999999999 - seq) .. ':' .. ARGV[1]
    if old then redis.call('ZREM', KEYS[1], old) end
    redis.call('ZADD', KEYS[1], score, member)
    redis.call('HSET', KEYS[2], ARGV[1], member)
    status = 'stored'
  end
  redis.call('SET', KEYS[4], ARGV[1], 'EX', ARGV[3])
end
local member = redis.call('HGET', KEYS[2], ARGV[1])
if not member then return {status, 0, 0} end
return {status, redis.call('ZREVRANK', KEYS[1], member) + 1, tonumber(redis.call('ZSCORE', KEYS[1], member))}
)lua");

// The check and the write run as one script, so of two sign-ins racing for one id only the first
// creates the player. The other gets 0 and the first name stays.
const RedisScript kCreatePlayer(R"lua(
if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end
redis.call('HSET', KEYS[1], 'name', ARGV[1], 'created', ARGV[2])
return 1
)lua");

// A bare HSET would create the hash for an unknown id, leaving a player with a name and no
// 'created' field, so existence is checked first.
const RedisScript kRename(R"lua(
if redis.call('EXISTS', KEYS[1]) == 0 then return 0 end
redis.call('HSET', KEYS[1], 'name', ARGV[1])
return 1
)lua");

// A resent report is recognised for this long; after it, a copy can only be
// stored again as a score that is not better than the player's best, which changes nothing.
constexpr const char* kReportMemorySeconds = "2592000"; // 30 days

// Ranking members are "<15 digits>:<player>".
constexpr std::size_t kOrderDigits = 15;

// Takes an integer reply as it is and parses a string reply as a number; any other type, nil
// included, throws. Whole numbers survive the trip through double exactly up to 2^53.
std::int64_t ToInt(const RedisValue& v) {
    if (v.type == RedisValue::Type::Integer) return v.integer;
    if (v.type == RedisValue::Type::String) {
        // Sorted-set scores come back as text; ours are whole numbers.
        double d = 0;
        const auto [end, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), d);
        // from_chars stops at the first character it cannot use: "12x" parses as 12 with `end` at
        // the x, so comparing `end` with the end of the text rejects it. Parsing as a double also
        // accepts exponent forms such as "1e+17".
        if (ec == std::errc() && end == v.text.data() + v.text.size()) return static_cast<std::int64_t>(d);
    }
    throw std::runtime_error("unexpected reply from Redis: '" + v.text + "'");
}

// Convert fills only the text of an error reply, so this check has to come before a caller reads
// `integer` or `items`.
void ThrowIfError(const RedisValue& v) {
    if (v.IsError()) throw std::runtime_error("Redis refused a command: " + v.text);
}

// Skips the 15 digits and the colon. The first stored score on a board has sequence 1, so its
// member is "999999999999998:" and the player. The number falls with each new best because Redis
// orders equal scores by member text, and in reverse order the larger, earlier one ranks first.
// Text of 16 characters or fewer gives an empty player.
std::string PlayerOfMember(const std::string& member) {
    return member.size() > kOrderDigits + 1 ? member.substr(kOrderDigits + 1) : std::string();
}

} // namespace

bool LeaderboardStore::CreatePlayer(const std::string& id, const std::string& name,
                                    std::int64_t createdUnix) {
    const std::string key = keys::Player(id), created = std::to_string(createdUnix);
    return _nodes.Write([&](RedisConnection& c) {
        const RedisValue v = c.Eval(kCreatePlayer, {key}, {name, created});
        ThrowIfError(v);
        return v.integer == 1;
    });
}

std::optional<std::string> LeaderboardStore::PlayerName(const std::string& id) {
    const std::string key = keys::Player(id);
    return _nodes.Write([&](RedisConnection& c) -> std::optional<std::string> {
        const RedisValue v = c.Command({"HGET", key, "name"});
        ThrowIfError(v);
        // Nil covers both a missing player and a player hash without a name field.
        if (v.IsNil()) return std::nullopt;
        return v.text;
    });
}

bool LeaderboardStore::SetPlayerName(const std::string& id, const std::string& name) {
    const std::string key = keys::Player(id);
    return _nodes.Write([&](RedisConnection& c) {
        const RedisValue v = c.Eval(kRename, {key}, {name});
        ThrowIfError(v);
        return v.integer == 1;
    });
}

// Runs kSubmit and translates its three-part reply. With a best of 500, a new report of 700 is
// Stored with best 700; a further report of 600 is Kept, and resending either one is Duplicate,
// both still with best 700.
SubmitResult LeaderboardStore::Submit(online::Board board, const std::string& player,
                                      const std::string& reportId, std::int64_t score) {
    const std::string ranking = keys::Ranking(board), entries = keys::Entries(board),
                      seq = keys::Sequence(board), report = keys::Report(board, reportId),
                      scoreText = std::to_string(score);
    const RedisValue v = _nodes.Write([&](RedisConnection& c) {
        return c.Eval(kSubmit, {ranking, entries, seq, report}, {player, scoreText, kReportMemorySeconds});
    });
    ThrowIfError(v);
    // The indexing below relies on exactly three items: status, rank and best.
    if (v.items.size() != 3) throw std::runtime_error("unexpected reply from the report script");
    SubmitResult r;
    const std::string& status = v.items[0].text;
    // The script has four statuses, so whatever is not one of the first three is 'taken', which
    // carries rank 0 and best 0.
    r.status = status == "stored"      ? SubmitStatus::Stored
               : status == "kept"      ? SubmitStatus::Kept
               : status == "duplicate" ? SubmitStatus::Duplicate
                                       : SubmitStatus::Taken;
    r.rank = ToInt(v.items[1]);
    r.best = ToInt(v.items[2]);
    return r;
}

std::string LeaderboardStore::ReportSender(online::Board board, const std::string& reportId) {
    const std::string key = keys::Report(board, reportId);
    const RedisValue v = _nodes.Write([&](RedisConnection& c) { return c.Command({"GET", key}); });
    ThrowIfError(v);
    // Nil means nobody has sent the report, or its 30 days of memory have run out.
    return v.type == RedisValue::Type::String ? v.text : std::string();
}

std::vector<BoardEntry> LeaderboardStore::Top(online::Board board, int count) {
    // ZREVRANGE includes both ends, so a count of 10 asks for 0 to 9. The count must be at least
    // 1: 0 would become -1, which Redis reads as the last member, meaning the whole board.
    const std::string ranking = keys::Ranking(board), last = std::to_string(count - 1);
    const RedisValue v = _nodes.Read([&](RedisConnection& c) {
        return c.Command({"ZREVRANGE", ranking, "0", last, "WITHSCORES"});
    });
    ThrowIfError(v);
    std::vector<BoardEntry> out;
    out.reserve(v.items.size() / 2);
    // The reply alternates member and score, so ten entries arrive as twenty items. The rank is
    // the number of entries already in `out` plus one, so tied scores still get different ranks.
    for (std::size_t i = 0; i + 1 < v.items.size(); i += 2)
        out.push_back({static_cast<std::int64_t>(out.size()) + 1, PlayerOfMember(v.items[i].text),
                       ToInt(v.items[i + 1])});
    return out;
}

// Finds the player's current member in the entries hash, then asks the ranking about that member.
// Both steps use one connection and so see the same node.
std::optional<BoardEntry> LeaderboardStore::RankOf(online::Board board, const std::string& player) {
    const std::string ranking = keys::Ranking(board), entries = keys::Entries(board);
    return _nodes.Read([&](RedisConnection& c) -> std::optional<BoardEntry> {
        // A report landing between the two steps moves the entry; one more look finds it.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const RedisValue member = c.Command({"HGET", entries, player});
            ThrowIfError(member);
            if (member.IsNil()) return std::nullopt;
            // A pipeline saves a round trip but is not atomic: another client's report may land
            // between the two commands, so either reply can be nil on its own.
            const auto rs =
                c.Pipeline({{"ZREVRANK", ranking, member.text}, {"ZSCORE", ranking, member.text}});
            ThrowIfError(rs[0]);
            if (rs[0].IsNil() || rs[1].IsNil()) continue;
            // ZREVRANK counts from 0, while ranks here start at 1.
            return BoardEntry{rs[0].integer + 1, player, ToInt(rs[1])};
        }
        // Three misses in a row are reported like a player without an entry.
        return std::nullopt;
    });
}

std::vector<std::pair<std::string, std::string>>
LeaderboardStore::Names(const std::vector<std::string>& ids) {
    if (ids.empty()) return {};
    // The commands hold only views, so these strings must live until the pipeline has run. The
    // list is filled before the first view is taken, because growing it could move the characters
    // of short strings.
    std::vector<std::string> playerKeys;
    playerKeys.reserve(ids.size());
    for (const auto& id : ids)
        playerKeys.push_back(keys::Player(id));
    std::vector<std::vector<std::string_view>> commands;
    commands.reserve(ids.size());
    for (const auto& k : playerKeys)
        commands.push_back({"HGET", k, "name"});
    const auto replies = _nodes.Read([&](RedisConnection& c) { return c.Pipeline(commands); });
    std::vector<std::pair<std::string, std::string>> out;
    // Replies come back in the order of the commands, so index i links an id to its name. Ids
    // without a name are left out, and the result may be shorter than `ids`.
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (replies[i].type == RedisValue::Type::String) out.emplace_back(ids[i], replies[i].text);
    return out;
}

// SET with NX answers nil when the key exists. Test, write and expiry are one command, so two
// processes cannot both claim a nonce, and none is stored without a lifetime.
bool LeaderboardStore::ClaimNonce(const std::string& player, const std::string& nonce, int ttlSeconds) {
    const std::string key = keys::Nonce(player, nonce), ttl = std::to_string(ttlSeconds);
    const RedisValue v = _nodes.Write([&](RedisConnection& c) {
        return c.Command({"SET", key, "1", "NX", "EX", ttl});
    });
    ThrowIfError(v);
    return !v.IsNil();
}

long long LeaderboardStore::CountUse(const std::string& key, int windowSeconds) {
    // The counter outlives its window: 60 seconds gives a lifetime of 120, renewed at each use.
    // RateLimits puts the window number in the key, so a new window starts from a new counter and
    // expiry only clears old ones.
    const std::string ttl = std::to_string(windowSeconds * 2);
    const auto rs = _nodes.Write([&](RedisConnection& c) {
        return c.Pipeline({{"INCR", key}, {"EXPIRE", key, ttl}});
    });
    ThrowIfError(rs[0]);
    return rs[0].integer;
}

void LeaderboardStore::CountRefusal(std::string_view reason) {
    // The reply is dropped, so a command error here goes unnoticed, but RedisUnavailable still
    // reaches the caller.
    _nodes.Write([&](RedisConnection& c) { return c.Command({"HINCRBY", keys::kRefusals, reason, "1"}); });
}

std::vector<std::pair<std::string, long long>> LeaderboardStore::Refusals() {
    const RedisValue v = _nodes.Write([&](RedisConnection& c) {
        return c.Command({"HGETALL", keys::kRefusals});
    });
    ThrowIfError(v);
    std::vector<std::pair<std::string, long long>> out;
    // HGETALL returns a flat list of field, value, field, value.
    for (std::size_t i = 0; i + 1 < v.items.size(); i += 2)
        out.emplace_back(v.items[i].text, std::stoll(v.items[i + 1].text));
    return out;
}

std::string LeaderboardStore::LoadOrCreateSigningKey(const std::string& candidate) {
    const auto rs = _nodes.Write([&](RedisConnection& c) {
        // If two processes start with candidates A and B and A lands first, the second SET does
        // nothing and both GETs return A. The caller must use the returned key, not its candidate.
        return c.Pipeline({{"SET", keys::kSigningKey, candidate, "NX"}, {"GET", keys::kSigningKey}});
    });
    ThrowIfError(rs[1]);
    if (rs[1].type != RedisValue::Type::String) throw std::runtime_error("no signing key in Redis");
    return rs[1].text;
}

} // namespace gt::server
