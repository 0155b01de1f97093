// Store pages: the store's app-details page of a package, and the only form of
// address the game ever hands to the system's opener (the outdated game's own
// page, a catalogue app's page). Anything else is refused with a log line.
#pragma once
#include "platform/UrlOpener.hpp"

#include <string>
#include <string_view>

namespace StorePage {

// The Android store's app-details page; a package identifier follows the "=".
inline constexpr std::string_view GoogleStoreURL = "https://play.google.com/store/apps/details?id=";

// A reverse-domain package identifier: two or more dot-separated parts, each a
// letter followed by letters, digits or underscores; at most 255 characters.
bool IsPackageName(std::string_view name);

// `storePrefix` (an https address) followed by a package identifier, and nothing else.
bool IsStorePageUrl(std::string_view url, std::string_view storePrefix);

// The page of `packageName`, or empty when it is not a package identifier.
std::string PageOf(std::string_view storePrefix, std::string_view packageName);

// Opens `url` through `opener` when it is a store page of that form.
bool Open(gt::IUrlOpener& opener, std::string_view storePrefix, const std::string& url);

} // namespace StorePage
