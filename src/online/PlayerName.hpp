// Display names as the leaderboards show them: valid UTF-8, no control or
// invisible formatting characters (which could break a line or reverse the text
// around a name), single spaces, trimmed and at most kMaxNameLength characters.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace gt::online {

inline constexpr std::size_t kMaxNameLength = 20; // characters (code points), not bytes

// The cleaned form of `raw`; empty when nothing printable is left.
std::string CleanPlayerName(std::string_view raw);

} // namespace gt::online
