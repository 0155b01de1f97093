// Rules every web client applies the same way: which addresses may be fetched
// at all, how an icon body becomes a picture, and how an address is logged.
// Used by the curl client and the canned one, never by game code.
#pragma once
#include "platform/WebClient.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace gt::net {

enum class Scheme { Http, Https, File };
std::string_view SchemeName(Scheme scheme);

struct CheckedAddress {
    Scheme scheme = Scheme::Http;
    std::string url;      // as given
    std::string filePath; // file://: the decoded, resolved path inside limits.fileRoot
};

struct AddressCheck {
    std::optional<CheckedAddress> address; // set when the address may be fetched
    WebError error = WebError::None;
    std::string detail;
};

// http and https anywhere; file only for a local path (no host but "localhost")
// that resolves, symbolic links and ".." included, to a place inside limits.fileRoot.
AddressCheck CheckAddress(std::string_view url, const WebLimits& limits);

// The picture in an icon body, or NotAnImage / ImageTooLarge.
WebResult IconResult(std::string_view bytes, const WebLimits& limits);

// The address without query, fragment or credentials.
std::string LoggableUrl(std::string_view url);

} // namespace gt::net
