// Requests over cpp-httplib (HTTPS through OpenSSL, keep-alive), signed through
// the protocol code the server checks them with; answers sorted into "done",
// "refused for good" and "try again later".
#include "services/leaderboard/online/LeaderboardClient.hpp"

#include "online/Crypto.hpp"
#include "online/Signing.hpp"

#include <httplib.h>

#include <charconv>

namespace {

// Wall-clock time in whole seconds, because it is signed into the request as its timestamp; a
// steady clock would mean nothing to the server.
std::int64_t NowUnix() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Which refusals are final. A rate limit, an outage, a busy verifier or a clock
// that is off (stale) can all pass; a refused report or an unknown player cannot.
ServerReply::Kind KindOf(int status, const std::string& reason) {
    // The order matters: the reason can rescue a status that would otherwise be final. A 401 with
    // reason "stale" is tried again, while a 401 with another reason is Refused, as is a redirect.
    if (status >= 200 && status < 300) return ServerReply::Kind::Ok;
    if (status == 429 || status >= 500 || reason == "stale" || reason == "replayed")
        return ServerReply::Kind::Unreachable;
    return ServerReply::Kind::Refused;
}

} // namespace

// Splits the text into scheme, host, port and path, and gives nothing for text it cannot use. With
// the https scheme, a host followed by :8443/lb/ yields port 8443 and basePath "/lb". The scheme
// must be in lower case.
std::optional<ServerAddress> ServerAddress::Parse(const std::string& text) {
    ServerAddress a;
    std::string rest;
    if (text.rfind("http://", 0) == 0)
        rest = text.substr(7);
    else if (text.rfind("https://", 0) == 0) {
        a.tls = true;
        rest = text.substr(8);
    } else
        return std::nullopt;
    const auto slash = rest.find('/');
    std::string hostPort = rest.substr(0, slash);
    if (slash != std::string::npos) a.basePath = rest.substr(slash);
    // Request paths begin with a slash of their own, so trailing ones are dropped to avoid
    // doubling them. A lone "/" becomes an empty base path.
    while (!a.basePath.empty() && a.basePath.back() == '/')
        a.basePath.pop_back();
    a.port = a.tls ? 443 : 80;
    std::string portText;
    // An IPv6 host contains colons, so brackets mark where it ends and the port begins. The host
    // is stored without them, and the LeaderboardClient constructor puts them back.
    if (!hostPort.empty() && hostPort.front() == '[') {
        const auto close = hostPort.find(']');
        if (close == std::string::npos) return std::nullopt;
        a.host = hostPort.substr(1, close - 1);
        if (close + 1 < hostPort.size()) {
            if (hostPort[close + 1] != ':') return std::nullopt;
            portText = hostPort.substr(close + 2);
        }
    } else {
        const auto colon = hostPort.rfind(':');
        a.host = hostPort.substr(0, colon);
        if (colon != std::string::npos) portText = hostPort.substr(colon + 1);
    }
    // Without port text the scheme's default stays, 443 or 80. Otherwise the whole text must be a
    // number from 1 to 65535, so "80x" and "65536" are both refused.
    if (!portText.empty()) {
        const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), a.port);
        if (ec != std::errc() || end != portText.data() + portText.size() || a.port < 1 || a.port > 65535)
            return std::nullopt;
    }
    // The cast keeps bytes above 127 from turning negative where char is signed, which would
    // refuse them as control characters.
    for (char c : a.host + a.basePath)
        if (static_cast<unsigned char>(c) <= ' ' || c == '?' || c == '#' || c == '@') return std::nullopt;
    if (a.host.empty()) return std::nullopt;
    return a;
}

LeaderboardClient::LeaderboardClient(ServerAddress address, Timeouts timeouts, std::string caFile)
    : _address(std::move(address)) {
    const std::string scheme = _address.tls ? "https://" : "http://";
    const bool v6 = _address.host.find(':') != std::string::npos;
    const std::string host = v6 ? "[" + _address.host + "]" : _address.host;
    _http = std::make_unique<httplib::Client>(scheme + host + ":" + std::to_string(_address.port));
    // Splits milliseconds into the seconds and microseconds that httplib takes: 1500 ms becomes 1
    // and 500000.
    const auto seconds = [](std::chrono::milliseconds ms) {
        return std::pair<time_t, time_t>(ms.count() / 1000, (ms.count() % 1000) * 1000);
    };
    const auto [cs, cus] = seconds(timeouts.connect);
    const auto [rs, rus] = seconds(timeouts.request);
    _http->set_connection_timeout(cs, cus);
    // The request timeout limits each wait for the socket, not the call as a whole, so a slow
    // answer that keeps arriving can take longer.
    _http->set_read_timeout(rs, rus);
    _http->set_write_timeout(rs, rus);
    _http->set_keep_alive(true);
    _http->set_tcp_nodelay(true);
    if (_address.tls) {
        _http->enable_server_certificate_verification(true);
        if (!caFile.empty()) _http->set_ca_cert_path(caFile.c_str());
    }
}

