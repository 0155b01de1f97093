// A player's side of the protocol for the tests: HTTP requests to one server,
// signed with the player's secret exactly as the game signs them, and the
// replies as JSON.
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace gt::servertest {

struct Reply {
    int status = 0; // 0: no answer at all
    nlohmann::json body;
    std::string Error() const {
        return body.is_object() ? body.value("error", std::string()) : std::string();
    }
    std::string Reason() const {
        return body.is_object() ? body.value("reason", std::string()) : std::string();
    }
};

struct Credentials {
    std::string player, secret;
};

using Headers = std::multimap<std::string, std::string>;

std::int64_t NowUnix();

class TestClient {
public:
    explicit TestClient(int port) : _port(port) {}

    Reply Get(const std::string& target, const Headers& headers = {}) const;
    Reply Post(const std::string& target, const std::string& body, const Headers& headers = {}) const;

    // The four signature headers for this request, signed at `unixTime`.
    static Headers Sign(const Credentials& who, const std::string& method, const std::string& target,
                        const std::string& body, std::int64_t unixTime = NowUnix());
    Reply PostSigned(const Credentials& who, const std::string& target, const std::string& body) const {
        return Post(target, body, Sign(who, "POST", target, body));
    }

    // A new player (asserts the 201); `headers` e.g. an X-Forwarded-For.
    Credentials SignIn(const std::string& name, const Headers& headers = {}) const;
    // A report of `score` on `board` carrying `replay` (its id is the replay's hash).
    Reply Report(const Credentials& who, const std::string& board, std::int64_t score,
                 const std::string& replay) const;

    int Port() const { return _port; }

private:
    int _port;
};

std::string ReportBody(std::int64_t score, const std::string& replay);

} // namespace gt::servertest
