// The look of every effect: which sprites, how big, how they move and fade, and
// how long each effect plays. One cell of the board is one unit here.
#include "presentation/fx/FxTemplates.hpp"

#include "presentation/atlas/Sprites.hpp"
#include "presentation/fx/FireworkSplash.hpp"
#include "presentation/fx/Lightning.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace {

// FindFxTemplate looks up a path in kTemplates, and the row it returns carries a lifetime and a
// builder that creates the component for a given node. Most builders describe their look as parts,
// using Sparks for bursts and Grow for sprites that swell and fade. The lightning builder instead
// creates child nodes, which the bolt places itself each frame. FxManager runs a builder when it
// makes an instance, not at each play, so values set here must suit every later play too. Offsets
// from kOrder stack the layers inside one effect.
constexpr int kOrder = 20; // above every block sprite

const gt::Sprite* Spr(const char* name) {
    return bridge::ItemSprite(name);
}

// Unit vector for an angle measured from the x axis towards y: 0 gives (1, 0) and 90 gives (0, 1).
gt::Vector2 Dir(float degrees) {
    const float r = degrees * std::numbers::pi_v<float> / 180.0f;
    return {std::cos(r), std::sin(r)};
}

// `count` sparks flying out evenly to `radius`.
void Sparks(FxBase& fx, int count, float radius, float size, float duration, float delay, gt::Color tint,
            bool blockColor, float whiten, float angleOffset = 0) {
    for (int i = 0; i < count; ++i) {
        FxPart& p = fx.AddPart("Spark", Spr("fx_spark"), {size, size}, kOrder + 3);
        const float jitter = (i % 2 == 0) ? 1.0f : 0.8f; // alternate lengths read as a burst, not a wheel
        // With count 6 and radius 0.85 the sparks leave 60 degrees apart, even ones travelling
        // 0.85 and odd ones 0.68. A count of 0 never gets here, so the division holds.
        p.travel =
            Dir(angleOffset + 360.0f * static_cast<float>(i) / static_cast<float>(count)) * (radius * jitter);
        p.scaleFrom = {1, 1};
        p.scaleTo = {0.4f, 0.4f};
        p.delay = delay;
        p.duration = duration;
        // Full strength for the first 30 percent: a duration of 0.5 fades from 0.15 to 0.5.
        p.fadeStart = duration * 0.3f;
        p.fadeEnd = duration;
        p.tint = tint;
        p.takesBlockColor = blockColor;
        p.whiten = whiten;
        p.moveEase = gt::Ease::OutCubic;
    }
}

// The returned part lets a caller add delay, spin or alpha. Callers finish with it before adding
// the next part, so no reference is relied on across another AddPart.
FxPart& Grow(FxBase& fx, const char* name, const char* sprite, float size, float from, float to,
             float duration, float fadeStart, float fadeEnd, gt::Color tint, int order = kOrder + 1) {
    FxPart& p = fx.AddPart(name, Spr(sprite), {size, size}, order);
    p.scaleFrom = {from, from};
    p.scaleTo = {to, to};
    p.duration = duration;
    p.fadeStart = fadeStart;
    p.fadeEnd = fadeEnd;
    p.tint = tint;
    return p;
}

// Changes the part in place and hands it back, so BuildSplash can set alphaFrom in the same
// expression.
FxPart& InColor(FxPart& p, float whiten) {
    p.takesBlockColor = true;
    p.whiten = whiten;
    return p;
}

// ---- the swap ----

std::unique_ptr<FxBase> BuildBlockMove(gt::Node* node) {
    auto fx = std::make_unique<FxBase>(node);
    // One cell wide and two high, to cover both swapped cells; the rotation given to EnterFx turns
    // it for a sideways swap. The fade ends at 0.35, exactly the template's lifetime.
    FxPart& p = fx->AddPart("Glow", Spr("fx_swap"), {1.0f, 2.0f}, kOrder);
    p.scaleFrom = {0.75f, 0.75f};
    p.scaleTo = {1.1f, 1.1f};
    p.duration = 0.3f;
    p.alphaFrom = 0.95f;
    p.fadeStart = 0.1f;
    p.fadeEnd = 0.35f;
    p.tint = {0.9f, 0.97f, 1, 1};
    return fx;
}

// ---- splashes: the higher the blitz stack, the bigger the burst ----

