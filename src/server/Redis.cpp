// hiredis behind RedisConnection: arguments always go as binary-safe argv (never a
// format string), and a connection that saw an I/O error is never reused.
#include "server/Redis.hpp"

#include "server/ServerLog.hpp"

#include <hiredis.h>
#include <openssl/evp.h>

#include <cstdio>

namespace gt::server {
namespace {

// Carries commands to Redis over pooled hiredis connections and turns the replies into RedisValue.
// A lease from RedisPool::Acquire gives its connection back when destroyed, or makes the pool drop
// all its idle ones if the connection is no longer healthy. Failed connects, I/O errors and
// replies about the node's state become RedisUnavailable; other error replies are returned as
// values for the caller to check. The pool's `_down` and `_retryAfter`, guarded by its mutex, let
// calls fail quickly just after a failed connect.
constexpr auto kConnectTimeout = std::chrono::milliseconds(500);
constexpr auto kCommandTimeout = std::chrono::milliseconds(2000);
constexpr auto kRetryPause = std::chrono::milliseconds(200);
constexpr auto kCheckAfterIdle = std::chrono::seconds(1);
constexpr std::size_t kMaxIdle = 64;

timeval ToTimeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    // The remainder goes into microseconds: 500 ms becomes 0 s and 500000 us.
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

// Copies everything out of the hiredis reply, nested arrays included, so the reply can be freed
// straight afterwards. Text is copied by length, which keeps zero bytes.
RedisValue Convert(const redisReply* r) {
    RedisValue v;
    switch (r->type) {
    case REDIS_REPLY_STRING:
        v.type = RedisValue::Type::String;
        v.text.assign(r->str, r->len);
        break;
    case REDIS_REPLY_STATUS:
        v.type = RedisValue::Type::Status;
        v.text.assign(r->str, r->len);
        break;
    case REDIS_REPLY_ERROR:
        v.type = RedisValue::Type::Error;
        v.text.assign(r->str, r->len);
        break;
    case REDIS_REPLY_INTEGER:
        v.type = RedisValue::Type::Integer;
        v.integer = r->integer;
        break;
    case REDIS_REPLY_ARRAY:
        v.type = RedisValue::Type::Array;
        v.items.reserve(r->elements);
        for (std::size_t i = 0; i < r->elements; ++i)
            v.items.push_back(Convert(r->element[i]));
        break;
    default:
        break; // nil
    }
    return v;
}

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Replies that say the node is not in a state to serve, rather than that the
// command was wrong.
bool IsNodeStateError(const RedisValue& v) {
    return v.IsError() &&
           (StartsWith(v.text, "LOADING") || StartsWith(v.text, "MASTERDOWN") ||
            StartsWith(v.text, "READONLY") || StartsWith(v.text, "BUSY") || StartsWith(v.text, "TRYAGAIN"));
}

// EVALSHA names a script by the SHA-1 of its body in hex: 20 bytes become 40 characters. The
// two-digit format keeps leading zeros, so byte 10 is written "0a".
std::string Sha1Hex(const std::string& text) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), d, &n, EVP_sha1(), nullptr);
    std::string hex;
    char b[3];
    for (unsigned int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", d[i]);
        hex += b;
    }
    return hex;
}

} // namespace

// The hash is taken from `body` because `text` has been moved from by then. This needs `body`
// declared before `sha1`, as members are initialised in declaration order.
RedisScript::RedisScript(std::string text) : body(std::move(text)), sha1(Sha1Hex(body)) {}

RedisConnection::RedisConnection(const Endpoint& where, std::chrono::milliseconds timeout)
    : _where(where.ToString()) {
    _c = redisConnectWithTimeout(where.host.c_str(), where.port, ToTimeval(timeout));
    if (!_c || _c->err) {
        // The message lives inside the context, so it is copied before redisFree. The context is
        // freed here because the destructor does not run when a constructor throws.
        const std::string why = _c ? _c->errstr : "out of memory";
        if (_c) redisFree(_c);
        _c = nullptr;
        throw RedisUnavailable("Redis at " + _where + " unreachable: " + why);
    }
    redisSetTimeout(_c, ToTimeval(kCommandTimeout));
    redisEnableKeepAlive(_c);
}

RedisConnection::~RedisConnection() {
    if (_c) redisFree(_c);
}

void RedisConnection::Fail(const char* what) {
    // Set before throwing, so later Command and Pipeline calls on this connection refuse at once.
    _broken = true;
    throw RedisUnavailable("Redis at " + _where + ": " + what + " (" + (_c->errstr[0] ? _c->errstr : "?") +
                           ")");
}

void RedisConnection::Append(const std::vector<std::string_view>& args) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lens;
    argv.reserve(args.size());
    lens.reserve(args.size());
    for (auto a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    // This only formats the command into hiredis's output buffer; it is sent when a reply is read.
    // The views in `args` need to last no longer than this call.
    if (redisAppendCommandArgv(_c, static_cast<int>(args.size()), argv.data(), lens.data()) != REDIS_OK)
        Fail("could not queue a command");
}

RedisValue RedisConnection::Read() {
    void* raw = nullptr;
    if (redisGetReply(_c, &raw) != REDIS_OK || !raw) Fail("connection lost");
    auto* reply = static_cast<redisReply*>(raw);
    RedisValue v = Convert(reply);
    freeReplyObject(reply);
    return v;
}

RedisValue RedisConnection::Command(const std::vector<std::string_view>& args) {
    if (_broken) throw RedisUnavailable("Redis at " + _where + ": connection already broken");
    Append(args);
    RedisValue v = Read();
    // The reply was read in full, so the stream is still in step and the connection is not marked
    // broken.
    if (IsNodeStateError(v)) throw RedisUnavailable("Redis at " + _where + ": " + v.text);
    return v;
}

