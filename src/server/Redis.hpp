// A small synchronous Redis client over hiredis: values copied out of replies,
// connections pooled per node, and one exception type for "this node cannot be
// used now" (refused, timed out, broken mid-command, loading, no primary).
//
// Lifetime: a RedisPool outlives every Lease taken from it; a Lease is used by one
// thread at a time and hands its connection back (when healthy) on destruction.
#pragma once
#include "server/Endpoint.hpp"

#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;

namespace gt::server {

// The node cannot serve the command now; nothing can be assumed about a write
// that was in flight (callers make writes idempotent or atomic).
class RedisUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RedisValue {
    enum class Type { Nil, String, Status, Error, Integer, Array };
    Type type = Type::Nil;
    std::string text; // String, Status, Error
    long long integer = 0;
    std::vector<RedisValue> items;

    bool IsNil() const { return type == Type::Nil; }
    bool IsError() const { return type == Type::Error; }
};

// A server-side Lua script, run by its SHA-1 and sent in full only when the node
// does not know it yet (after a restart, on a new replica).
struct RedisScript {
    explicit RedisScript(std::string body);
    std::string body;
    std::string sha1;
};

class RedisConnection {
public:
    // Throws RedisUnavailable when the node cannot be reached within `timeout`.
    RedisConnection(const Endpoint& where, std::chrono::milliseconds timeout);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    // Error replies come back as values, except the node-state ones (LOADING,
    // MASTERDOWN, READONLY, BUSY), which throw RedisUnavailable like I/O errors.
    RedisValue Command(const std::vector<std::string_view>& args);
    // Sends every command, then reads every reply (one round trip).
    std::vector<RedisValue> Pipeline(const std::vector<std::vector<std::string_view>>& commands);
    RedisValue Eval(const RedisScript& script, const std::vector<std::string_view>& keys,
                    const std::vector<std::string_view>& args);

    bool Healthy() const { return !_broken; }
    std::chrono::steady_clock::time_point lastUsed{};

private:
    void Append(const std::vector<std::string_view>& args);
    RedisValue Read();
    [[noreturn]] void Fail(const char* what);

    redisContext* _c = nullptr;
    std::string _where;
    bool _broken = false;
};

class RedisPool {
public:
    RedisPool(Endpoint where, std::string role);

    class Lease {
    public:
        Lease(RedisPool& pool, std::unique_ptr<RedisConnection> c) : _pool(&pool), _c(std::move(c)) {}
        Lease(Lease&&) = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        RedisConnection* operator->() { return _c.get(); }
        RedisConnection& operator*() { return *_c; }

    private:
        RedisPool* _pool;
        std::unique_ptr<RedisConnection> _c;
    };

    // An idle connection (checked with a PING when it sat unused for a while) or a
    // new one. Fails fast (no new connect) for a short
    // while after a failed connect, so an outage does not stall every request.
    Lease Acquire();
    // A new connection and a PING, whatever the recent failures (the health check's look).
    bool Probe();
    const Endpoint& Where() const { return _where; }
    const std::string& Role() const { return _role; }

private:
    // Hands back a healthy connection; a broken one means the node went away, so
    // the idle ones are dropped too (they would fail the next requests one by one).
    void Return(std::unique_ptr<RedisConnection> c);
    void DropIdle();

    Endpoint _where;
    std::string _role;
    std::mutex _m;
    std::vector<std::unique_ptr<RedisConnection>> _idle;
    std::chrono::steady_clock::time_point _retryAfter{};
    bool _down = false;
};

// The primary (every write) and the replicas (reads; the primary too when no
// replica answers).
class RedisNodes {
public:
    RedisNodes(const Endpoint& primary, const std::vector<Endpoint>& replicas);

    template <typename Work> auto Write(Work&& work) {
        auto lease = _primary.Acquire();
        return work(*lease);
    }
    template <typename Work> auto Read(Work&& work) {
        const std::size_t n = _replicas.size();
        const std::size_t start = n ? NextReplica() : 0;
        for (std::size_t k = 0; k < n; ++k) {
            try {
                auto lease = _replicas[(start + k) % n]->Acquire();
                return work(*lease);
            } catch (const RedisUnavailable&) {
                // reads are idempotent: try the next node
            }
        }
        return Write(std::forward<Work>(work));
    }

    // PING on the primary with a short timeout.
    bool PrimaryAnswers();

private:
    std::size_t NextReplica();

    RedisPool _primary;
    std::vector<std::unique_ptr<RedisPool>> _replicas;
    std::mutex _m;
    std::size_t _next = 0;
};

} // namespace gt::server
