// The board's motion tuning: one instance for the whole run, with the bounce
// that ends every slide and fall.
#include "board/BlockMotionController.hpp"

BlockMotionController::BlockMotionController() {
    if (!Inst) Inst = this;
    // A short damped bounce: overshoot, settle back past the rest point, come to rest.
    boundAnim = gt::Curve{{0.0f, 0.0f}, {0.06f, 1.0f}, {0.14f, -0.45f}, {0.22f, 0.18f}, {0.3f, 0.0f}};
}

BlockMotionController::~BlockMotionController() {
    if (Inst == this) Inst = nullptr;
}
