// The board's sound calls, forwarded to the sound manager when one exists.
#include "board/BoardSound.hpp"

#include "presentation/sound/SoundManager.hpp"

namespace {
// Holds the probe in a function static, created on first use and shared by SetSfxProbe and
// PlaySfx. PlaySfx calls it before looking for a sound manager, so requests are heard even without
// one; the music calls bypass it.
std::function<void(eSoundName)>& Probe() {
    static std::function<void(eSoundName)> probe;
    return probe;
}
} // namespace

void PlaySfx(eSoundName name) {
    if (Probe()) Probe()(name);
    if (SoundManager::Inst) SoundManager::Inst->PlaySound2D(name, false);
}

void PlayBgm(eSoundName name, bool fade) {
    if (SoundManager::Inst) SoundManager::Inst->PlaySoundBGM(name, fade);
}

void StopBgm(eSoundName name, bool fade) {
    if (SoundManager::Inst) SoundManager::Inst->StopSoundBGM(name, fade);
}

void StopAllBgm() {
    if (SoundManager::Inst) SoundManager::Inst->StopBGMSoundAll();
}

void SetSfxProbe(std::function<void(eSoundName)> probe) {
    Probe() = std::move(probe);
}
