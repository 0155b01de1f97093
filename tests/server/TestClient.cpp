// The tests' HTTP client over cpp-httplib, signing through the game's own signing code.
#include "TestClient.hpp"

#include "online/Crypto.hpp"
#include "online/Signing.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>

namespace gt::servertest {
namespace {

// Sends requests to a server on the loopback address and turns each answer into a status and a
// parsed JSON body. Signing in comes first, as it yields the player and secret that signed
// requests need. A report then goes out with a body whose id is derived from the replay.
Reply ToReply(const httplib::Result& r) {
    Reply out;
    // Without any HTTP answer the Reply keeps its default status, which callers tell apart from a
    // real one.
    if (!r) return out;
    out.status = r->status;
    // With exceptions turned off, a body that is not JSON gives a discarded value instead of
    // throwing.
    out.body = nlohmann::json::parse(r->body, nullptr, false);
    return out;
}

httplib::Headers ToHttp(const Headers& h) {
    return httplib::Headers(h.begin(), h.end());
}

} // namespace

std::int64_t NowUnix() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Reply TestClient::Get(const std::string& target, const Headers& headers) const {
    // A new client per call means that no connection is left over from before a server was
    // restarted.
    httplib::Client c("127.0.0.1", _port);
    c.set_connection_timeout(5);
    c.set_read_timeout(30);
    return ToReply(c.Get(target.c_str(), ToHttp(headers)));
}

Reply TestClient::Post(const std::string& target, const std::string& body, const Headers& headers) const {
    httplib::Client c("127.0.0.1", _port);
    c.set_connection_timeout(5);
    c.set_read_timeout(30);
    return ToReply(c.Post(target.c_str(), ToHttp(headers), body, "application/json"));
}

Headers TestClient::Sign(const Credentials& who, const std::string& method, const std::string& target,
                         const std::string& body, std::int64_t unixTime) {
    // The signature covers the body, so the text passed here must be byte for byte the one that is
    // sent.
    const auto s = online::SignRequest(who.secret, who.player, method, target, body, unixTime);
    return {{online::kPlayerHeader, s.player},
            {online::kTimeHeader, s.timestamp},
            {online::kNonceHeader, s.nonce},
            {online::kSignatureHeader, s.signature}};
}

Credentials TestClient::SignIn(const std::string& name, const Headers& headers) const {
    const Reply r = Post("/v1/signin", nlohmann::json{{"name", name}}.dump(), headers);
    EXPECT_EQ(r.status, 201) << r.body;
    // EXPECT does not end the function, so this return avoids reading fields that a refusal does
    // not have.
    if (r.status != 201) return {};
    return {r.body["player"].get<std::string>(), r.body["secret"].get<std::string>()};
}

std::string ReportBody(std::int64_t score, const std::string& replay) {
    // The id is the hash of the replay alone, so sending the same replay again gives the same id,
    // even with another score or player.
    return nlohmann::json{{"id", online::Sha256Hex(replay)}, {"score", score}, {"replay", replay}}.dump();
}

Reply TestClient::Report(const Credentials& who, const std::string& board, std::int64_t score,
                         const std::string& replay) const {
    return PostSigned(who, "/v1/boards/" + board + "/scores", ReportBody(score, replay));
}

} // namespace gt::servertest
