// The server's operations over HTTP: sign in, change name, report a score, read
// a board's top entries, a player's own rank and players' names, the health
// check and the more-games content. Owns every part the operations use; keeps
// no state of its own beyond caches and in-process read limits, so any number of
// processes can serve the same Redis.
#pragma once
#include "server/ClientAddress.hpp"
#include "server/ContentFolder.hpp"
#include "server/LeaderboardStore.hpp"
#include "server/PlayerSecrets.hpp"
#include "server/RateLimits.hpp"
#include "server/Redis.hpp"
#include "server/Refusal.hpp"
#include "server/ReplayVerifier.hpp"
#include "server/RequestAuth.hpp"
#include "server/ServerOptions.hpp"

#include <memory>
#include <optional>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace gt::server {

class LeaderboardService {
public:
    // Throws std::runtime_error for a bad key file, content folder or proxy list.
    explicit LeaderboardService(const ServerOptions& options);

    // Registers every route on `http`; the service must outlive it.
    void Register(httplib::Server& http);

private:
    void Health(httplib::Response& res);
    void SignIn(const httplib::Request& req, httplib::Response& res);
    void Rename(const httplib::Request& req, httplib::Response& res);
    void Report(const httplib::Request& req, httplib::Response& res, online::Board board);
    void Top(const httplib::Request& req, httplib::Response& res, online::Board board);
    void OwnRank(const httplib::Request& req, httplib::Response& res, online::Board board,
                 const std::string& id);
    void Profiles(const httplib::Request& req, httplib::Response& res);
    void Content(const httplib::Request& req, httplib::Response& res, const std::string& path);

    // The signed-request checks and the per-player limit; the refusal, when there is one, is sent.
    std::optional<std::string> Authenticate(const httplib::Request& req, httplib::Response& res);
    std::optional<Refusal> CheckReplay(online::Board board, const std::string& replay, std::int64_t score,
                                       std::string& detail);
    void Refuse(httplib::Response& res, Refusal r, const std::string& detail = {});
    std::string ClientOf(const httplib::Request& req) const;

    ServerOptions _o;
    RedisNodes _nodes;
    LeaderboardStore _store;
    PlayerSecrets _secrets;
    RequestAuth _auth;
    RateLimits _limits;
    TrustedProxies _proxies;
    std::unique_ptr<ContentFolder> _content;
    std::unique_ptr<ReplayVerifier> _verifier;
};

} // namespace gt::server