struct SplashLook {
    // BuildSplash0 to BuildSplash3 fill these fields by position, so reordering them changes the
    // looks without a compile error wherever the types still fit.
    int sparks;
    float radius;
    float flash;
    float firework;  // 0: none
    float whiteRing; // 0: none
    // 0: none. They fly half as far as the outer sparks.
    int innerSparks;
};

std::unique_ptr<FxBase> BuildSplash(gt::Node* node, const SplashLook& look) {
    auto fx = std::make_unique<FireworkSplash>(node);
    const gt::Color white = gt::Color::White();
    Sparks(*fx, look.sparks, look.radius, 0.32f, 0.5f, 0, white, true, 0.35f);
    // In the largest splash, six inner sparks start at 30 degrees and sit 60 apart, so they follow
    // the shorter outer ones. Those reach 1.6 * 0.8 = 1.28, while the inner ones reach 0.8 or 0.64
    // and start 0.08 later.
    if (look.innerSparks > 0)
        Sparks(*fx, look.innerSparks, look.radius * 0.5f, 0.26f, 0.4f, 0.08f, white, true, 0.6f, 30);
    InColor(Grow(*fx, "Flash", "fx_splash", look.flash, 0.45f, 1.3f, 0.4f, 0.05f, 0.4f, white), 0.15f)
        .alphaFrom = 0.95f;
    InColor(Grow(*fx, "Ring", "fx_ring", 1.1f, 0.35f, 1.45f, 0.35f, 0.0f, 0.35f, white), 0.5f).alphaFrom =
        0.85f;
    if (look.firework > 0) {
        FxPart& f = InColor(Grow(*fx, "Firework", "fx_firework", look.firework, 0.3f, 1.1f, 0.5f, 0.15f,
                                 0.55f, white, kOrder + 2),
                            0.3f);
        f.alphaFrom = 0.9f;
        // Bigger fireworks turn more: sizes 1.6, 2.0 and 2.6 give 46, 50 and 56.
        f.spin = 30 + look.firework * 10;
    }
    if (look.whiteRing > 0) {
        // Not passed through InColor, so this ring stays white whatever colour the splash has.
        FxPart& r = Grow(*fx, "WhiteRing", "fx_ring", look.whiteRing, 0.2f, 1.2f, 0.4f, 0.1f, 0.45f, white,
                         kOrder + 2);
        r.delay = 0.06f;
        r.alphaFrom = 0.8f;
    }
    return fx;
}

// Each step up widens the burst and switches on one more layer: the firework at 1, the white ring
// at 2, the inner sparks at 3.
std::unique_ptr<FxBase> BuildSplash0(gt::Node* n) {
    return BuildSplash(n, {6, 0.85f, 1.4f, 0, 0, 0});
}
std::unique_ptr<FxBase> BuildSplash1(gt::Node* n) {
    return BuildSplash(n, {8, 1.1f, 1.5f, 1.6f, 0, 0});
}
std::unique_ptr<FxBase> BuildSplash2(gt::Node* n) {
    return BuildSplash(n, {10, 1.35f, 1.6f, 2.0f, 1.4f, 0});
}
std::unique_ptr<FxBase> BuildSplash3(gt::Node* n) {
    return BuildSplash(n, {12, 1.6f, 1.8f, 2.6f, 1.8f, 6});
}

// ---- the multi-colour remover's bolt ----

std::unique_ptr<FxBase> BuildLightning(gt::Node* node) {
    auto fx = std::make_unique<Lightning>(node);
    const gt::Sprite* bolt = Spr("fx_lightning");
    // Nine segments join the bolt's ten points. The nodes belong to the tree under node; the
    // component keeps plain pointers to them.
    for (std::size_t i = 0; i < fx->segments.size(); ++i) {
        gt::Node* seg = node->CreateChild("Segment");
        seg->sprite.emplace();
        seg->sprite->sprite = bolt;
        seg->sprite->color = {0.75f, 0.9f, 1, 1};
        seg->sprite->sortingOrder = kOrder + 4;
        // Hidden and without a size until DrawLine has worked out where the segment lies and how
        // long it is.
        seg->SetActive(false);
        fx->segments[i] = seg;
    }
    // Walks the addresses of the two member pointers, so one body can compare which glow it is
    // building and store the new node in the right member.
    for (gt::Node** glow : {&fx->startGlow, &fx->endGlow}) {
        gt::Node* g = node->CreateChild(glow == &fx->startGlow ? "StartGlow" : "EndGlow");
        g->sprite.emplace();
        g->sprite->sprite = Spr(glow == &fx->startGlow ? "fx_spark" : "fx_splash");
        g->sprite->size = glow == &fx->startGlow ? gt::Vector2{0.9f, 0.9f} : gt::Vector2{1.0f, 1.0f};
        g->sprite->color = {0.85f, 0.95f, 1, 1};
        g->sprite->sortingOrder = kOrder + 5;
        *glow = g;
    }
    return fx;
}

