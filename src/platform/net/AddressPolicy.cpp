// Which addresses a download may start from. Web addresses are parsed with curl's own URL
// parser, so the check and the transfer read them the same way; file addresses are parsed here
// by curl's rules for them and read by the client itself, so reading the shipped folder never
// loads curl.
#include "platform/net/CurlLibrary.hpp"
#include "platform/net/WebShared.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace gt::net {
namespace {

struct UrlHandle {
    const CurlLibrary& curl;
    CURLU* h = curl.url();
    explicit UrlHandle(const CurlLibrary& c) : curl(c) {}
    ~UrlHandle() { curl.url_cleanup(h); }
    UrlHandle(const UrlHandle&) = delete;
    UrlHandle& operator=(const UrlHandle&) = delete;

    std::optional<std::string> Get(CURLUPart part, unsigned flags = 0) const {
        char* text = nullptr;
        if (curl.url_get(h, part, &text, flags) != CURLUE_OK || !text) return std::nullopt;
        std::string out(text);
        curl.free(text);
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

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The decoded path of a file: address, by curl's rules: "file:" then either "//" with no host,
// "localhost" or "127.0.0.1" before the path, or the path alone; no spaces or control characters
// anywhere; query and fragment are not part of the path; a %-escape that decodes to a control
// character makes the path unusable (an empty result).
AddressCheck ParseFileAddress(std::string_view url, std::string& path) {
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f')
            return Refuse(WebError::BadAddress, "unreadable address (Malformed input to a URL function)");
    std::string_view rest = url.substr(5); // after "file:"
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !SameLetters(host, "localhost") && host != "127.0.0.1")
            return Refuse(WebError::BadAddress, "unreadable address (Bad file:// URL)");
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.empty() || rest[0] != '/')
        return Refuse(WebError::BadAddress, "file address without a usable path");
    path.clear();
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
            c = static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
            i += 2;
            if (static_cast<unsigned char>(c) < ' ')
                return Refuse(WebError::BadAddress, "file address without a usable path");
        }
        path += c;
    }
    return {};
}

AddressCheck CheckFileAddress(std::string_view url, const WebLimits& limits) {
    std::string path;
    if (AddressCheck bad = ParseFileAddress(url, path); bad.error != WebError::None) return bad;
    if (limits.fileRoot.empty())
        return Refuse(WebError::SchemeRefused, "file addresses are not allowed here");

    std::error_code ec;
    const auto root = std::filesystem::weakly_canonical(limits.fileRoot, ec);
    if (ec) return Refuse(WebError::SchemeRefused, "the shipped folder cannot be resolved");
    const auto resolved = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
    if (ec || !Inside(resolved, root))
        return Refuse(WebError::SchemeRefused, "file outside the shipped folder");

    CheckedAddress address;
    address.scheme = Scheme::File;
    address.filePath = resolved.string();
    // The client reads exactly the path that was checked.
    address.url = FileUrl(address.filePath);
    AddressCheck ok;
    ok.address = std::move(address);
    return ok;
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
    if (url.size() >= 5 && SameLetters(url.substr(0, 5), "file:")) return CheckFileAddress(url, limits);

    std::string why;
    const CurlLibrary* curl = Curl(&why);
    if (!curl) return Refuse(WebError::Failed, why);
    UrlHandle u(*curl);
    const std::string text(url);
    if (!u.h) return Refuse(WebError::Failed, "out of memory");
    if (const CURLUcode rc = curl->url_set(u.h, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
        rc != CURLUE_OK)
        return Refuse(WebError::BadAddress, fmt::format("unreadable address ({})", curl->url_strerror(rc)));
    const std::string scheme = u.Get(CURLUPART_SCHEME).value_or("");
    if (scheme != "http" && scheme != "https")
        return Refuse(WebError::SchemeRefused, fmt::format("scheme \"{}\" is not allowed", scheme));
    if (!u.Get(CURLUPART_HOST)) return Refuse(WebError::BadAddress, "address without a host");
    AddressCheck ok;
    ok.address = CheckedAddress{scheme == "http" ? Scheme::Http : Scheme::Https, text, {}};
    return ok;
}

} // namespace gt::net
