// The few calls the player record, the flow and the effects make into the sound
// manager and the sprite atlas, gathered in one place. Each call tolerates a
// missing manager (tests, headless runs, start-up order): sound is then silence
// and a sprite is null, which draws nothing.
#pragma once
#include "platform/Scene.hpp"
#include "presentation/sound/eSoundName.hpp"

#include <functional>
#include <string_view>

namespace bridge {

// The sounds these callers play are the game's sound names.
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

// Every call above, as it is made, for tests that check what was asked of the
// sound manager without building one. Empty by default.
struct SoundCall {
    enum class Kind { PlayEffect, PlayMusic, StopMusic, StopAllEffects, StopAllMusic, ReplayMusic } kind;
    Sound sound = Sound::Game_map_music; // meaningful for the first three kinds
    bool fade = false;
};
void SetSoundProbe(std::function<void(const SoundCall&)> probe);

// Sprites by name from the item atlas (blocks and effects) and the UI atlas.
const gt::Sprite* ItemSprite(std::string_view name);
const gt::Sprite* UiSprite(std::string_view name);

} // namespace bridge
