// The few cryptographic primitives the online leaderboards need, all from OpenSSL's
// libcrypto: SHA-256 digests (report ids), HMAC-SHA256 (request signatures, player
// secrets), random secrets and a comparison whose time does not depend on the data.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace gt::online {

// Lower-case hex of the SHA-256 digest of `data` (64 characters).
std::string Sha256Hex(std::string_view data);

// Lower-case hex of HMAC-SHA256(key, message) (64 characters).
std::string HmacSha256Hex(std::string_view key, std::string_view message);

// `bytes` bytes from the system's secure random source, as lower-case hex.
// Throws std::runtime_error when the source fails (never returns weak bytes).
std::string RandomHex(std::size_t bytes);

// Equality of two strings without an early exit on the first difference.
bool TimingSafeEqual(std::string_view a, std::string_view b);

// True when `s` is exactly `length` lower-case hex digits.
bool IsLowerHex(std::string_view s, std::size_t length);

} // namespace gt::online
