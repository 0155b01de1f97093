// The number formats the popups show, written into a text's own storage so a
// popup opened again allocates nothing: "1,234,567" for scores and prices, "12."
// for a rank, and a plain count.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace popup {

// "1,234,567" (digits grouped by thousands, a minus sign in front when negative).
inline std::string_view FormatThousands(char (&buf)[32], std::int64_t n) {
    char digits[24];
    const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const auto end = fmt::format_to_n(digits, sizeof digits, "{}", magnitude);
    const int len = static_cast<int>(end.size);
    int out = 0;
    if (n < 0) buf[out++] = '-';
    for (int i = 0; i < len; ++i) {
        if (i > 0 && (len - i) % 3 == 0) buf[out++] = ',';
        buf[out++] = digits[i];
    }
    return {buf, static_cast<std::size_t>(out)};
}

template <typename T> void SetThousands(T& text, std::int64_t n) {
    char buf[32];
    text.SetText(FormatThousands(buf, n));
}

template <typename T, typename... Args>
void SetFormatted(T& text, fmt::format_string<Args...> f, Args&&... args) {
    char buf[64];
    const auto end = fmt::format_to_n(buf, sizeof buf, f, std::forward<Args>(args)...);
    text.SetText(std::string_view(buf, std::min(end.size, sizeof buf)));
}

template <typename T> void SetCount(T& text, std::int64_t n) {
    SetFormatted(text, "{}", n);
}

} // namespace popup
