// The audio device the game plays through: clips loaded from WAV files, and sources (one mixer
// channel each) that play one clip at a time. The SDL mixer and the recording headless backend
// implement it; the sound manager is the only game code that talks to it.
//
// Lifetime: the backend outlives every user of its ids. Clip ids stay valid for the backend's
// life; source ids until DestroySource. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace gt {

using AudioClipId = std::int32_t;
using AudioSourceId = std::int32_t;

class Audio {
public:
    // A source without a clip plays nothing.
    static constexpr AudioClipId kNoClip = 0;
    // What a clip that could not be loaded plays: silence (of no length for a one-shot).
    static constexpr AudioClipId kSilentClip = 1;

    virtual ~Audio() = default;

    // Loads a WAV file. A missing or unreadable file logs one line and gives kSilentClip, so
    // callers never check.
    virtual AudioClipId LoadClip(const std::string& path) = 0;
    // Length of one pass through the clip, in seconds.
    virtual double ClipLength(AudioClipId clip) const = 0;

    virtual AudioSourceId CreateSource() = 0;
    virtual void DestroySource(AudioSourceId source) = 0;

    // Changing the clip stops the source.
    virtual void SetClip(AudioSourceId source, AudioClipId clip) = 0;
    virtual AudioClipId Clip(AudioSourceId source) const = 0;
    virtual void SetLoop(AudioSourceId source, bool loop) = 0;
    // 0 (silent) to 1 (the clip as recorded); takes effect at once, also while playing.
    virtual void SetVolume(AudioSourceId source, float volume) = 0;
    virtual float Volume(AudioSourceId source) const = 0;

    // Starts the clip from its beginning; a paused source continues where it was.
    virtual void Play(AudioSourceId source) = 0;
    virtual void Pause(AudioSourceId source) = 0;
    virtual void Stop(AudioSourceId source) = 0;
    // False while stopped or paused, and once a one-shot has played to its end.
    virtual bool IsPlaying(AudioSourceId source) const = 0;
};

} // namespace gt
