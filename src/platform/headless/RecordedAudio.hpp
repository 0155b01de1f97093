// The headless audio backend: plays nothing, but keeps the state a real mixer would have and
// records every play, pause, stop and volume change with the game-clock time, so tests can
// assert what was heard. A one-shot stops playing once its clip's length has passed on the clock.
#pragma once

#include "platform/Audio.hpp"

#include <functional>
#include <string>
#include <vector>

namespace gt {

class RecordedAudio final : public Audio {
public:
    enum class EventKind { Play, Pause, Stop, Volume };
    struct Event {
        double time = 0;
        EventKind kind = EventKind::Play;
        AudioSourceId source = 0;
        AudioClipId clip = kNoClip; // the source's clip at that moment
        float volume = 0;           // the source's volume after the event
    };
    using Clock = std::function<double()>;

    // `clock` gives the current time in seconds; by default the frame clock.
    explicit RecordedAudio(Clock clock = {});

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

    // A clip without a file, for tests that want a given length.
    AudioClipId AddClip(std::string name, double lengthSeconds);

    const std::vector<Event>& Events() const { return _events; }
    void ClearEvents() { _events.clear(); }
    // The clip's file name without folder and extension ("Button"), "silence" for kSilentClip.
    std::string ClipName(AudioClipId clip) const;
    int LiveSourceCount() const;
    // Names of the clips playing right now, in source order.
    std::vector<std::string> PlayingClipNames() const;

private:
    enum class State { Stopped, Playing, Paused };
    struct ClipInfo {
        std::string name;
        double length = 0;
    };
    struct Source {
        bool alive = false;
        AudioClipId clip = kNoClip;
        bool loop = false;
        float volume = 1;
        State state = State::Stopped;
        double started = 0;  // clock time the current pass began (shifted by pauses)
        double pausedAt = 0; // position within the clip when paused
    };
    double Now() const { return _clock(); }
    Source* Find(AudioSourceId id);
    const Source* Find(AudioSourceId id) const;
    void Record(EventKind kind, AudioSourceId id, const Source& s);

    Clock _clock;
    std::vector<ClipInfo> _clips;
    std::vector<Source> _sources;
    std::vector<Event> _events;
};

} // namespace gt
