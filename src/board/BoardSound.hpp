// The board's way to the speakers: a handful of calls over SoundManager that stay
// silent when there is no sound manager (tests, benchmarks, start-up order), and
// a probe so board tests can hear which sounds a turn asked for.
#pragma once
#include "presentation/sound/eSoundName.hpp"

#include <functional>

void PlaySfx(eSoundName name);            // one shot, no fade
void PlayBgm(eSoundName name, bool fade); // adds a music track
void StopBgm(eSoundName name, bool fade); // every track of that name
void StopAllBgm();

// Every PlaySfx call, as it is made (tests). Empty by default; pass {} to remove.
void SetSfxProbe(std::function<void(eSoundName)> probe);
