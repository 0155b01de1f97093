// The real audio backend: SDL_mixer, every clip a Mix_Chunk, every source a mixer channel
// (the source id is the channel number). The channel count grows with the sources.
// If the audio device cannot be opened the backend logs one line and stays silent, with sources
// that behave as if nothing ever plays.
#pragma once

#include "platform/Audio.hpp"

#include <string>
#include <vector>

struct Mix_Chunk;

namespace gt {

class SdlAudio final : public Audio {
public:
    struct Options {
        int frequency = 44100;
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

private:
    struct LoadedClip {
        Mix_Chunk* chunk = nullptr;
        double length = 0;
        bool owned = true;
    };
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
    int _bytesPerFrame = 4;
    std::vector<LoadedClip> _clips;
    std::vector<Source> _sources;
    std::vector<unsigned char> _silence;
};

} // namespace gt
