// Tuning of the board's motion and item timings; one instance per world. The
// blitz stack scales the three speed values while it is high.
//
// Inst contract: per world, mandatory wherever there is a board or a blitz
// stack: it is built before both and read unchecked.
#pragma once
#include "platform/Curve.hpp"
#include "platform/World.hpp"

class BlockMotionController {
public:
    // The first instance of a world becomes Inst; it must outlive every board.
    BlockMotionController();
    ~BlockMotionController();
    static inline gt::WorldSlot<BlockMotionController> Inst;

    float dragSpeed = 6.0f;
    float timerMin = 0.06f;
    float timerMax = 0.35f;
    float upperDropDelayTime = 0.0f;
    float spawnDelayTime = 0.5f;
    float falledAllInspDelayTime = 0.2f;
    gt::Curve boundAnim;
    // Time of boundAnim's second key: a fall's bounce squashes the block from there on.
    float boundAnimSecondKeyTime = 0.06f;
    float BoundValue = 0.1f;
    int ColorKind = 6;
    float LinerWaitTime = 2.0f;
    float PackageWaitTime = 2.0f;
    float MultiColorWaitTime = 0.2f;
    float MultiColorItemRemoveWaitTime = 0.1f;
    float AllMultiColorAnimWaitTime = 0.02f;
    float AllMultiColorRemoveWaitTime = 0.02f;
};
