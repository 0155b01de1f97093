// The player's sound switches as the sound manager reads them. The player record
// (Data) answers, so sound sits below the record and never includes it.
//
// Inst contract: per world, optional; without one nothing is muted.
#pragma once
#include "platform/World.hpp"

class SoundSwitches {
public:
    static inline gt::WorldSlot<SoundSwitches> Inst;

    virtual ~SoundSwitches() = default;
    virtual bool IsSfxMute() const = 0;
    virtual bool IsBgmMute() const = 0;
};
