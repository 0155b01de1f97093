// The main scene's values for the board's motion and item timings. The tuning's
// constructor defaults are the board rules' own; the scene sets these so that a
// turn lasts about as long as what it shows (an item's wait ends when its beam
// or blast has swept its cells, fresh gems drop in as a quick cascade).
#pragma once

class BlockMotionController;

namespace scene {

// Sets the scene's values on `motion`; call it before the blitz system starts,
// which takes the speeds as they are then as its unscaled ones.
void ApplyTuning(BlockMotionController& motion);

} // namespace scene
