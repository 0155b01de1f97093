// Secret derivation and the key file's checks.
#include "server/PlayerSecrets.hpp"

#include "online/Crypto.hpp"

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace gt::server {

// Derives each player's secret on demand from one signing key, which SecretFor fetches through the
// loader when first needed and then keeps in memory. ReadKeyFile is independent of that state and
// checks a file's type, permissions and content before returning its key.
PlayerSecrets::PlayerSecrets(std::function<std::string()> loadKey) : _load(std::move(loadKey)) {}

std::string PlayerSecrets::ReadKeyFile(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw std::runtime_error("key file '" + path + "' is not a regular file");
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        throw std::runtime_error("key file '" + path + "' is open to other users (chmod 600 it)");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string key;
    // Whitespace is dropped wherever it stands, so the digits may be split over lines or end in a
    // newline.
    for (char c : text.str())
        if (!std::isspace(static_cast<unsigned char>(c))) key.push_back(c);
    bool hex = key.size() >= 64;
    for (char c : key)
        hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    if (!in || !hex) throw std::runtime_error("key file '" + path + "' must hold at least 64 hex digits");
    return key;
}

std::string PlayerSecrets::SecretFor(const std::string& player) {
    std::string key;
    {
        std::lock_guard lock(_m);
        // A loader that throws leaves `_key` empty, so the next call tries again.
        if (_key.empty()) _key = _load();
        key = _key;
    }
    // Changing this label would change every player's secret.
    return online::HmacSha256Hex(key, "gemtide player secret\n" + player);
}

} // namespace gt::server
