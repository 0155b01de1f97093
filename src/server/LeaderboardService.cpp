// Route handlers. Each one reads like the operation: limits, signature, input
// checks, then one store call; any Redis outage on the way becomes a 503 with
// nothing written, since every store call is atomic.
#include "server/LeaderboardService.hpp"

#include "online/Crypto.hpp"
#include "online/PlayerName.hpp"
#include "online/Signing.hpp"
#include "server/ServerLog.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace gt::server {
namespace {

using nlohmann::json;

// Answers the HTTP operations for player accounts, score boards and content files. The constructor
// builds the store, the signing key source, the limits and the optional verifier and content
// folder, and throws on an unusable proxy list or verifier path; Register then binds the routes.
// Writes are counted against the client's address and, except for a new sign-in, go through
// Authenticate; reads only pass the read limit. A reported score must also get through CheckReplay
// before it reaches the store, unless the same player already sent that game.
constexpr std::size_t kMaxReplayBytes = 1u << 20;
constexpr int kDefaultTopCount = 25;
// The refusal text in Top spells this number out, so the two change together.
constexpr int kMaxTopCount = 100;
// The refusal text in Profiles repeats this number.
constexpr std::size_t kMaxProfileIds = 100;

// Wall-clock seconds, used for signature timestamps, write limits and a player's creation time.
// Read limits take the steady clock instead, which does not jump when the system time is set.
std::int64_t NowUnix() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Send(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void SendUnavailable(httplib::Response& res) {
    Send(res, 503, {{"error", "the leaderboard storage is unavailable; try again later"}});
}

std::string DefaultName(const std::string& player) {
    return "Player " + player.substr(0, 6);
}

// Runs a handler, turning a Redis outage into 503 and anything unexpected into 500.
template <typename F> void Guarded(httplib::Response& res, F&& f) {
    // A return inside the handler's lambda leaves only the lambda, so handlers can end with
    // "return Refuse(...)". The outage is caught ahead of std::exception so that it keeps its 503
    // even if its type derives from that.
    try {
        f();
    } catch (const RedisUnavailable&) {
        SendUnavailable(res); // the pool has logged the outage once
    } catch (const std::exception& e) {
        LogWarn("request failed: {}", e.what());
        Send(res, 500, {{"error", "internal error"}});
    }
}

std::optional<online::Board> BoardOf(const httplib::Request& req) {
    return online::ParseBoard(req.matches.size() > 1 ? std::string(req.matches[1]) : std::string());
}

ReplayVerifier::Settings VerifierSettings(const ServerOptions& o) {
    ReplayVerifier::Settings s;
    s.program = o.verifier;
    s.workers = static_cast<std::size_t>(o.verifyWorkers);
    // The timeout options are in seconds and may have fractions: 2.5 becomes 2500 ms. The memory
    // option is in units of 2^20 bytes, so 256 becomes 268435456.
    s.limits.wallClock = std::chrono::milliseconds(static_cast<long long>(o.verifyTimeout * 1000));
    s.limits.cpuSeconds = o.verifyCpu;
    s.limits.addressSpaceBytes = static_cast<std::size_t>(o.verifyMemoryMb) << 20;
    s.maxSteps = o.maxSteps;
    s.queueWait = std::chrono::milliseconds(static_cast<long long>(o.verifyQueueWait * 1000));
    return s;
}

TrustedProxies ProxiesOf(const ServerOptions& o) {
    std::string error;
    auto p = TrustedProxies::Parse(o.trustedProxies, error);
    // Thrown during construction, so a mistyped proxy entry stops the service from being built.
    if (!p) throw std::runtime_error("--trusted-proxy: " + error);
    return *p;
}

} // namespace

// The key is handed over as a callable that reads _o and _store, so both must be initialised
// before it runs. It also captures this, so the service must stay at one address. Without a key
// file, the store is offered a new random key on each call.
LeaderboardService::LeaderboardService(const ServerOptions& options)
    : _o(options), _nodes(options.redis, options.redisReads), _store(_nodes), _secrets([this] {
          if (!_o.keyFile.empty()) return PlayerSecrets::ReadKeyFile(_o.keyFile);
          return _store.LoadOrCreateSigningKey(online::RandomHex(32));
      }),
      _auth(_secrets, _store, options.clockSkew),
      _limits(_store, {options.ratePlayer, options.rateAddress, options.rateSignIn, options.rateRead}),
      _proxies(ProxiesOf(options)) {
    if (!_o.keyFile.empty()) (void)PlayerSecrets::ReadKeyFile(_o.keyFile); // refuse a bad file at start
    if (!_o.contentDir.empty()) _content = std::make_unique<ContentFolder>(_o.contentDir);
    if (!_o.verifier.empty()) {
        // Tested here so that a wrong path shows at start, not at the first reported score. With
        // no verifier named, _verifier stays null and CheckReplay decides what that means.
        if (access(_o.verifier.c_str(), X_OK) != 0)
            throw std::runtime_error("--verifier '" + _o.verifier + "' is not an executable program");
        _verifier = std::make_unique<ReplayVerifier>(VerifierSettings(_o));
    }
}

// The handlers capture this, so the service must outlive the server. The route patterns are part
// of the input checks: only "blitz" and "endless" get through, which is why BoardOf is
// dereferenced untested, and a player id in the path is already 32 lowercase hex digits.
void LeaderboardService::Register(httplib::Server& http) {
    http.Get("/health", [this](const httplib::Request&, httplib::Response& res) { Health(res); });
    http.Post("/v1/signin",
              [this](const httplib::Request& req, httplib::Response& res) { SignIn(req, res); });
    http.Post("/v1/profile",
              [this](const httplib::Request& req, httplib::Response& res) { Rename(req, res); });
    http.Post(
        R"(/v1/boards/(blitz|endless)/scores)",
        [this](const httplib::Request& req, httplib::Response& res) { Report(req, res, *BoardOf(req)); });
    http.Get(R"(/v1/boards/(blitz|endless)/top)",
             [this](const httplib::Request& req, httplib::Response& res) { Top(req, res, *BoardOf(req)); });
    http.Get(R"(/v1/boards/(blitz|endless)/players/([0-9a-f]{32}))",
             [this](const httplib::Request& req, httplib::Response& res) {
                 OwnRank(req, res, *BoardOf(req), std::string(req.matches[2]));
             });
    http.Get("/v1/profiles",
             [this](const httplib::Request& req, httplib::Response& res) { Profiles(req, res); });
    http.Get(R"(/content/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        Content(req, res, std::string(req.matches[1]));
    });
    // The library also calls this for error statuses that a handler set itself, so an empty body
    // is what marks an answer nobody has written yet, such as a path that matches no route.
    http.set_error_handler([this](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return; // a handler's own answer
        // A body over the payload limit is turned down unread, and counted like any refusal.
        if (res.status == 413) return Refuse(res, Refusal::TooBig);
        Send(res, res.status, {{"error", res.status == 404 ? "no such operation" : "bad request"}});
    });
}

