// The layout of a RIFF WAV file held in memory: its format and where its samples are. Shared by
// the audio backends (the window's plays PCM clips straight from their files, the headless one
// reads their lengths).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace gt {

struct WavLayout {
    std::uint16_t format = 0; // 1: integer PCM
    std::uint16_t channels = 0;
    std::uint32_t rate = 0; // frames a second
    std::uint16_t bitsPerSample = 0;
    std::uint16_t blockAlign = 0; // bytes of one frame
    std::size_t dataOffset = 0;   // first sample byte
    std::size_t dataBytes = 0;    // whole frames only, within the file
    double Seconds() const {
        return rate && blockAlign ? static_cast<double>(dataBytes / blockAlign) / rate : 0;
    }
};

// Nothing when the bytes are no WAV file with a format and a data chunk; a data chunk that
// claims more than the file holds is cut to what is there.
std::optional<WavLayout> ParseWav(const unsigned char* bytes, std::size_t size);

} // namespace gt