std::vector<RedisValue>
RedisConnection::Pipeline(const std::vector<std::vector<std::string_view>>& commands) {
    if (_broken) throw RedisUnavailable("Redis at " + _where + ": connection already broken");
    for (const auto& c : commands)
        Append(c);
    std::vector<RedisValue> out;
    out.reserve(commands.size());
    // Every reply is read before any is judged. Stopping at the first bad one would leave the rest
    // in the stream, to be taken as answers to later commands.
    for (std::size_t i = 0; i < commands.size(); ++i)
        out.push_back(Read());
    for (const auto& v : out)
        if (IsNodeStateError(v)) throw RedisUnavailable("Redis at " + _where + ": " + v.text);
    return out;
}

// Sends only the script's hash at first. A node that does not have the script cached answers
// NOSCRIPT without running anything, so sending the full body next cannot apply a change twice; it
// also caches the script for later calls.
RedisValue RedisConnection::Eval(const RedisScript& script, const std::vector<std::string_view>& keys,
                                 const std::vector<std::string_view>& args) {
    const std::string count = std::to_string(keys.size());
    std::vector<std::string_view> argv{"EVALSHA", script.sha1, count};
    argv.insert(argv.end(), keys.begin(), keys.end());
    argv.insert(argv.end(), args.begin(), args.end());
    RedisValue v = Command(argv);
    if (v.IsError() && StartsWith(v.text, "NOSCRIPT")) {
        argv[0] = "EVAL";
        argv[1] = script.body;
        v = Command(argv);
    }
    return v;
}

RedisPool::RedisPool(Endpoint where, std::string role) : _where(std::move(where)), _role(std::move(role)) {}

RedisPool::Lease::~Lease() {
    if (!_c) return;
    if (_c->Healthy())
        _pool->Return(std::move(_c));
    else
        _pool->DropIdle();
}

// Tries idle connections first, newest first, then opens a new one. One returned less than a
// second ago is handed out unchecked; an older one must answer PING. The mutex is released during
// PING and connecting, so a slow node does not hold up other threads at the lock.
RedisPool::Lease RedisPool::Acquire() {
    for (;;) {
        std::unique_ptr<RedisConnection> c;
        {
            std::lock_guard lock(_m);
            if (_idle.empty()) break;
            c = std::move(_idle.back());
            _idle.pop_back();
        }
        if (std::chrono::steady_clock::now() - c->lastUsed < kCheckAfterIdle)
            return Lease(*this, std::move(c));
        try {
            if (c->Command({"PING"}).type == RedisValue::Type::Status) return Lease(*this, std::move(c));
        } catch (const RedisUnavailable&) {
            DropIdle(); // the node restarted or went away: the other idle ones are stale too
        }
    }
    {
        std::lock_guard lock(_m);
        // For 200 ms after a failed connect, callers get the error at once instead of each waiting
        // up to 500 ms for their own attempt.
        if (_down && std::chrono::steady_clock::now() < _retryAfter)
            throw RedisUnavailable("Redis " + _role + " at " + _where.ToString() + " unreachable");
    }
    try {
        auto c = std::make_unique<RedisConnection>(_where, kConnectTimeout);
        std::lock_guard lock(_m);
        if (_down) LogInfo("Redis {} at {} answers again", _role, _where.ToString());
        _down = false;
        return Lease(*this, std::move(c));
    } catch (const RedisUnavailable& e) {
        std::lock_guard lock(_m);
        // Only the change from up to down is logged, not each failed retry.
        if (!_down) LogWarn("{}", e.what());
        _down = true;
        _retryAfter = std::chrono::steady_clock::now() + kRetryPause;
        throw;
    }
}

// Opens a new connection even during the fast-fail pause, so the answer reflects the node now and
// not an earlier failure. On success the connection joins the idle ones.
bool RedisPool::Probe() {
    try {
        auto c = std::make_unique<RedisConnection>(_where, kConnectTimeout);
        const RedisValue v = c->Command({"PING"});
        if (v.type != RedisValue::Type::Status || v.text != "PONG") return false;
        {
            std::lock_guard lock(_m);
            if (_down) LogInfo("Redis {} at {} answers again", _role, _where.ToString());
            _down = false;
        }
        Return(std::move(c));
        return true;
    } catch (const RedisUnavailable&) {
        return false;
    }
}

void RedisPool::Return(std::unique_ptr<RedisConnection> c) {
    // Idle time is measured from here, which is what Acquire compares with kCheckAfterIdle.
    c->lastUsed = std::chrono::steady_clock::now();
    std::lock_guard lock(_m);
    // With 64 already idle, the connection is closed when `c` goes out of scope.
    if (_idle.size() < kMaxIdle) _idle.push_back(std::move(c));
}

void RedisPool::DropIdle() {
    // Declared before the lock so that it is destroyed after it: the old connections are closed
    // once the mutex is free.
    std::vector<std::unique_ptr<RedisConnection>> stale;
    std::lock_guard lock(_m);
    stale.swap(_idle);
    if (!_down) LogWarn("Redis {} at {}: connection lost", _role, _where.ToString());
    _down = true; // the next Acquire connects at once; a failure there starts the fast-fail pause
}

RedisNodes::RedisNodes(const Endpoint& primary, const std::vector<Endpoint>& replicas)
    : _primary(primary, "primary") {
    for (const auto& r : replicas)
        _replicas.push_back(std::make_unique<RedisPool>(r, "replica"));
}

std::size_t RedisNodes::NextReplica() {
    std::lock_guard lock(_m);
    // A running count, not an index: it is not bounded by the number of replicas and must be
    // reduced before use as one.
    return _next++;
}

bool RedisNodes::PrimaryAnswers() {
    return _primary.Probe();
}

} // namespace gt::server
