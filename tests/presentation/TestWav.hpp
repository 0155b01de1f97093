// Writes small 16-bit mono PCM WAV files for the audio tests.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>

// `sample(i)` gives sample i of `samples` at `rate` samples a second.
template <typename F>
void WriteMonoWav(const std::filesystem::path& path, std::uint32_t rate, std::uint32_t samples, F sample) {
    const std::uint32_t bytes = samples * 2;
    std::ofstream o(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    o.write("RIFF", 4);
    u32(36 + bytes);
    o.write("WAVEfmt ", 8);
    u32(16);       // format chunk size
    u16(1);        // PCM
    u16(1);        // mono
    u32(rate);     // sample rate
    u32(rate * 2); // byte rate
    u16(2);        // block align
    u16(16);       // bits per sample
    o.write("data", 4);
    u32(bytes);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const std::int16_t v = sample(i);
        o.write(reinterpret_cast<const char*>(&v), 2);
    }
}