// Counts the refusal under its reason, then answers with the status and message that Describe
// gives. The same reason string goes to the client, so it serves both as counter name and as a
// code a program can test.
void LeaderboardService::Refuse(httplib::Response& res, Refusal r, const std::string& detail) {
    const RefusalInfo& info = Describe(r);
    try {
        _store.CountRefusal(info.reason);
    } catch (const RedisUnavailable&) {
        // the request is refused all the same; the count is lost with the outage
    }
    json body = {
        {"error", detail.empty() ? std::string(info.message) : std::string(info.message) + ": " + detail},
        {"reason", info.reason}};
    Send(res, info.status, body);
}

// Repeated headers are joined with commas in the order received, as if they were one list. The
// order matters because ClientAddress reads from the right, where the nearest hop stands.
std::string LeaderboardService::ClientOf(const httplib::Request& req) const {
    std::string forwarded;
    for (std::size_t i = 0, n = req.get_header_value_count("X-Forwarded-For"); i < n; ++i)
        forwarded += (i ? "," : "") + req.get_header_value("X-Forwarded-For", i);
    return _proxies.ClientAddress(req.remote_addr, forwarded);
}

// Returns the player id, or nothing once the refusal has been written to res, so callers just
// return. A missing header arrives as an empty string and is left to the check.
std::optional<std::string> LeaderboardService::Authenticate(const httplib::Request& req,
                                                            httplib::Response& res) {
    const std::string player = req.get_header_value(online::kPlayerHeader),
                      timestamp = req.get_header_value(online::kTimeHeader),
                      nonce = req.get_header_value(online::kNonceHeader),
                      signature = req.get_header_value(online::kSignatureHeader);
    const std::int64_t now = NowUnix();
    if (const auto refusal =
            _auth.Check({req.method, req.target, req.body, player, timestamp, nonce, signature}, now)) {
        Refuse(res, *refusal);
        return std::nullopt;
    }
    // Comes after the signature check, so a request with a false signature cannot use up the named
    // player's allowance.
    if (!_limits.AllowPlayer(player, now)) {
        Refuse(res, Refusal::RatePlayer);
        return std::nullopt;
    }
    return player;
}

