// The burst of a removed block (and of an item being made): a flash, a ring and
// sparks that fly out and fade, all in the block's colour. The colour also picks
// the splash's frame of the colour sheet, one frame per colour.
#pragma once
#include "presentation/fx/FxBase.hpp"

class FireworkSplash : public FxBase {
public:
    using FxBase::FxBase;

    static constexpr int FrameCount = 7;

    float index = 0;      // the colour's frame: 0 for None, 1 for Red up to 7 for Black
    float startFrame = 0; // the sheet's start frame as a fraction of the sheet: index / 7

protected:
    void OnInit(eColor _color) override;
    void OnEnter() override;

private:
    std::vector<gt::Vector2> _sparkTravel; // each spark's flight before turning
};
