// Name cleaning: a strict UTF-8 decoder (bad bytes are dropped, never guessed at),
// a list of the characters a name may not hold, and the length cut.
#include "online/PlayerName.hpp"

#include <cstdint>
#include <optional>

namespace gt::online {
namespace {

// Decodes one code point at `s[i]`, advancing `i`; nullopt (and one byte
// skipped) for a malformed, overlong or surrogate sequence.
std::optional<char32_t> DecodeOne(std::string_view s, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        ++i;
        return std::nullopt;
    }
    if (i + extra >= s.size()) { // truncated at the end of the text
        ++i;
        return std::nullopt;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return std::nullopt;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return std::nullopt;
    }
    i += extra + 1;
    return cp;
}

bool IsForbidden(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) // C0, DEL, C1 controls
           || c == 0x061C || c == 0x180E        // letter marks that steer direction
           || (c >= 0x200B && c <= 0x200F)      // zero-width characters, direction marks
           || (c >= 0x2028 && c <= 0x202E)      // line/paragraph separators, direction embeddings
           || (c >= 0x2060 && c <= 0x206F)      // word joiner, invisible operators, isolates
           || c == 0xFEFF                       // byte-order mark
           || (c >= 0xFFF9 && c <= 0xFFFB)      // interlinear annotation
           || (c >= 0xE0000 && c <= 0xE007F);   // tag characters
}

bool IsSpace(char32_t c) {
    return c == ' ' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

std::string CleanPlayerName(std::string_view raw) {
    std::string out;
    std::size_t length = 0;
    bool pendingSpace = false;
    for (std::size_t i = 0; i < raw.size() && length < kMaxNameLength;) {
        const auto cp = DecodeOne(raw, i);
        if (!cp || IsForbidden(*cp)) continue;
        if (IsSpace(*cp)) {
            pendingSpace = length > 0; // no leading space; runs become one
            continue;
        }
        if (pendingSpace) {
            if (length + 1 >= kMaxNameLength) break; // a trailing space would be cut anyway
            out.push_back(' ');
            ++length;
            pendingSpace = false;
        }
        AppendUtf8(out, *cp);
        ++length;
    }
    return out;
}

} // namespace gt::online
