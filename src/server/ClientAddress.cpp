// Address parsing with inet_pton, prefix matching on the 16-byte form, and the
// right-to-left reading of X-Forwarded-For.
#include "server/ClientAddress.hpp"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace gt::server {
namespace {

// Works out one printable client address from a connection's peer and its forwarding header, so
// that requests can be counted under it. Text becomes a 16-byte IpAddress, the configured entries
// become prefixes over those same bytes, and Contains compares the two bit by bit. ClientAddress
// ties these together: it starts at the peer and moves left through the header only while the
// address it stands on is a configured proxy. IPv4 is held in its mapped form throughout, so both
// families share one comparison.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool IsMappedV4(const IpAddress& a) {
    static constexpr unsigned char kPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(a.bytes.data(), kPrefix, 12) == 0;
}

} // namespace

// The text is copied because inet_pton needs a terminated string, and the length test keeps that
// copy small. IPv4 is tried first; its bytes 0 to 9 are already zero, so setting 10 and 11
// completes the mapped prefix. An IPv4 address and its mapped IPv6 spelling therefore give equal
// bytes.
std::optional<IpAddress> IpAddress::Parse(std::string_view text) {
    if (text.empty() || text.size() > INET6_ADDRSTRLEN) return std::nullopt;
    const std::string s(text);
    IpAddress a;
    in_addr v4{};
    if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
        a.bytes[10] = a.bytes[11] = 0xFF;
        std::memcpy(a.bytes.data() + 12, &v4, 4);
        return a;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
        std::memcpy(a.bytes.data(), &v6, 16);
        return a;
    }
    return std::nullopt;
}

std::string IpAddress::ToString() const {
    char buf[INET6_ADDRSTRLEN] = {};
    // A mapped address prints in dotted form, so both of its spellings end up as the same string.
    if (IsMappedV4(*this))
        inet_ntop(AF_INET, bytes.data() + 12, buf, sizeof buf);
    else
        inet_ntop(AF_INET6, bytes.data(), buf, sizeof buf);
    return buf;
}

std::optional<TrustedProxies> TrustedProxies::Parse(const std::vector<std::string>& entries,
                                                    std::string& error) {
    TrustedProxies t;
    for (const auto& entry : entries) {
        const auto slash = entry.find('/');
        const auto address = IpAddress::Parse(std::string_view(entry).substr(0, slash));
        Prefix p;
        bool ok = address.has_value();
        if (ok) {
            p.base = *address;
            // Only an entry written without a colon counts its prefix from the start of the IPv4
            // part. A mapped address in IPv6 notation passes IsMappedV4 too, but its prefix length
            // already covers all 128 bits.
            const bool v4 = IsMappedV4(p.base) && entry.find(':') == std::string::npos;
            p.bits = 128;
            if (slash != std::string::npos) {
                int bits = -1;
                const char* first = entry.data() + slash + 1;
                const char* last = entry.data() + entry.size();
                const auto [end, ec] = std::from_chars(first, last, bits);
                const int most = v4 ? 32 : 128;
                // The whole rest of the entry must be a number, so "/", "/8x" and "/33" on an IPv4
                // entry are refused.
                ok = ec == std::errc() && end == last && first != last && bits >= 0 && bits <= most;
                // The 96 bits of the mapped prefix are added: /8 on IPv4 becomes 104, and /0
                // becomes 96, which matches every IPv4 address but no other IPv6 one.
                p.bits = v4 ? bits + 96 : bits;
            }
        }
        if (!ok) {
            error = "not an address or prefix: '" + entry + "'";
            return std::nullopt;
        }
        t._prefixes.push_back(p);
    }
    return t;
}

bool TrustedProxies::Contains(const IpAddress& a) const {
    for (const auto& p : _prefixes) {
        // Whole bytes are compared first, then the leftover bits. An IPv4 /12 is stored as 108, so
        // 13 bytes must be equal and 4 bits remain, with mask 0xF0.
        const int full = p.bits / 8, rest = p.bits % 8;
        if (std::memcmp(a.bytes.data(), p.base.bytes.data(), static_cast<std::size_t>(full)) != 0) continue;
        // This return also keeps a 128-bit prefix from reading a 17th byte below.
        if (rest == 0) return true;
        const auto mask = static_cast<unsigned char>(0xFF << (8 - rest));
        if ((a.bytes[static_cast<std::size_t>(full)] & mask) ==
            (p.base.bytes[static_cast<std::size_t>(full)] & mask))
            return true;
    }
    return false;
}

std::string TrustedProxies::ClientAddress(std::string_view peer, std::string_view forwardedFor) const {
    const auto peerAddress = IpAddress::Parse(peer);
    // A peer that does not parse is returned as it stands, and the header is not consulted.
    if (!peerAddress) return std::string(peer);
    if (!Contains(*peerAddress) || Trim(forwardedFor).empty()) return peerAddress->ToString();
    // Walk the chain from the right. Each trusted proxy appended the address it
    // saw; the first hop that is not a trusted proxy is the client.
    IpAddress current = *peerAddress;
    std::string_view rest = forwardedFor;
    while (!rest.empty()) {
        const auto comma = rest.rfind(',');
        // With header "A, B, P" and only the peer and P configured, P is passed over and B is
        // returned; A is never read. If every hop is a configured proxy, the leftmost one is
        // returned.
        const std::string_view hop = Trim(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
        const auto a = IpAddress::Parse(hop);
        if (!a) break; // a proxy of ours never writes this: count the request under the last good hop
        current = *a;
        if (!Contains(current)) break;
    }
    return current.ToString();
}

} // namespace gt::server
