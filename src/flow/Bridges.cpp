// Forwarding to the sound manager and the atlases. The two managers are written
// alongside this code; until their headers are in the tree the calls reach no
// one (silence, no sprite) and say so once in the log.
#include "flow/Bridges.hpp"

#include "platform/Log.hpp"

#if __has_include("presentation/sound/SoundManager.hpp")
#include "presentation/sound/SoundManager.hpp"
// Chosen at compile time by whether the header can be found. It decides which body each sound
// function below gets, while the probe is told in both cases.
#define GEMTIDE_BRIDGE_SOUND 1
#else
#define GEMTIDE_BRIDGE_SOUND 0
#endif

#if __has_include("presentation/atlas/AtlasManager.hpp")
#include "presentation/atlas/AtlasManager.hpp"
// Independent of the sound switch, so a build can have either manager without the other.
#define GEMTIDE_BRIDGE_ATLAS 1
#else
#define GEMTIDE_BRIDGE_ATLAS 0
#endif

namespace bridge {
namespace {

// A function-local static is built on first use, so the probe is ready even for a call made during
// static initialisation. It is returned by reference so that SetSoundProbe can replace it.
std::function<void(const SoundCall&)>& Probe() {
    static std::function<void(const SoundCall&)> probe;
    return probe;
}

// An empty probe is skipped. Kinds that concern no single sound leave s and fade at their
// defaults, which then carry no meaning.
void Tell(SoundCall::Kind kind, Sound s = Sound::Game_map_music, bool fade = false) {
    if (auto& p = Probe()) p(SoundCall{kind, s, fade});
}

#if GEMTIDE_BRIDGE_SOUND
// A value that matches no case comes out as Game_map_music, so a further sound needs its own case
// here.
eSoundName ToName(Sound s) {
    switch (s) {
    case Sound::Game_map_music:
        return eSoundName::Game_map_music;
    case Sound::Game_music:
        return eSoundName::Game_music;
    case Sound::Game_music_2:
        return eSoundName::Game_music_2;
    case Sound::Game_music_2_blitz:
        return eSoundName::Game_music_2_blitz;
    case Sound::ComboGoodNice:
        return eSoundName::ComboGoodNice;
    case Sound::ComboExcellent:
        return eSoundName::ComboExcellent;
    }
    return eSoundName::Game_map_music;
}
// Looked up again on every call instead of being kept, so a manager created or removed later is
// noticed. Callers must test the result for null.
SoundManager* Sm() {
    return SoundManager::Inst;
}
#else
// The static flag limits this to one log line per run, however many sounds are asked for.
void NoSoundYet() {
    static bool said = false;
    if (!said) gt::Log("Sound: no sound manager in this build; playing silence");
    said = true;
}
#endif

} // namespace

std::string_view Name(Sound s) {
    switch (s) {
    case Sound::Game_map_music:
        return "Game_map_music";
    case Sound::Game_music:
        return "Game_music";
    case Sound::Game_music_2:
        return "Game_music_2";
    case Sound::Game_music_2_blitz:
        return "Game_music_2_blitz";
    case Sound::ComboGoodNice:
        return "ComboGoodNice";
    case Sound::ComboExcellent:
        return "ComboExcellent";
    }
    return "?";
}

// Replaces the previous probe; passing an empty function turns probing off.
void SetSoundProbe(std::function<void(const SoundCall&)> probe) {
    Probe() = std::move(probe);
}

// The probe is told before the manager is looked up, here and in the functions below, so a test
// sees the request even when nothing can play it.
void PlayEffect(Sound s) {
    Tell(SoundCall::Kind::PlayEffect, s);
#if GEMTIDE_BRIDGE_SOUND
    if (auto* sm = Sm()) sm->PlaySound2D(ToName(s), false);
#else
    NoSoundYet();
#endif
}

void PlayMusic(Sound s, bool fade) {
    Tell(SoundCall::Kind::PlayMusic, s, fade);
#if GEMTIDE_BRIDGE_SOUND
    if (auto* sm = Sm()) sm->PlaySoundBGM(ToName(s), fade);
#else
    NoSoundYet();
#endif
}

// Without a sound manager there is nothing to stop, so the stop and replay calls stay quiet in the
// log; only the two play calls report the silence.
void StopMusic(Sound s, bool fade) {
    Tell(SoundCall::Kind::StopMusic, s, fade);
#if GEMTIDE_BRIDGE_SOUND
    if (auto* sm = Sm()) sm->StopSoundBGM(ToName(s), fade);
#endif
}

void StopAllEffects() {
    Tell(SoundCall::Kind::StopAllEffects);
#if GEMTIDE_BRIDGE_SOUND
    if (auto* sm = Sm()) sm->StopFXSoundAll();
#endif
}

void StopAllMusic() {
    Tell(SoundCall::Kind::StopAllMusic);
#if GEMTIDE_BRIDGE_SOUND
    if (auto* sm = Sm()) sm->StopBGMSoundAll();
#endif
}

void ReplayMusic() {
    Tell(SoundCall::Kind::ReplayMusic);
#if GEMTIDE_BRIDGE_SOUND
    if (auto* sm = Sm()) sm->RePlaySoundBGM();
#endif
}

#if GEMTIDE_BRIDGE_ATLAS
// Gives null while the atlas manager does not exist yet. A caller that keeps this null will not
// see the sprite appear later; it has to ask again.
const gt::Sprite* ItemSprite(std::string_view name) {
    return AtlasManager::Inst ? AtlasManager::Inst->GetSprite(eAtlasType::Item, name) : nullptr;
}
const gt::Sprite* UiSprite(std::string_view name) {
    return AtlasManager::Inst ? AtlasManager::Inst->GetSprite(eAtlasType::UI, name) : nullptr;
}
#else
namespace {
// Has its own flag, apart from the sound one, so each missing manager is reported once.
void NoAtlasYet() {
    static bool said = false;
    if (!said) gt::Log("Sprites: no sprite atlas in this build; effects and HUD art draw nothing");
    said = true;
}
} // namespace
const gt::Sprite* ItemSprite(std::string_view) {
    NoAtlasYet();
    return nullptr;
}
const gt::Sprite* UiSprite(std::string_view) {
    NoAtlasYet();
    return nullptr;
}
#endif

} // namespace bridge
