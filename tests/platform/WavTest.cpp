// The WAV layout reader on whole, padded, truncated and malformed files.
#include "platform/Wav.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void Put(Bytes& b, const char* tag, std::uint32_t size) {
    b.insert(b.end(), tag, tag + 4);
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(size >> (8 * i)));
}
void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, static_cast<std::uint16_t>(v));
    Put16(b, static_cast<std::uint16_t>(v >> 16));
}

// RIFF/WAVE with an optional odd-sized chunk before "fmt ", then `dataBytes` claimed and
// `present` bytes of samples actually there.
Bytes Wav(std::uint16_t channels, std::uint32_t rate, std::uint32_t dataBytes, std::uint32_t present,
          bool extraChunk) {
    Bytes b;
    Put(b, "RIFF", 0);
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    if (extraChunk) {
        Put(b, "LIST", 3);
        b.insert(b.end(), {1, 2, 3, 0}); // three bytes and the pad byte
    }
    Put(b, "fmt ", 16);
    Put16(b, 1);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * channels * 2);
    Put16(b, static_cast<std::uint16_t>(channels * 2));
    Put16(b, 16);
    Put(b, "data", dataBytes);
    b.resize(b.size() + present, 0);
    return b;
}

TEST(WavTest, ReadsTheLayoutAcrossPaddedChunksAndCutsTruncatedData) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::size_t dataBytes;
        double seconds;
    };
    const Case cases[] = {
        {"plain mono", Wav(1, 44100, 882, 882, false), 882, 441.0 / 44100},
        {"odd chunk first", Wav(2, 22050, 400, 400, true), 400, 100.0 / 22050},
        {"data cut short", Wav(1, 44100, 1000, 301, false), 300, 150.0 / 44100},
    };
    for (const Case& c : cases) {
        const auto w = gt::ParseWav(c.bytes.data(), c.bytes.size());
        ASSERT_TRUE(w) << c.what;
        EXPECT_EQ(w->dataBytes, c.dataBytes) << c.what;
        EXPECT_DOUBLE_EQ(w->Seconds(), c.seconds) << c.what;
        EXPECT_EQ(w->format, 1) << c.what;
        EXPECT_EQ(w->bitsPerSample, 16) << c.what;
        EXPECT_LE(w->dataOffset + w->dataBytes, c.bytes.size()) << c.what;
    }
}

TEST(WavTest, RejectsWhatIsNoWav) {
    Bytes noFormat;
    Put(noFormat, "RIFF", 0);
    noFormat.insert(noFormat.end(), {'W', 'A', 'V', 'E'});
    Put(noFormat, "data", 4);
    noFormat.resize(noFormat.size() + 4);
    Bytes zeroChannels = Wav(0, 44100, 8, 8, false);
    Bytes notRiff = Wav(1, 44100, 8, 8, false);
    std::memcpy(notRiff.data(), "RIFX", 4);
    Bytes chunkPastEnd = Wav(1, 44100, 8, 8, true);
    chunkPastEnd[16] = 0xff; // the LIST chunk claims far more than the file holds
    Bytes headerOnly = Wav(1, 44100, 8, 8, false);
    headerOnly.resize(11);
    // An odd chunk that ends the file without its pad byte: the walk must stop there, not
    // step one byte past the end and read a chunk header from beyond the file (found by fuzzing).
    Bytes oddLast;
    Put(oddLast, "RIFF", 0);
    oddLast.insert(oddLast.end(), {'W', 'A', 'V', 'E'});
    Put(oddLast, "LIST", 5);
    oddLast.insert(oddLast.end(), {'a', 'b', 'c', 'd', 'e'});
    for (Bytes* b : {&noFormat, &zeroChannels, &notRiff, &chunkPastEnd, &headerOnly, &oddLast}) {
        // An exact-size copy, so that a read past the end is caught by the sanitizer build.
        const std::unique_ptr<unsigned char[]> exact(new unsigned char[b->size()]);
        std::memcpy(exact.get(), b->data(), b->size());
        EXPECT_FALSE(gt::ParseWav(exact.get(), b->size()));
    }
    EXPECT_FALSE(gt::ParseWav(nullptr, 0));
}

} // namespace
