// RIFF chunk walk of a WAV file.
#include "platform/Wav.hpp"

#include <cstring>

namespace gt {
namespace {

// Walks the chunks that follow the 12-byte RIFF header, reading little-endian fields with Le,
// fills the layout from the format chunk and returns at the first data chunk. The format chunk
// must come before the data, because cutting the data to whole frames divides by its blockAlign.
std::uint32_t Le(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

std::optional<WavLayout> ParseWav(const unsigned char* bytes, std::size_t size) {
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return std::nullopt;
    WavLayout w;
    bool haveFormat = false;
    std::size_t at = 12;
    // The offset starts at 12 in a file of at least 12 bytes and moves on only after the bounds
    // check below, so this unsigned subtraction cannot wrap.
    while (size - at >= 8) {
        const unsigned char* h = bytes + at;
        const std::size_t chunk = Le(h + 4, 4);
        const std::size_t body = at + 8;
        const std::size_t avail = size - body;
        if (std::memcmp(h, "fmt ", 4) == 0) {
            if (chunk < 16 || avail < 16) return std::nullopt;
            w.format = static_cast<std::uint16_t>(Le(bytes + body, 2));
            w.channels = static_cast<std::uint16_t>(Le(bytes + body + 2, 2));
            w.rate = Le(bytes + body + 4, 4);
            w.blockAlign = static_cast<std::uint16_t>(Le(bytes + body + 12, 2));
            w.bitsPerSample = static_cast<std::uint16_t>(Le(bytes + body + 14, 2));
            haveFormat = w.channels > 0 && w.rate > 0 && w.blockAlign > 0;
            if (!haveFormat) return std::nullopt;
        } else if (std::memcmp(h, "data", 4) == 0) {
            if (!haveFormat) return std::nullopt;
            const std::size_t n = chunk < avail ? chunk : avail;
            w.dataOffset = body;
            // With blockAlign 4, a claimed 1000 bytes and 502 available, n is 502 and dataBytes
            // 500.
            w.dataBytes = n - n % w.blockAlign;
            return w;
        }
        // An odd chunk is followed by a pad byte; a last chunk without it ends the file.
        if (chunk > avail || (chunk & 1) > avail - chunk) return std::nullopt;
        at = body + chunk + (chunk & 1);
    }
    return std::nullopt;
}

} // namespace gt
