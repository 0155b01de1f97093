// Players' secrets are never stored: each is HMAC-SHA256 of the server's signing
// key and the player id, so every server process derives the same secret from
// the same key, and a copy of the database alone signs nothing when the key is
// kept in a file (--key-file). Without a key file the key is created once in
// Redis and shared from there.
#pragma once
#include <functional>
#include <mutex>
#include <string>

namespace gt::server {

class PlayerSecrets {
public:
    // `loadKey` fetches the key; it is called until it succeeds once, so a Redis
    // that is down at start only delays the first signed request.
    explicit PlayerSecrets(std::function<std::string()> loadKey);

    // Reads a key file: a regular file, not readable or writable by group or
    // others, holding at least 64 hex digits (256 bits). Throws a clear message otherwise.
    static std::string ReadKeyFile(const std::string& path);

    std::string SecretFor(const std::string& player);

private:
    std::function<std::string()> _load;
    std::mutex _m;
    std::string _key;
};

} // namespace gt::server