// ---- explosions: a flash, growing fading rings and sparks ----

struct BlastLook {
    float scale; // 1 for the 3 x 3 package
    int sparks;
    gt::Color ring;
    gt::Color sparkTint;
    float firework; // 0: none
};

std::unique_ptr<FxBase> BuildBlast(gt::Node* node, const BlastLook& look) {
    auto fx = std::make_unique<FxBase>(node);
    // Scales the flash, both rings and the spark travel. Spark size and firework size are taken as
    // given, so a larger blast gets wider without coarser sparks.
    const float k = look.scale;
    Grow(*fx, "Flash", "fx_splash", 2.6f * k, 0.4f, 1.2f, 0.3f, 0.05f, 0.35f, {1, 0.92f, 0.75f, 1});
    Grow(*fx, "Ring", "fx_ring", 3.2f * k, 0.15f, 1.0f, 0.55f, 0.2f, 0.6f, look.ring, kOrder + 2);
    FxPart& r2 =
        Grow(*fx, "Ring2", "fx_ring", 3.0f * k, 0.1f, 0.9f, 0.5f, 0.15f, 0.5f, {1, 1, 1, 0.7f}, kOrder + 2);
    // Starts after the first ring, so the two read as separate waves.
    r2.delay = 0.1f;
    if (look.firework > 0) {
        FxPart& f = Grow(*fx, "Firework", "fx_firework", look.firework, 0.25f, 1.0f, 0.6f, 0.2f, 0.7f,
                         {1, 0.7f, 0.3f, 1}, kOrder + 1);
        f.spin = 45;
    }
    Sparks(*fx, look.sparks, 1.6f * k, 0.45f, 0.5f, 0.02f, look.sparkTint, false, 0);
    return fx;
}

std::unique_ptr<FxBase> BuildPackage3(gt::Node* n) {
    return BuildBlast(n, {1.0f, 8, {1, 0.8f, 0.45f, 1}, {1, 0.85f, 0.5f, 1}, 0});
}
// 5/3 stretches the 3 x 3 look to five cells: the outer ring goes from 3.2 to about 5.33 units and
// the sparks reach about 2.67 instead of 1.6.
std::unique_ptr<FxBase> BuildPackage5(gt::Node* n) {
    return BuildBlast(n, {5.0f / 3.0f, 12, {1, 0.75f, 0.4f, 1}, {1, 0.85f, 0.5f, 1}, 0});
}
// Slightly larger than the 3 x 3 blast, with an outer ring of 3.68 units, and the one blast with a
// firework.
std::unique_ptr<FxBase> BuildBoom(gt::Node* n) {
    return BuildBlast(n, {1.15f, 10, {1, 0.55f, 0.25f, 1}, {1, 0.7f, 0.35f, 1}, 3.0f});
}

// ---- two multi-colour removers: the whole board goes ----

