// HOST:PORT as the command line gives it ("127.0.0.1:6379", "[::1]:8080",
// "localhost:80"): the address the server listens on or a Redis node.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace gt::server {

struct Endpoint {
    std::string host;
    int port = 0;

    std::string ToString() const; // brackets an IPv6 host again
};

enum class PortZero { Refused, Allowed }; // 0: let the system choose (listening only)

std::optional<Endpoint> ParseEndpoint(std::string_view text, PortZero zero = PortZero::Refused);

} // namespace gt::server
