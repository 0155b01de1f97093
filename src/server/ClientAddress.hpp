// Which address a request comes from, for the per-address limits. The peer of
// the connection, unless that peer is one of the configured proxies: then the
// X-Forwarded-For chain is read from the right, skipping the trusted proxies, and
// the first other address is the client. A header from anyone else is ignored,
// so a player cannot pick the address their requests are counted under.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gt::server {

// An IPv4 or IPv6 address, IPv4 kept as IPv4-mapped IPv6 so one form compares.
struct IpAddress {
    std::array<unsigned char, 16> bytes{};
    static std::optional<IpAddress> Parse(std::string_view text);
    std::string ToString() const;
};

class TrustedProxies {
public:
    // Entries are addresses or prefixes ("10.0.0.5", "10.0.0.0/8", "fd00::/8").
    // Returns nullopt and sets `error` for a entry that is neither.
    static std::optional<TrustedProxies> Parse(const std::vector<std::string>& entries, std::string& error);

    bool Contains(const IpAddress& a) const;
    std::string ClientAddress(std::string_view peer, std::string_view forwardedFor) const;

private:
    struct Prefix {
        IpAddress base;
        int bits = 128;
    };
    std::vector<Prefix> _prefixes;
};

} // namespace gt::server
