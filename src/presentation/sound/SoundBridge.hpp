// The one way the game reaches the speakers: a handful of calls over the sound
// manager, silent when there is none (tests, servers, start-up order), and a
// probe so tests can hear what was asked for without building a sound manager.
#pragma once
#include "presentation/sound/eSoundName.hpp"

#include <functional>
#include <string_view>

namespace bridge {

// The sounds the game plays are its sound names.
using Sound = eSoundName;
inline std::string_view Name(Sound s) {
    return SoundNameText(s);
}

void PlayEffect(Sound s);           // one shot, no fade
void PlayMusic(Sound s, bool fade); // adds a music track; does not stop others
void StopMusic(Sound s, bool fade); // every track of that name
void StopAllEffects();
void StopAllMusic();
void ReplayMusic(); // the music that fits the current screen

// Every call above, as it is made. Empty by default; pass nullptr to remove.
struct SoundCall {
    enum class Kind { PlayEffect, PlayMusic, StopMusic, StopAllEffects, StopAllMusic, ReplayMusic } kind;
    Sound sound = Sound::Game_map_music; // meaningful for the first three kinds
    bool fade = false;
};
void SetSoundProbe(std::function<void(const SoundCall&)> probe);

} // namespace bridge
