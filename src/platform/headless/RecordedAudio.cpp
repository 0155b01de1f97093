// Headless audio: state of every source, clip lengths read from the WAV headers, and the
// event record tests look at.
#include "platform/headless/RecordedAudio.hpp"

#include "platform/Frame.hpp"
#include "platform/Log.hpp"
#include "platform/MappedFile.hpp"
#include "platform/Wav.hpp"

#include <filesystem>
#include <optional>

namespace gt {
namespace {

// Length of a PCM WAV file from its "fmt " and "data" chunks, or nothing if it is not one.
std::optional<double> WavLength(const std::string& path) {
    const MappedFile file(path);
    const std::optional<WavLayout> wav = ParseWav(file.Data(), file.Size());
    if (!wav) return std::nullopt;
    return wav->Seconds();
}

} // namespace

RecordedAudio::RecordedAudio(Clock clock) : _clock(std::move(clock)) {
    // Calling an empty std::function throws, so Now() relies on a clock being set here.
    if (!_clock) _clock = [] { return Frame::Time(); };
    // Clip ids are positions in _clips, so these two entries must come first and in this order.
    _clips.push_back({"", 0});        // kNoClip
    _clips.push_back({"silence", 0}); // kSilentClip
}

// Loading the same path twice gives two separate ids. A failed load still yields a usable id,
// whose zero length means a one-shot of it is recorded by Play but never counts as playing.
AudioClipId RecordedAudio::LoadClip(const std::string& path) {
    std::optional<double> length = WavLength(path);
    if (!length) {
        Log("Audio clip missing or not a WAV file: {}", path);
        return kSilentClip;
    }
    return AddClip(std::filesystem::path(path).stem().string(), *length);
}

AudioClipId RecordedAudio::AddClip(std::string name, double lengthSeconds) {
    _clips.push_back({std::move(name), lengthSeconds});
    return static_cast<AudioClipId>(_clips.size() - 1);
}

double RecordedAudio::ClipLength(AudioClipId clip) const {
    return clip >= 0 && static_cast<size_t>(clip) < _clips.size() ? _clips[static_cast<size_t>(clip)].length
                                                                  : 0.0;
}

std::string RecordedAudio::ClipName(AudioClipId clip) const {
    return clip >= 0 && static_cast<size_t>(clip) < _clips.size() ? _clips[static_cast<size_t>(clip)].name
                                                                  : std::string();
}

// The lowest free slot is reused before the list grows, so an id kept after DestroySource can
// later name a different source. Growth may move the sources, which ends the life of pointers from
// Find.
AudioSourceId RecordedAudio::CreateSource() {
    for (size_t i = 0; i < _sources.size(); ++i)
        if (!_sources[i].alive) {
            _sources[i] = Source{};
            _sources[i].alive = true;
            return static_cast<AudioSourceId>(i);
        }
    _sources.push_back(Source{});
    _sources.back().alive = true;
    return static_cast<AudioSourceId>(_sources.size() - 1);
}

// The default Source has `alive` false, which frees the slot. No Stop event is recorded, even if
// the source was playing.
void RecordedAudio::DestroySource(AudioSourceId source) {
    if (Source* s = Find(source)) *s = Source{};
}

RecordedAudio::Source* RecordedAudio::Find(AudioSourceId id) {
    if (id < 0 || static_cast<size_t>(id) >= _sources.size() || !_sources[static_cast<size_t>(id)].alive)
        return nullptr;
    return &_sources[static_cast<size_t>(id)];
}

const RecordedAudio::Source* RecordedAudio::Find(AudioSourceId id) const {
    // The cast only shares the lookup, which modifies nothing; the result goes back to const on
    // return.
    return const_cast<RecordedAudio*>(this)->Find(id);
}

void RecordedAudio::Record(EventKind kind, AudioSourceId id, const Source& s) {
    _events.push_back({Now(), kind, id, s.clip, s.volume});
}

void RecordedAudio::SetClip(AudioSourceId source, AudioClipId clip) {
    Source* s = Find(source);
    if (!s || s->clip == clip) return;
    // Stopping comes before the clip changes so that the Stop event names the old clip. Setting
    // the clip it already has leaves playback running.
    if (s->state != State::Stopped) Stop(source);
    s->clip = clip;
}

AudioClipId RecordedAudio::Clip(AudioSourceId source) const {
    const Source* s = Find(source);
    return s ? s->clip : kNoClip;
}

void RecordedAudio::SetLoop(AudioSourceId source, bool loop) {
    if (Source* s = Find(source)) s->loop = loop;
}

void RecordedAudio::SetVolume(AudioSourceId source, float volume) {
    Source* s = Find(source);
    if (!s) return;
    // Clamped before the comparison, so asking for 1.5 on a source at full volume changes nothing
    // and records nothing.
    volume = volume < 0 ? 0 : volume > 1 ? 1 : volume;
    if (s->volume == volume) return;
    s->volume = volume;
    Record(EventKind::Volume, source, *s);
}

float RecordedAudio::Volume(AudioSourceId source) const {
    const Source* s = Find(source);
    return s ? s->volume : 0.0f;
}

void RecordedAudio::Play(AudioSourceId source) {
    Source* s = Find(source);
    if (!s || s->clip == kNoClip) return;
    // Resuming moves the start back by the position reached: paused 3 s in and resumed at clock
    // 10, `started` becomes 7 and the clip goes on from 3 s. Play on a source already playing
    // starts it over.
    if (s->state == State::Paused)
        s->started = Now() - s->pausedAt;
    else
        s->started = Now();
    s->state = State::Playing;
    Record(EventKind::Play, source, *s);
}

void RecordedAudio::Pause(AudioSourceId source) {
    Source* s = Find(source);
    // IsPlaying is asked rather than `state`, because a one-shot that has run out still has
    // State::Playing and must not become paused.
    if (!s || !IsPlaying(source)) return;
    s->pausedAt = Now() - s->started;
    s->state = State::Paused;
    Record(EventKind::Pause, source, *s);
}

// Unlike Pause, this records an event even when the source is already stopped. A paused position
// is given up, as Play then starts from the current time.
void RecordedAudio::Stop(AudioSourceId source) {
    Source* s = Find(source);
    if (!s) return;
    s->state = State::Stopped;
    Record(EventKind::Stop, source, *s);
}

bool RecordedAudio::IsPlaying(AudioSourceId source) const {
    const Source* s = Find(source);
    if (!s || s->state != State::Playing) return false;
    // The end of a clip is worked out here and never stored. A 2 s one-shot started at clock 5 is
    // playing at 6.9 and no longer at 7, while a looping source plays until paused, stopped or
    // destroyed.
    return s->loop || Now() - s->started < ClipLength(s->clip);
}

int RecordedAudio::LiveSourceCount() const {
    int n = 0;
    for (const Source& s : _sources)
        n += s.alive ? 1 : 0;
    return n;
}

std::vector<std::string> RecordedAudio::PlayingClipNames() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < _sources.size(); ++i)
        if (IsPlaying(static_cast<AudioSourceId>(i))) names.push_back(ClipName(_sources[i].clip));
    return names;
}

} // namespace gt