// Runs without any limit and asks the primary node directly, so a probe still gets an answer when
// the store calls would fail.
void LeaderboardService::Health(httplib::Response& res) {
    if (_nodes.PrimaryAnswers())
        Send(res, 200, {{"status", "ok"}});
    else
        Send(res, 503, {{"status", "Redis does not answer"}});
}

// One route serves two cases, told apart by the signature header. Both count against the address
// first; a returning player then passes the player limit, a new one the sign-in limit.
void LeaderboardService::SignIn(const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
        const std::string address = ClientOf(req);
        const std::int64_t now = NowUnix();
        if (!_limits.AllowWrite(address, now)) return Refuse(res, Refusal::RateAddress);

        if (req.has_header(online::kSignatureHeader)) {
            // A returning player: the signature proves the secret; answer with the profile.
            const auto player = Authenticate(req, res);
            if (!player) return;
            const auto name = _store.PlayerName(*player);
            // The signature can be right while the store holds no profile for that id.
            if (!name) return Refuse(res, Refusal::UnknownPlayer);
            return Send(res, 200, {{"player", *player}, {"name", *name}});
        }

        // A new player: an id and its secret, shown this once and never again.
        if (!_limits.AllowSignIn(address, now)) return Refuse(res, Refusal::RateSignIn);
        // An empty body counts as {}, so a new player may sign up without sending a name. Parsing
        // with exceptions off gives a discarded value for bad JSON, and so a refusal instead of a
        // 500.
        const json body = json::parse(req.body.empty() ? "{}" : req.body, nullptr, false);
        // A name that is not text has to be refused here, because body.value would throw on it
        // further down.
        if (body.is_discarded() || !body.is_object() || (body.contains("name") && !body["name"].is_string()))
            return Refuse(res, Refusal::Malformed, "expected {\"name\": text}");
        // A false return from CreatePlayer leads to another random id. After three of them the
        // exception below becomes a 500 through Guarded.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::string player = online::RandomHex(16);
            std::string name = online::CleanPlayerName(body.value("name", std::string()));
            // The default name is built from the id, so it has to be set again on each attempt.
            if (name.empty()) name = DefaultName(player);
            if (_store.CreatePlayer(player, name, now))
                return Send(res, 201,
                            {{"player", player}, {"secret", _secrets.SecretFor(player)}, {"name", name}});
        }
        throw std::runtime_error("could not find a free player id");
    });
}

void LeaderboardService::Rename(const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
        if (!_limits.AllowWrite(ClientOf(req), NowUnix())) return Refuse(res, Refusal::RateAddress);
        const auto player = Authenticate(req, res);
        if (!player) return;
        const json body = json::parse(req.body, nullptr, false);
        // Unlike in SignIn, the name is required here.
        if (body.is_discarded() || !body.is_object() || !body.contains("name") || !body["name"].is_string())
            return Refuse(res, Refusal::Malformed, "expected {\"name\": text}");
        std::string name = online::CleanPlayerName(body["name"].get<std::string>());
        // A name with nothing left after cleaning puts the default back: id "3fa85c..." gives
        // "Player 3fa85c".
        if (name.empty()) name = DefaultName(*player);
        if (!_store.SetPlayerName(*player, name)) return Refuse(res, Refusal::UnknownPlayer);
        Send(res, 200, {{"player", *player}, {"name", name}});
    });
}

