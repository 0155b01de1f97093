// Package identifiers and store page addresses, checked before anything is opened.
#include "services/StorePage.hpp"

#include "platform/Log.hpp"

namespace StorePage {
namespace {
bool Letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool Digit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

bool IsPackageName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    int parts = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = name.find('.', start);
        // Without a further dot the count is npos, which takes the rest of the name. For "a." the
        // second round starts at index 2, the end of the name, where substr still yields an empty
        // part, so a trailing dot is refused like a double one.
        const std::string_view part = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (part.empty() || !Letter(part.front())) return false;
        for (const char c : part)
            if (!Letter(c) && !Digit(c) && c != '_') return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts >= 2;
}

bool IsStorePageUrl(std::string_view url, std::string_view storePrefix) {
    if (!storePrefix.starts_with("https://") || !url.starts_with(storePrefix)) return false;
    // The whole remainder must be a package identifier, so a further parameter, path or fragment
    // ("&", "/", "#") after it makes the address fail.
    return IsPackageName(url.substr(storePrefix.size()));
}

std::string PageOf(std::string_view storePrefix, std::string_view packageName) {
    if (!IsPackageName(packageName)) return {};
    return std::string(storePrefix) + std::string(packageName);
}

// False means either a refused address or whatever failure the opener itself reports; only the
// refusal is logged here, cut to 120 characters.
bool Open(gt::IUrlOpener& opener, std::string_view storePrefix, const std::string& url) {
    if (!IsStorePageUrl(url, storePrefix)) {
        gt::Log("Not a store page, not opened: {:?}", url.substr(0, 120));
        return false;
    }
    return opener.Open(url);
}

} // namespace StorePage
