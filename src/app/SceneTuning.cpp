// The scene's timing values, each matched to what the player sees.
#include "app/SceneTuning.hpp"

#include "board/BlockMotionController.hpp"

namespace scene {

void ApplyTuning(BlockMotionController& m) {
    // A swap slides in about 0.13 s; falls take 0.05 s a cell, at most 0.3 s.
    m.dragSpeed = 7.5f;
    m.timerMin = 0.05f;
    m.timerMax = 0.3f;
    // The gems of a column start one after the other, bottom first, and the fresh
    // ones drop in every 0.07 s: a cascade, not a queue.
    m.upperDropDelayTime = 0.02f;
    m.spawnDelayTime = 0.07f;
    m.falledAllInspDelayTime = 0.1f;
    // A liner's beam reaches both ends of the board in about 0.3 s and a
    // package's flash lasts 0.3 s: the cleared gems burst as the effect passes them.
    m.LinerWaitTime = 0.3f;
    m.PackageWaitTime = 0.3f;
    // A colour remover's bolts follow each other quickly, and so do the bursts.
    m.MultiColorWaitTime = 0.06f;
    m.MultiColorItemRemoveWaitTime = 0.03f;
}

} // namespace scene