std::unique_ptr<FxBase> BuildAllRemove(gt::Node* node) {
    auto fx = std::make_unique<FxBase>(node);
    Grow(*fx, "Flash", "fx_splash", 5, 0.3f, 1.2f, 0.5f, 0.1f, 0.6f, {1, 0.95f, 1, 1});
    Grow(*fx, "Ring", "fx_ring", 10, 0.1f, 1.0f, 0.8f, 0.3f, 0.9f, {0.9f, 0.6f, 1, 1}, kOrder + 2);
    FxPart& r2 =
        Grow(*fx, "Ring2", "fx_ring", 8, 0.1f, 1.0f, 0.8f, 0.3f, 0.85f, {0.5f, 0.9f, 1, 1}, kOrder + 2);
    r2.delay = 0.15f;
    FxPart& f = Grow(*fx, "Firework", "fx_firework", 7, 0.2f, 1.0f, 0.7f, 0.3f, 1.0f, {1, 0.85f, 0.5f, 1});
    f.spin = 90;
    f.alphaFrom = 0.9f;
    constexpr std::array<eColor, 6> rainbow{eColor::Red,   eColor::Orange, eColor::Yellow,
                                            eColor::Green, eColor::Blue,   eColor::Purple};
    for (int i = 0; i < 16; ++i) {
        const std::size_t c = static_cast<std::size_t>(i) % rainbow.size();
        // One call per spark, because each needs its own tint. With a count of 1 the index inside
        // Sparks is always 0, so the offset alone sets the direction and all 16 fly the full 4.5,
        // 22.5 degrees apart. Red to green come up three times, blue and purple twice.
        Sparks(*fx, 1, 4.5f, 0.6f, 0.9f, 0.05f, FxTintOf(rainbow[c]), false, 0,
               360.0f * static_cast<float>(i) / 16.0f);
    }
    return fx;
}

// ---- liners: a beam sweeping out along the row (turned for a column) ----

std::unique_ptr<FxBase> BuildStripes(gt::Node* node) {
    auto fx = std::make_unique<FxBase>(node);
    constexpr float length = 16; // from any cell of the widest board, past both of its ends
    FxPart& halo = fx->AddPart("Halo", Spr("fx_beam"), {length, 1.3f}, kOrder);
    // Starts 0.04 * 16 = 0.64 units long at half height, then stretches along the row.
    halo.scaleFrom = {0.04f, 0.5f};
    halo.duration = 0.3f;
    halo.alphaFrom = 0.85f;
    halo.fadeStart = 0.35f;
    halo.fadeEnd = 1.0f;
    halo.tint = {0.75f, 0.92f, 1, 1};
    FxPart& core = fx->AddPart("Core", Spr("fx_beam"), {length, 0.5f}, kOrder + 1);
    // Only the length grows, from 0.32 units; the height scale starts at 1. It opens faster than
    // the halo, 0.25 against 0.3.
    core.scaleFrom = {0.02f, 1};
    core.duration = 0.25f;
    core.fadeStart = 0.45f;
    core.fadeEnd = 0.95f;
    for (float side : {-1.0f, 1.0f}) {
        FxPart& head = fx->AddPart("Head", Spr("fx_spark"), {0.8f, 0.8f}, kOrder + 2);
        // Half the beam's length each way, 8 units, so the sparks run out to the beam's two ends.
        head.travel = {side * length * 0.5f, 0};
        head.scaleTo = {1.3f, 1.3f};
        head.duration = 0.45f;
        head.moveEase = gt::Ease::OutCubic;
        head.fadeStart = 0.3f;
        head.fadeEnd = 0.5f;
        head.tint = {0.85f, 0.95f, 1, 1};
    }
    return fx;
}

// Rows are matched by path, not by position. Each path must equal "Fx/" plus the id's entry in
// kFxIdNames; if only one of them is renamed, the lookup gives null and FxManager leaves that
// effect without a pool. A lifetime has to cover the slowest part of its effect, or the end is cut
// off.
constexpr std::array<FxTemplate, kFxIdCount> kTemplates{{
    {"Fx/BlockMove", 0.35f, BuildBlockMove},
    {"Fx/FireworkSplash", 0.6f, BuildSplash0},
    {"Fx/FireworkSplash_Blitz_1", 0.7f, BuildSplash1},
    {"Fx/FireworkSplash_Blitz_2", 0.8f, BuildSplash2},
    {"Fx/FireworkSplash_Blitz_3", 0.9f, BuildSplash3},
    {"Fx/Lightning", 0.5f, BuildLightning},
    {"Fx/MultiColorAllRemove", 1.4f, BuildAllRemove},
    {"Fx/PackageExplosion3x3", 0.9f, BuildPackage3},
    {"Fx/PackageExplosion5x5", 1.0f, BuildPackage5},
    {"Fx/StripesEffect", 1.0f, BuildStripes},
    {"Fx/PackageExplosionBoom", 1.0f, BuildBoom},
}};

} // namespace

// Compares the whole path, case included. The result points into a static table, so FxManager can
// keep it for as long as it likes.
const FxTemplate* FindFxTemplate(std::string_view path) {
    for (const FxTemplate& t : kTemplates)
        if (t.path == path) return &t;
    return nullptr;
}
