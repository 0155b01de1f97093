// Forwarding to the sound manager of the current world; none means silence.
#include "presentation/sound/SoundBridge.hpp"

#include "presentation/sound/SoundManager.hpp"

namespace bridge {
namespace {

// Play, stop and replay calls first report to the probe and then go to the current world's
// SoundManager, if there is one, so a probe hears requests that make no sound. The probe is a
// single static shared by all worlds.
std::function<void(const SoundCall&)>& Probe() {
    static std::function<void(const SoundCall&)> probe;
    return probe;
}

void Tell(SoundCall::Kind kind, Sound s = Sound::Game_map_music, bool fade = false) {
    // Calling an empty function would throw, hence the test.
    if (auto& p = Probe()) p(SoundCall{kind, s, fade});
}

// Looked up afresh on each call, so a manager created or destroyed in between is noticed.
SoundManager* Sm() {
    return SoundManager::Inst;
}

} // namespace

void SetSoundProbe(std::function<void(const SoundCall&)> probe) {
    Probe() = std::move(probe);
}

void PlayEffect(Sound s) {
    Tell(SoundCall::Kind::PlayEffect, s);
    if (auto* sm = Sm()) sm->PlaySound2D(s, false);
}

void PlayMusic(Sound s, bool fade) {
    Tell(SoundCall::Kind::PlayMusic, s, fade);
    if (auto* sm = Sm()) sm->PlaySoundBGM(s, fade);
}

void StopMusic(Sound s, bool fade) {
    Tell(SoundCall::Kind::StopMusic, s, fade);
    if (auto* sm = Sm()) sm->StopSoundBGM(s, fade);
}

void StopAllEffects() {
    Tell(SoundCall::Kind::StopAllEffects);
    if (auto* sm = Sm()) sm->StopFXSoundAll();
}

void StopAllMusic() {
    Tell(SoundCall::Kind::StopAllMusic);
    if (auto* sm = Sm()) sm->StopBGMSoundAll();
}

void ReplayMusic() {
    Tell(SoundCall::Kind::ReplayMusic);
    if (auto* sm = Sm()) sm->RePlaySoundBGM();
}

} // namespace bridge