// Defined here because the header only declares httplib::Client, and unique_ptr needs the complete
// type to delete it.
LeaderboardClient::~LeaderboardClient() = default;

void LeaderboardClient::Stop() {
    std::lock_guard lock(_stopMutex);
    // Set before the transport is stopped, so that calls made afterwards return at the check in
    // Send(). Nothing clears it, so a stopped client stays stopped.
    _stopped = true;
    _http->stop();
}

ServerReply LeaderboardClient::Send(const std::string& method, const std::string& path,
                                    const std::string& body, const PlayerCredentials* signer) {
    // Starts as Unreachable with status 0, so both early returns below tell the caller to try
    // again later.
    ServerReply reply;
    if (_stopped) {
        reply.error = "stopped";
        return reply;
    }
    const std::string target = _address.basePath + path;
    httplib::Headers headers;
    if (signer) {
        // The signature covers the target as the server sees it, base path included.
        const auto s =
            gt::online::SignRequest(signer->secret, signer->player, method, target, body, NowUnix());
        headers = {{gt::online::kPlayerHeader, s.player},
                   {gt::online::kTimeHeader, s.timestamp},
                   {gt::online::kNonceHeader, s.nonce},
                   {gt::online::kSignatureHeader, s.signature}};
    }
    // Any method other than POST goes out as a GET without its body. The signature covers the
    // body, so a signed GET must pass an empty one.
    const httplib::Result r = method == "POST"
                                  ? _http->Post(target.c_str(), headers, body, "application/json")
                                  : _http->Get(target.c_str(), headers);
    if (!r) {
        reply.error = httplib::to_string(r.error());
        return reply;
    }
    reply.status = r->status;
    // With exceptions turned off, text that is not JSON gives a discarded value instead of
    // throwing. It is not an object, and value() may only be called on an object, hence the checks
    // below.
    reply.body = nlohmann::json::parse(r->body, nullptr, false);
    const bool object = reply.body.is_object();
    const std::string reason = object ? reply.body.value("reason", std::string()) : std::string();
    reply.kind = KindOf(r->status, reason);
    // A 2xx answer that is not a JSON object, such as a web page from a proxy, is turned into
    // Unreachable. Callers can therefore read fields from the body whenever Ok() is true.
    if (reply.kind != ServerReply::Kind::Ok)
        reply.error = (object ? reply.body.value("error", std::string()) : std::string()) + " (HTTP " +
                      std::to_string(r->status) + ")";
    else if (!object)
        reply = ServerReply{ServerReply::Kind::Unreachable, r->status, {}, "an answer that is not JSON"};
    return reply;
}

// Sent unsigned, because a new player has no secret yet; the answer brings it. The name must be
// valid UTF-8, or dump() throws.
ServerReply LeaderboardClient::SignInNew(const std::string& name) {
    return Send("POST", "/v1/signin", nlohmann::json{{"name", name}}.dump(), nullptr);
}

// The body is empty because the signed headers already say who the player is.
ServerReply LeaderboardClient::SignInAgain(const PlayerCredentials& who) {
    return Send("POST", "/v1/signin", "{}", &who);
}

ServerReply LeaderboardClient::Rename(const PlayerCredentials& who, const std::string& name) {
    return Send("POST", "/v1/profile", nlohmann::json{{"name", name}}.dump(), &who);
}

ServerReply LeaderboardClient::Report(const PlayerCredentials& who, const std::string& board,
                                      std::int64_t score, const std::string& replay) {
    // The id is the hash of the replay, so sending the same replay again gives the same id.
    const std::string body =
        nlohmann::json{{"id", gt::online::Sha256Hex(replay)}, {"score", score}, {"replay", replay}}.dump();
    return Send("POST", "/v1/boards/" + board + "/scores", body, &who);
}

// The board goes into the path unescaped, so it must be a plain name such as "blitz".
ServerReply LeaderboardClient::Top(const std::string& board, int count) {
    return Send("GET", "/v1/boards/" + board + "/top?count=" + std::to_string(count), "", nullptr);
}

ServerReply LeaderboardClient::Rank(const std::string& board, const std::string& player) {
    return Send("GET", "/v1/boards/" + board + "/players/" + player, "", nullptr);
}

// Joins the ids with commas, so "a" and "b" become "a,b". They are not escaped either.
ServerReply LeaderboardClient::Profiles(const std::vector<std::string>& ids) {
    std::string list;
    for (const auto& id : ids)
        list += (list.empty() ? "" : ",") + id;
    return Send("GET", "/v1/profiles?ids=" + list, "", nullptr);
}
