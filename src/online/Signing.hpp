// How a request to the leaderboard server is signed, shared by the game's client
// and the server so the two can never disagree: HMAC-SHA256 with the player's
// secret over the method, the request target, the player, a timestamp, a nonce
// and the body, sent in four headers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace gt::online {

inline constexpr const char* kPlayerHeader = "X-Gemtide-Player";
inline constexpr const char* kTimeHeader = "X-Gemtide-Time";
inline constexpr const char* kNonceHeader = "X-Gemtide-Nonce";
inline constexpr const char* kSignatureHeader = "X-Gemtide-Signature";

// Player ids are 128 random bits, secrets 256 bits, both as lower-case hex.
inline constexpr std::size_t kPlayerIdLength = 32;
inline constexpr std::size_t kSecretLength = 64;
// A nonce is 16 to 64 characters of [0-9A-Za-z_-]; clients send 32 random hex digits.
inline constexpr std::size_t kNonceMinLength = 16;
inline constexpr std::size_t kNonceMaxLength = 64;

struct RequestSignature {
    std::string player;
    std::string timestamp; // seconds since 1970, decimal
    std::string nonce;
    std::string signature; // lower-case hex HMAC
};

// The exact bytes that are signed. `target` is the path with its query string,
// as it appears on the request line.
std::string CanonicalRequest(std::string_view method, std::string_view target, std::string_view player,
                             std::string_view timestamp, std::string_view nonce, std::string_view body);

// Signs a request for `player` at `unixSeconds` with a fresh random nonce.
RequestSignature SignRequest(std::string_view secret, std::string_view player, std::string_view method,
                             std::string_view target, std::string_view body, std::int64_t unixSeconds);

bool IsValidNonce(std::string_view nonce);

} // namespace gt::online