// Returns nothing when the score may be stored, otherwise the refusal, with detail filled in where
// the client can be told more. Without a verifier, reports pass only if the unverified option is
// set.
std::optional<Refusal> LeaderboardService::CheckReplay(online::Board board, const std::string& replay,
                                                       std::int64_t score, std::string& detail) {
    if (!_verifier) return _o.unverified ? std::nullopt : std::optional(Refusal::NoVerifier);
    const Verdict v = _verifier->Check(board, replay);
    using K = Verdict::Kind;
    switch (v.kind) {
    case K::Verified:
        // The replay names its own mode, so a valid Blitz game sent to the endless board stops
        // here, before its score is compared.
        if (v.mode != online::BoardName(board)) return Refusal::WrongBoard;
        if (v.score != score) {
            detail = "it reaches " + std::to_string(v.score) + ", not " + std::to_string(score);
            return Refusal::ReplayMismatch;
        }
        return std::nullopt;
    case K::Mismatch:
        detail = v.detail;
        return Refusal::ReplayMismatch;
    case K::TooLong:
        return Refusal::ReplayTooLong;
    case K::UnknownRules:
        return Refusal::UnknownRules;
    case K::Unreadable:
        return Refusal::ReplayUnreadable;
    case K::TooCostly:
        return Refusal::ReplayTooCostly;
    case K::Busy:
        return Refusal::VerifierBusy;
    case K::Broken:
        // This detail goes to the log only; the client gets just the general message.
        LogWarn("replay check failed: {}", v.detail);
        return Refusal::VerifierFailed;
    }
    return Refusal::VerifierFailed;
}

// Checks run from cheap to costly: limits and signature, the shape of the JSON, sizes, the hash,
// one store lookup, and only then the replay itself.
void LeaderboardService::Report(const httplib::Request& req, httplib::Response& res, online::Board board) {
    Guarded(res, [&] {
        if (!_limits.AllowWrite(ClientOf(req), NowUnix())) return Refuse(res, Refusal::RateAddress);
        const auto player = Authenticate(req, res);
        if (!player) return;

        const json body = json::parse(req.body, nullptr, false);
        const bool shaped = !body.is_discarded() && body.is_object() && body.contains("id") &&
                            body["id"].is_string() && body.contains("score") &&
                            body["score"].is_number_integer() && body.contains("replay") &&
                            body["replay"].is_string();
        if (!shaped)
            return Refuse(res, Refusal::Malformed, "expected {\"id\": hash, \"score\": n, \"replay\": text}");
        const std::string id = body["id"].get<std::string>(), replay = body["replay"].get<std::string>();
        const std::int64_t score = body["score"].get<std::int64_t>();
        // Also catches unsigned values from 2^63 upwards, which turn negative in the conversion
        // above: 2^64 - 1 arrives as -1.
        if (score < 0 || score > online::kMaxScore)
            return Refuse(res, Refusal::Malformed, "score out of range");
        if (replay.empty()) return Refuse(res, Refusal::Malformed, "the replay is empty");
        // Stands before the hash, so an oversized replay is not hashed.
        if (replay.size() > kMaxReplayBytes) return Refuse(res, Refusal::ReplayTooBig);
        // The id must be the SHA-256 of the replay text, so the same game has the same id whoever
        // sends it. The lookup and the duplicate handling below depend on that.
        if (!online::IsLowerHex(id, 64) || id != online::Sha256Hex(replay))
            return Refuse(res, Refusal::ReportId);

        // A game resent (its answer was lost) or stolen is answered without playing it again.
        const std::string sender = _store.ReportSender(board, id);
        // An empty sender means the store knows no such report. The player's own earlier report
        // skips CheckReplay and goes on to Submit, which supplies the rank and best score for the
        // answer.
        if (!sender.empty() && sender != *player) return Refuse(res, Refusal::Taken);
        std::string detail;
        if (sender.empty())
            if (const auto refusal = CheckReplay(board, replay, score, detail))
                return Refuse(res, *refusal, detail);

        const SubmitResult r = _store.Submit(board, *player, id, score);
        // Tested a second time because another request may store the same id while this replay is
        // being checked.
        if (r.status == SubmitStatus::Taken) return Refuse(res, Refusal::Taken);
        // Indexed by the enum's value: the first three SubmitStatus values must stay in this
        // order, and Taken must have returned before this point. A new status needs an entry here.
        static constexpr const char* kStatus[] = {"stored", "kept", "duplicate"};
        Send(res, 200,
             {{"status", kStatus[static_cast<int>(r.status)]},
              {"rank", r.rank},
              {"best", r.best},
              {"id", id}});
    });
}

