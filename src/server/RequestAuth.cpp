// Signed-request checks.
#include "server/RequestAuth.hpp"

#include "online/Crypto.hpp"
#include "online/Signing.hpp"

#include <charconv>

namespace gt::server {

std::optional<Refusal> RequestAuth::Check(const SignedRequest& r, std::int64_t nowUnix) {
    // Only a request with all four values empty counts as unsigned; if just some are missing, the
    // format checks below call it malformed.
    if (r.player.empty() && r.timestamp.empty() && r.nonce.empty() && r.signature.empty())
        return Refusal::Unsigned;
    std::int64_t t = 0;
    const auto [end, ec] = std::from_chars(r.timestamp.data(), r.timestamp.data() + r.timestamp.size(), t);
    if (!online::IsLowerHex(r.player, online::kPlayerIdLength) || !online::IsValidNonce(r.nonce) ||
        !online::IsLowerHex(r.signature, 64) || ec != std::errc() ||
        end != r.timestamp.data() + r.timestamp.size() || r.timestamp.empty() || r.timestamp.size() > 12)
        return Refusal::Malformed;
    if (t < nowUnix - _skew || t > nowUnix + _skew) return Refusal::Stale;

    const std::string player(r.player);
    const std::string expected = online::HmacSha256Hex(
        _secrets.SecretFor(player),
        online::CanonicalRequest(r.method, r.target, r.player, r.timestamp, r.nonce, r.body));
    if (!online::TimingSafeEqual(expected, r.signature)) return Refusal::Forged;
    // A timestamp may lie one skew ahead and stays acceptable until one skew after it. With a skew
    // of 300, a request can pass the time check for 600 seconds, so its nonce is claimed for that
    // long.
    if (!_store.ClaimNonce(player, std::string(r.nonce), 2 * _skew)) return Refusal::Replayed;
    return std::nullopt;
}

} // namespace gt::server
