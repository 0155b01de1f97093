// Request signatures: one canonical text per request, one HMAC over it.
#include "online/Signing.hpp"

#include "online/Crypto.hpp"

namespace gt::online {

std::string CanonicalRequest(std::string_view method, std::string_view target, std::string_view player,
                             std::string_view timestamp, std::string_view nonce, std::string_view body) {
    // None of the first five fields can hold a line break (the server checks the
    // formats first), and the body comes last, so the text is unambiguous.
    std::string text;
    text.reserve(method.size() + target.size() + player.size() + timestamp.size() + nonce.size() +
                 body.size() + 5);
    for (std::string_view part : {method, target, player, timestamp, nonce}) {
        text.append(part);
        text.push_back('\n');
    }
    text.append(body);
    return text;
}

RequestSignature SignRequest(std::string_view secret, std::string_view player, std::string_view method,
                             std::string_view target, std::string_view body, std::int64_t unixSeconds) {
    RequestSignature s;
    s.player = std::string(player);
    s.timestamp = std::to_string(unixSeconds);
    s.nonce = RandomHex(16);
    s.signature = HmacSha256Hex(secret, CanonicalRequest(method, target, player, s.timestamp, s.nonce, body));
    return s;
}

bool IsValidNonce(std::string_view nonce) {
    if (nonce.size() < kNonceMinLength || nonce.size() > kNonceMaxLength) return false;
    for (char c : nonce) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

} // namespace gt::online
