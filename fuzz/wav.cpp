// The WAV layout reader the audio backends trust with a clip file's bytes: on
// any file it ends without reading past the bytes, and the samples it points at
// lie within them, whole frames only.
#include "platform/Wav.hpp"
#include "FuzzCheck.hpp"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto wav = gt::ParseWav(data, size);
    if (!wav) return 0;
    FUZZ_CHECK(wav->channels > 0 && wav->rate > 0 && wav->blockAlign > 0);
    FUZZ_CHECK(wav->dataOffset <= size);
    FUZZ_CHECK(wav->dataBytes <= size - wav->dataOffset);
    FUZZ_CHECK(wav->dataBytes % wav->blockAlign == 0);
    FUZZ_CHECK(wav->Seconds() >= 0);
    return 0;
}