void LeaderboardService::Top(const httplib::Request& req, httplib::Response& res, online::Board board) {
    Guarded(res, [&] {
        if (!_limits.AllowRead(ClientOf(req), std::chrono::steady_clock::now()))
            return Refuse(res, Refusal::RateRead);
        int count = kDefaultTopCount;
        if (req.has_param("count")) {
            const std::string c = req.get_param_value("count");
            char* end = nullptr;
            const long v = std::strtol(c.c_str(), &end, 10);
            // *end refuses trailing text such as "10x", and the upper bound also catches numbers
            // too big for long, which strtol clamps.
            if (c.empty() || *end || v < 1 || v > kMaxTopCount)
                return Refuse(res, Refusal::Malformed, "count must be 1 to 100");
            count = static_cast<int>(v);
        }
        json entries = json::array();
        for (const auto& e : _store.Top(board, count))
            entries.push_back({{"rank", e.rank}, {"player", e.player}, {"score", e.score}});
        Send(res, 200, {{"board", online::BoardName(board)}, {"entries", entries}});
    });
}

void LeaderboardService::OwnRank(const httplib::Request& req, httplib::Response& res, online::Board board,
                                 const std::string& id) {
    Guarded(res, [&] {
        if (!_limits.AllowRead(ClientOf(req), std::chrono::steady_clock::now()))
            return Refuse(res, Refusal::RateRead);
        const auto e = _store.RankOf(board, id);
        // This 404 has a body, so the error handler leaves it as it is.
        if (!e) return Send(res, 404, {{"error", "no score on this board"}});
        Send(res, 200,
             {{"board", online::BoardName(board)}, {"rank", e->rank}, {"player", id}, {"score", e->score}});
    });
}

void LeaderboardService::Profiles(const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
        if (!_limits.AllowRead(ClientOf(req), std::chrono::steady_clock::now()))
            return Refuse(res, Refusal::RateRead);
        std::vector<std::string> ids;
        std::stringstream list(req.get_param_value("ids"));
        // An empty item, as in "a,,b", fails the hex test and refuses the whole request, while a
        // single trailing comma yields no further item.
        for (std::string id; std::getline(list, id, ',');) {
            // The size is tested before the id is added, so the 100th is accepted and the 101st
            // refused.
            if (!online::IsLowerHex(id, online::kPlayerIdLength) || ids.size() >= kMaxProfileIds)
                return Refuse(res, Refusal::Malformed, "ids must be up to 100 player ids, comma-separated");
            ids.push_back(id);
        }
        json profiles = json::array();
        for (const auto& [id, name] : _store.Names(ids))
            profiles.push_back({{"player", id}, {"name", name}});
        Send(res, 200, {{"profiles", profiles}});
    });
}

void LeaderboardService::Content(const httplib::Request& req, httplib::Response& res,
                                 const std::string& path) {
    // Without a content folder the answer is the same for any path, and it is given before the
    // read limit is counted.
    if (!_content) return Send(res, 404, {{"error", "no content here"}});
    if (!_limits.AllowRead(ClientOf(req), std::chrono::steady_clock::now()))
        return Refuse(res, Refusal::RateRead);
    const auto file = _content->Resolve(path);
    if (!file) return Send(res, 404, {{"error", "not found"}});
    // The whole file is read into memory; Resolve has already turned away files above
    // kMaxFileBytes, 8 MiB.
    std::ifstream in(file->path, std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    // The input stream is tested, not data: inserting an empty file sets the fail state on data,
    // yet such a file should still be served as an empty 200.
    if (!in) return Send(res, 404, {{"error", "not found"}});
    res.status = 200;
    res.set_content(data.str(), file->contentType.c_str());
}

} // namespace gt::server
