// The real audio backend: SDL_mixer, every clip a Mix_Chunk, every source a mixer channel
// (the source id is the channel number). The channel count grows with the sources. The mixer
// runs in the clips' own format (mono, 16 bits, 44.1 kHz; SDL spreads it over the device's
// speakers), so a clip in that format plays straight from its mapped file: loading one costs
// no decoding and no copy, and memory holds only the parts that have played. Clips in any
// other format are decoded and converted when loaded.
// If the audio device cannot be opened the backend logs one line and stays silent, with sources
// that behave as if nothing ever plays.
#pragma once

#include "platform/Audio.hpp"
#include "platform/MappedFile.hpp"

#include <string>
#include <vector>

struct Mix_Chunk;

namespace gt {

class SdlAudio final : public Audio {
public:
    struct Options {
        int frequency = 44100;
        int channels = 1;        // the synthesised clips are mono
        int bufferFrames = 1024; // about 23 ms of latency at 44.1 kHz
    };

    SdlAudio();
    explicit SdlAudio(Options options);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // False when the device could not be opened (everything then plays silence).
    bool Ok() const { return _open; }

    AudioClipId LoadClip(const std::string& path) override;
    double ClipLength(AudioClipId clip) const override;
    AudioSourceId CreateSource() override;
    void DestroySource(AudioSourceId source) override;
    void SetClip(AudioSourceId source, AudioClipId clip) override;
    AudioClipId Clip(AudioSourceId source) const override;
    void SetLoop(AudioSourceId source, bool loop) override;
    void SetVolume(AudioSourceId source, float volume) override;
    float Volume(AudioSourceId source) const override;
    void Play(AudioSourceId source) override;
    void Pause(AudioSourceId source) override;
    void Stop(AudioSourceId source) override;
    bool IsPlaying(AudioSourceId source) const override;

    // Whether a clip plays straight from its file (it was already in the mixer's format).
    bool PlaysFromFile(AudioClipId clip) const;

private:
    struct LoadedClip {
        Mix_Chunk* chunk = nullptr;
        double length = 0;
        bool owned = true;
        MappedFile file; // the samples of a chunk that plays from its file
    };
    // A chunk over the file's own samples, or null when they are not in the mixer's format.
    Mix_Chunk* ChunkFromFile(const MappedFile& file) const;
    struct Source {
        bool alive = false;
        AudioClipId clip = kNoClip;
        bool loop = false;
        float volume = 1;
    };
    Source* Find(AudioSourceId id);
    const Source* Find(AudioSourceId id) const;

    bool _open = false;
    int _frequency = 44100;
    int _channels = 1;
    unsigned short _format = 0;
    int _bytesPerFrame = 2;
    std::vector<LoadedClip> _clips;
    std::vector<Source> _sources;
    std::vector<unsigned char> _silence;
};

} // namespace gt
