// Which addresses a download may start from: parsed with curl's own URL parser,
// so the check and the transfer read an address the same way.
#include "platform/net/WebShared.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace gt::net {
namespace {

struct UrlHandle {
    CURLU* h = curl_url();
    ~UrlHandle() { curl_url_cleanup(h); }
    UrlHandle() = default;
    UrlHandle(const UrlHandle&) = delete;
    UrlHandle& operator=(const UrlHandle&) = delete;

    std::optional<std::string> Get(CURLUPart part, unsigned flags = 0) const {
        char* text = nullptr;
        if (curl_url_get(h, part, &text, flags) != CURLUE_OK || !text) return std::nullopt;
        std::string out(text);
        curl_free(text);
        return out;
    }
};

AddressCheck Refuse(WebError error, std::string detail) {
    AddressCheck c;
    c.error = error;
    c.detail = std::move(detail);
    return c;
}

bool Inside(const std::filesystem::path& path, const std::filesystem::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue; // a trailing separator of the root
        if (p == path.end() || *p != *r) return false;
    }
    return p != path.end();
}

} // namespace

std::string_view SchemeName(Scheme scheme) {
    switch (scheme) {
    case Scheme::Http:
        return "http";
    case Scheme::Https:
        return "https";
    case Scheme::File:
        return "file";
    }
    return "http";
}

AddressCheck CheckAddress(std::string_view url, const WebLimits& limits) {
    if (url.empty()) return Refuse(WebError::BadAddress, "empty address");
    if (url.find('\0') != std::string_view::npos) return Refuse(WebError::BadAddress, "address holds a NUL");
    UrlHandle u;
    const std::string text(url);
    if (!u.h) return Refuse(WebError::Failed, "out of memory");
    if (const CURLUcode rc = curl_url_set(u.h, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
        rc != CURLUE_OK)
        return Refuse(WebError::BadAddress, fmt::format("unreadable address ({})", curl_url_strerror(rc)));
    const std::string scheme = u.Get(CURLUPART_SCHEME).value_or("");

    CheckedAddress address;
    address.url = text;
    if (scheme == "http" || scheme == "https") {
        if (!u.Get(CURLUPART_HOST)) return Refuse(WebError::BadAddress, "address without a host");
        address.scheme = scheme == "http" ? Scheme::Http : Scheme::Https;
        AddressCheck ok;
        ok.address = std::move(address);
        return ok;
    }
    if (scheme != "file")
        return Refuse(WebError::SchemeRefused, fmt::format("scheme \"{}\" is not allowed", scheme));

    if (limits.fileRoot.empty())
        return Refuse(WebError::SchemeRefused, "file addresses are not allowed here");
    if (const auto host = u.Get(CURLUPART_HOST); host && !host->empty() && *host != "localhost")
        return Refuse(WebError::SchemeRefused, "file address on another host");
    const auto path = u.Get(CURLUPART_PATH, CURLU_URLDECODE);
    if (!path || path->empty() || path->find('\0') != std::string::npos)
        return Refuse(WebError::BadAddress, "file address without a usable path");

    std::error_code ec;
    const auto root = std::filesystem::weakly_canonical(limits.fileRoot, ec);
    if (ec) return Refuse(WebError::SchemeRefused, "the shipped folder cannot be resolved");
    const auto resolved = std::filesystem::weakly_canonical(std::filesystem::path(*path), ec);
    if (ec || !Inside(resolved, root))
        return Refuse(WebError::SchemeRefused, "file outside the shipped folder");

    address.scheme = Scheme::File;
    address.filePath = resolved.string();
    // The transfer reads exactly the path that was checked.
    address.url = FileUrl(address.filePath);
    AddressCheck ok;
    ok.address = std::move(address);
    return ok;
}

} // namespace gt::net
