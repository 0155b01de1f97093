// The effect templates, built in code and found by resource path ("Fx/<id name>"):
// each knows its lifetime and how to dress a new instance's scene object with
// its sprites (from the item atlas: fx_splash, fx_spark, fx_ring, fx_beam,
// fx_lightning, fx_swap, fx_firework). A sprite the atlas lacks leaves that part
// drawing nothing.
#pragma once
#include "platform/Scene.hpp"
#include "presentation/fx/FxBase.hpp"

#include <memory>
#include <string_view>

struct FxTemplate {
    std::string_view path; // "Fx/<id name>"
    float lifeTime;        // seconds, the instances' default
    // Makes the component of a new instance and its parts under `node`.
    std::unique_ptr<FxBase> (*build)(gt::Node* node);
};

// The template shipped for `path`, or null.
const FxTemplate* FindFxTemplate(std::string_view path);
