// HOST:PORT parsing; a port is 1..65535 (0 only where the caller allows it).
#include "server/Endpoint.hpp"

#include <charconv>

namespace gt::server {

// Converts between a host and port pair and its text form, with brackets around a host that
// contains colons so that the port separator stays unambiguous.
std::string Endpoint::ToString() const {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<Endpoint> ParseEndpoint(std::string_view text, PortZero zero) {
    Endpoint e;
    std::string_view portText;
    if (!text.empty() && text.front() == '[') {
        // For "[::1]:8080" the bracket closes at index 4, the host is the 3 characters from index
        // 1, and the port starts at index 6.
        const auto close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return std::nullopt;
        e.host = std::string(text.substr(1, close - 1));
        portText = text.substr(close + 2);
    } else {
        const auto colon = text.rfind(':');
        // More than one colon without brackets is refused, since "::1:80" does not show where the
        // host ends.
        if (colon == std::string_view::npos || text.find(':') != colon) return std::nullopt;
        e.host = std::string(text.substr(0, colon));
        portText = text.substr(colon + 1);
    }
    if (e.host.empty() || portText.empty()) return std::nullopt;
    for (char c : e.host)
        if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '[' || c == ']') return std::nullopt;
    const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), e.port);
    // Stopping before the end refuses "80x"; a number too large for int fails through ec.
    if (ec != std::errc() || end != portText.data() + portText.size()) return std::nullopt;
    if (e.port < (zero == PortZero::Allowed ? 0 : 1) || e.port > 65535) return std::nullopt;
    return e;
}

} // namespace gt::server
