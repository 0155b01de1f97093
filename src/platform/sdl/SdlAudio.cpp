// SDL_mixer backend of the audio device. Clips in the mixer's format play from their mapped
// files; others are decoded to it when loaded, so playing one only hands a buffer to a channel.
#include "platform/sdl/SdlAudio.hpp"

#include "platform/Log.hpp"
#include "platform/Wav.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace gt {

namespace {

#if defined(__linux__)
// The ALSA library prints every failed step of opening a device straight to
// stderr; the one line that matters is ours. Its printer is swapped for a silent
// one in the library SDL itself loads (the same shared object).
extern "C" void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaLibrary() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!alsa) alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (!alsa) return;
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&SilentAlsaError);
    // Kept loaded: the handler must stay in place for as long as SDL may use the library.
}
#else
void SilenceAlsaLibrary() {}
#endif

void LogNoSound(const char* reason) {
    Log("No sound device ({}): the game runs without sound", reason && *reason ? reason : "none found");
}

} // namespace

SdlAudio::SdlAudio() : SdlAudio(Options{}) {}

SdlAudio::SdlAudio(Options options) {
    _clips.reserve(64);
    _clips.emplace_back();               // kNoClip
    _clips.emplace_back().owned = false; // kSilentClip, given a chunk below
    SilenceAlsaLibrary();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogNoSound(SDL_GetError());
        return;
    }
    // No format change allowed: SDL converts the mixer's output for the device, so the mixer's
    // format stays the clips' own.
    if (Mix_OpenAudioDevice(options.frequency, AUDIO_S16SYS, options.channels, options.bufferFrames, nullptr,
                            0) != 0) {
        LogNoSound(Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    _open = true;
    int channels = options.channels;
    Uint16 format = AUDIO_S16SYS;
    Mix_QuerySpec(&_frequency, &format, &channels);
    _channels = channels;
    _format = format;
    _bytesPerFrame = SDL_AUDIO_BITSIZE(format) / 8 * channels;
    Mix_AllocateChannels(0);
    // Silence is a real chunk, so a missing clip still runs through a channel like any other.
    _silence.assign(static_cast<size_t>(_bytesPerFrame) * 256, 0);
    _clips[kSilentClip].chunk = Mix_QuickLoad_RAW(_silence.data(), static_cast<Uint32>(_silence.size()));
    _clips[kSilentClip].owned = true;
}

SdlAudio::~SdlAudio() {
    if (!_open) return;
    Mix_HaltChannel(-1);
    for (LoadedClip& c : _clips)
        if (c.chunk && c.owned) Mix_FreeChunk(c.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudio::ChunkFromFile(const MappedFile& file) const {
    const std::optional<WavLayout> wav = ParseWav(file.Data(), file.Size());
    if (!wav || wav->format != 1 || wav->bitsPerSample != 16 || _format != AUDIO_S16SYS ||
        SDL_BYTEORDER != SDL_LIL_ENDIAN || wav->channels != _channels ||
        static_cast<int>(wav->rate) != _frequency || wav->dataBytes == 0)
        return nullptr;
    // The mixer only reads the samples of a chunk it did not allocate.
    auto* samples = const_cast<Uint8*>(file.Data() + wav->dataOffset);
    return Mix_QuickLoad_RAW(samples, static_cast<Uint32>(wav->dataBytes));
}

AudioClipId SdlAudio::LoadClip(const std::string& path) {
    if (!_open) return kSilentClip;
    LoadedClip clip;
    clip.file = MappedFile(path);
    if (!clip.file.Ok()) {
        // Missing, empty, or a folder or FIFO in a clip's place: never opened a second time.
        Log("Audio clip missing or unreadable: {} (no such file, empty, or not a file)", path);
        return kSilentClip;
    }
    clip.chunk = ChunkFromFile(clip.file);
    if (!clip.chunk) {
        // Not in the mixer's own format: the mixer converts a copy of the bytes already read.
        SDL_RWops* rw = SDL_RWFromConstMem(clip.file.Data(), static_cast<int>(clip.file.Size()));
        clip.chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        clip.file = MappedFile();
    }
    if (!clip.chunk) {
        Log("Audio clip missing or unreadable: {} ({})", path, Mix_GetError());
        return kSilentClip;
    }
    clip.length = static_cast<double>(clip.chunk->alen) / _bytesPerFrame / _frequency;
    _clips.push_back(std::move(clip));
    return static_cast<AudioClipId>(_clips.size() - 1);
}

double SdlAudio::ClipLength(AudioClipId clip) const {
    if (clip == kSilentClip) return 0.0;
    return clip >= 0 && static_cast<size_t>(clip) < _clips.size() ? _clips[static_cast<size_t>(clip)].length
                                                                  : 0.0;
}

bool SdlAudio::PlaysFromFile(AudioClipId clip) const {
    return clip > kSilentClip && static_cast<size_t>(clip) < _clips.size() &&
           _clips[static_cast<size_t>(clip)].file.Ok();
}

AudioSourceId SdlAudio::CreateSource() {
    for (size_t i = 0; i < _sources.size(); ++i)
        if (!_sources[i].alive) {
            _sources[i] = Source{};
            _sources[i].alive = true;
            if (_open) Mix_Volume(static_cast<int>(i), MIX_MAX_VOLUME);
            return static_cast<AudioSourceId>(i);
        }
    _sources.push_back(Source{});
    _sources.back().alive = true;
    const int id = static_cast<int>(_sources.size()) - 1;
    if (_open) {
        Mix_AllocateChannels(static_cast<int>(_sources.size()));
        Mix_Volume(id, MIX_MAX_VOLUME);
    }
    return id;
}

void SdlAudio::DestroySource(AudioSourceId source) {
    Source* s = Find(source);
    if (!s) return;
    if (_open) Mix_HaltChannel(source);
    *s = Source{};
}

SdlAudio::Source* SdlAudio::Find(AudioSourceId id) {
    if (id < 0 || static_cast<size_t>(id) >= _sources.size() || !_sources[static_cast<size_t>(id)].alive)
        return nullptr;
    return &_sources[static_cast<size_t>(id)];
}

const SdlAudio::Source* SdlAudio::Find(AudioSourceId id) const {
    return const_cast<SdlAudio*>(this)->Find(id);
}

void SdlAudio::SetClip(AudioSourceId source, AudioClipId clip) {
    Source* s = Find(source);
    if (!s || s->clip == clip) return;
    if (_open) Mix_HaltChannel(source);
    s->clip = clip;
}

AudioClipId SdlAudio::Clip(AudioSourceId source) const {
    const Source* s = Find(source);
    return s ? s->clip : kNoClip;
}

void SdlAudio::SetLoop(AudioSourceId source, bool loop) {
    if (Source* s = Find(source)) s->loop = loop;
}

void SdlAudio::SetVolume(AudioSourceId source, float volume) {
    Source* s = Find(source);
    if (!s) return;
    s->volume = std::clamp(volume, 0.0f, 1.0f);
    if (_open) Mix_Volume(source, static_cast<int>(std::lround(s->volume * MIX_MAX_VOLUME)));
}

float SdlAudio::Volume(AudioSourceId source) const {
    const Source* s = Find(source);
    return s ? s->volume : 0.0f;
}

void SdlAudio::Play(AudioSourceId source) {
    Source* s = Find(source);
    if (!s || !_open || s->clip == kNoClip) return;
    if (Mix_Paused(source) && Mix_Playing(source)) {
        Mix_Resume(source);
        return;
    }
    Mix_Chunk* chunk = _clips[static_cast<size_t>(s->clip)].chunk;
    if (Mix_PlayChannel(source, chunk, s->loop ? -1 : 0) < 0) Log("Audio play failed: {}", Mix_GetError());
}

void SdlAudio::Pause(AudioSourceId source) {
    if (_open && Find(source)) Mix_Pause(source);
}

void SdlAudio::Stop(AudioSourceId source) {
    if (_open && Find(source)) Mix_HaltChannel(source);
}

bool SdlAudio::IsPlaying(AudioSourceId source) const {
    if (!_open || !Find(source)) return false;
    return Mix_Playing(source) != 0 && Mix_Paused(source) == 0;
}

} // namespace gt
