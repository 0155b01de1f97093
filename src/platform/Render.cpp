// Scene drawing with SDL_Renderer: a reusable draw list sorted by space and
// sorting order, sprites rotated and tinted at the exact size of their art's
// rasters, text from glyphs rendered once per size.
#include "platform/Render.hpp"

#include "platform/DirtyRegions.hpp"
#include "platform/GlyphText.hpp"
#include "platform/Graphics.hpp"
#include "platform/Image.hpp"
#include "platform/Input.hpp"
#include "platform/Log.hpp"
#include "platform/RasterStore.hpp"
#include "platform/SoftScaler.hpp"
#include "platform/World.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <vector>

namespace gt {

namespace {

// Both live in the current world, so each world draws with its own backend's renderer.
Renderer*& ActiveSlot() {
    return World::Current().renderer;
}
Renderer*& OverlaySlot() {
    return World::Current().overlayRenderer;
}

Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

enum class ItemKind : std::uint8_t { Sprite, Text };

struct DrawItem {
    const Node* node;
    Affine m;
    std::uint32_t seq;
    int order;
    std::uint8_t space; // 0 world, 1 canvas
    ItemKind kind;
    // Sprites, once resolved: the texture, where it goes and how.
    SDL_Texture* texture = nullptr;
    SDL_Surface* pixels = nullptr; // the texture's pixels, where the renderer keeps them
    float cx = 0, cy = 0, w = 0, h = 0, angle = 0;
    int pixelW = 0, pixelH = 0; // the exact size asked of the art
    int left = 0, top = 0;      // upright: where that size goes
    bool mirrored = false;
    bool exact = false;  // the texture is pixelW x pixelH: copied 1:1
    bool opaque = false; // every pixel of the texture is opaque
    // Texts, once resolved: the fill's and the rim's boxes and the size of the glyphs.
    int textPixels = 0;
    PixelRect fillBox, rimBox;
    Vector2 pivot{};
    bool visible = false; // has something to draw
    PixelRect covers;     // every pixel it may touch
};

// The rectangle a w x h box centred on (cx, cy) covers once turned by `angle` degrees about
// (px, py), with a pixel to spare for the smoothing of the edges.
PixelRect TurnedCover(float left, float top, float w, float h, float angle, Vector2 pivot) {
    const float rad = angle * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const auto& [x, y] : {std::pair{left, top}, std::pair{left + w, top}, std::pair{left, top + h},
                              std::pair{left + w, top + h}}) {
        const float dx = x - pivot.x, dy = y - pivot.y;
        const float rx = pivot.x + dx * c - dy * s, ry = pivot.y + dx * s + dy * c;
        minX = std::min(minX, rx);
        maxX = std::max(maxX, rx);
        minY = std::min(minY, ry);
        maxY = std::max(maxY, ry);
    }
    const int l = static_cast<int>(std::floor(minX)) - 2, t = static_cast<int>(std::floor(minY)) - 2;
    return {l, t, static_cast<int>(std::ceil(maxX)) + 2 - l, static_cast<int>(std::ceil(maxY)) + 2 - t};
}

} // namespace

struct Renderer::Impl {
    SDL_Renderer* r = nullptr;
    std::unique_ptr<RasterStore> rasters;
    std::unique_ptr<SoftScaler> scaler; // SDL's software renderer only
    Color clear{0.06f, 0.07f, 0.14f, 1.0f};
    std::vector<SDL_Texture*> textures;
    std::vector<int> freeIds;
    std::vector<DrawItem> items;
    std::unique_ptr<GlyphText> glyphs;
    bool ttfReady = false;
    std::uint64_t frame = 0;
    Stats stats;
    Stats building;
    // Retained drawing: only what changed is drawn again, over the last picture, which is the
    // target itself on the software renderer and a canvas texture elsewhere.
    bool retained = false;
    bool software = false;
    bool redrawAll = true;
    int lastWidth = 0, lastHeight = 0;
    SDL_Texture* canvas = nullptr;
    DirtyRegions dirty;

    void Clear(const PixelRect* area) {
        SDL_SetRenderDrawColor(r, ToByte(clear.r), ToByte(clear.g), ToByte(clear.b), 255);
        if (!area) {
            SDL_RenderClear(r);
            return;
        }
        const SDL_Rect a{area->x, area->y, area->w, area->h};
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(r, &a);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    }

    // The canvas texture the picture is kept in (renderers other than the software one).
    bool UseCanvas(int w, int h) {
        if (software) return true;
        int cw = 0, ch = 0;
        if (canvas && (SDL_QueryTexture(canvas, nullptr, nullptr, &cw, &ch) != 0 || cw != w || ch != h)) {
            SDL_DestroyTexture(canvas);
            canvas = nullptr;
        }
        if (!canvas) {
            canvas = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
            if (!canvas) return false;
            SDL_SetTextureBlendMode(canvas, SDL_BLENDMODE_NONE);
            redrawAll = true;
        }
        return SDL_SetRenderTarget(r, canvas) == 0;
    }

    int Register(SDL_Texture* t) {
        if (!freeIds.empty()) {
            const int id = freeIds.back();
            freeIds.pop_back();
            textures[static_cast<std::size_t>(id)] = t;
            return id;
        }
        textures.push_back(t);
        return static_cast<int>(textures.size()) - 1;
    }

    SDL_Texture* Texture(int id) const {
        if (id < 0 || static_cast<std::size_t>(id) >= textures.size()) return nullptr;
        return textures[static_cast<std::size_t>(id)];
    }

    int FromSurface(SDL_Surface* s, std::string_view what) {
        if (!s) {
            Log("Could not rasterise {}: {}", what, IMG_GetError());
            return -1;
        }
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
        SDL_FreeSurface(s);
        if (!t) {
            Log("Could not create a texture for {}: {}", what, SDL_GetError());
            return -1;
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return Register(t);
    }

    int FromSvg(std::string_view svg, int w, int h, std::string_view what) {
        // The SVG reader leaks a little on text that is no SVG at all; such text never reaches it.
        if (svg.find("<svg") == std::string_view::npos) {
            Log("Could not rasterise {}: not an SVG document", what);
            return -1;
        }
        SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
        if (!rw) return -1;
        SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, std::max(1, w), std::max(1, h));
        SDL_RWclose(rw);
        return FromSurface(s, what);
    }

    DrawItem Item(const Node& n, const Affine& m, int order, std::uint8_t space, ItemKind kind) const {
        DrawItem it{};
        it.node = &n;
        it.m = m;
        it.seq = static_cast<std::uint32_t>(items.size());
        it.order = order;
        it.space = space;
        it.kind = kind;
        return it;
    }

    void Collect(const Node& n, const Affine& parent, std::uint8_t space) {
        if (!n.ActiveSelf()) return;
        const Affine m = parent * Affine::Of(n);
        if (n.sprite && n.sprite->enabled && n.sprite->sprite &&
            (n.sprite->sprite->texture >= 0 || n.sprite->sprite->art >= 0) && n.sprite->color.a > 0.0f)
            items.push_back(Item(n, m, n.sprite->sortingOrder, space, ItemKind::Sprite));
        if (n.text && !n.text->text.empty() && n.text->color.a > 0.0f)
            items.push_back(Item(n, m, n.text->sortingOrder, space, ItemKind::Text));
        for (const auto& c : n.Children())
            Collect(*c, m, space);
    }

    // Where a node's local frame lands on the screen: its origin in pixels, the
    // pixel length of its unit x and y axes, its on-screen angle (SDL's, clockwise)
    // and whether it is mirrored.
    struct Placement {
        float ox, oy, sx, sy, angle;
        float dirX, dirY; // screen direction of the local x axis
        bool mirrored;
    };

    static Placement Place(const Affine& m, std::uint8_t space) {
        float k;
        Vector2 origin;
        if (space == 0) {
            const Camera& cam = Camera::Main();
            k = cam.PixelsPerUnit();
            origin = cam.WorldToScreenPoint({m.tx, m.ty, 0});
        } else {
            k = Canvas::Scale();
            origin = Canvas::ToScreen({m.tx, m.ty});
        }
        const float sx = std::hypot(m.a, m.b);
        const float det = m.a * m.d - m.b * m.c;
        const float sy = sx > 0 ? det / sx : 0.0f;
        const float theta = std::atan2(m.b, m.a);
        return {origin.x,
                origin.y,
                sx * k,
                std::abs(sy) * k,
                -theta * 180.0f / std::numbers::pi_v<float>,
                std::cos(theta),
                -std::sin(theta),
                sy < 0};
    }

    void DrawTexture(SDL_Texture* t, float cx, float cy, float w, float h, float angle, bool mirrored,
                     const Color& c) {
        SDL_SetTextureColorMod(t, ToByte(c.r), ToByte(c.g), ToByte(c.b));
        SDL_SetTextureAlphaMod(t, ToByte(c.a));
        SDL_FRect dst{cx - w * 0.5f, cy - h * 0.5f, w, h};
        if (angle == 0.0f && !mirrored) {
            // Upright art snaps its edges to whole pixels, so neighbouring tiles share
            // an edge exactly instead of leaving a blended seam between them.
            const float l = std::round(dst.x), t0 = std::round(dst.y);
            const float rr = std::round(dst.x + w), b = std::round(dst.y + h);
            dst = {l, t0, std::max(rr - l, 1.0f), std::max(b - t0, 1.0f)};
            SDL_RenderCopyF(r, t, nullptr, &dst);
            return;
        }
        SDL_RenderCopyExF(r, t, nullptr, &dst, angle, nullptr, mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    }

    // Where and at which size a sprite goes, and the art's texture for exactly that size (or
    // the stand-in while it is being made).
    void ResolveSprite(DrawItem& it) {
        const SpriteRenderer& sr = *it.node->sprite;
        const Placement p = Place(it.m, it.space);
        it.w = sr.size.x * p.sx;
        it.h = sr.size.y * p.sy;
        it.cx = p.ox;
        it.cy = p.oy;
        it.angle = p.angle;
        it.mirrored = p.mirrored;
        if (it.angle == 0.0f && !it.mirrored) {
            // Upright art snaps its edges to whole pixels, so neighbouring tiles share an edge
            // exactly instead of leaving a seam; its raster is made for the snapped size (a
            // tile at a fractional scale takes one of two sizes, each copied 1:1).
            it.left = static_cast<int>(std::lround(it.cx - it.w * 0.5f));
            it.top = static_cast<int>(std::lround(it.cy - it.h * 0.5f));
            it.pixelW = std::max(1, static_cast<int>(std::lround(it.cx + it.w * 0.5f)) - it.left);
            it.pixelH = std::max(1, static_cast<int>(std::lround(it.cy + it.h * 0.5f)) - it.top);
        } else {
            it.pixelW = std::max(1, static_cast<int>(std::lround(it.w)));
            it.pixelH = std::max(1, static_cast<int>(std::lround(it.h)));
        }
        if (sr.sprite->art >= 0) {
            const Color& c = sr.color;
            const int tintKind =
                ((ToByte(c.r) & ToByte(c.g) & ToByte(c.b)) != 255 ? 1 : 0) | (ToByte(c.a) != 255 ? 2 : 0);
            const RasterStore::Pick pick = rasters->Find(sr.sprite->art, it.pixelW, it.pixelH, tintKind);
            it.texture = pick.texture;
            it.pixels = pick.pixels;
            it.exact = pick.exact;
            it.opaque = pick.opaque;
        } else {
            it.texture = Texture(sr.sprite->texture);
            it.pixels = nullptr;
            it.exact = false;
            it.opaque = false;
        }
        it.visible = it.texture && it.w > 0.0f && it.h > 0.0f;
        if (it.angle == 0.0f && !it.mirrored)
            it.covers = {it.left, it.top, it.pixelW, it.pixelH};
        else
            it.covers =
                TurnedCover(it.cx - it.w * 0.5f, it.cy - it.h * 0.5f, it.w, it.h, it.angle, {it.cx, it.cy});
    }

    // How a resolved item is drawn, for telling frames apart.
    static std::uint64_t Signature(const DrawItem& it) {
        std::uint64_t h = Mix(reinterpret_cast<std::uintptr_t>(it.node), static_cast<std::uint64_t>(it.kind));
        h = Mix(h, (static_cast<std::uint64_t>(it.space) << 32) ^ static_cast<std::uint32_t>(it.order));
        h = Mix(h, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(it.covers.x)) << 32) ^
                       static_cast<std::uint32_t>(it.covers.y));
        h = Mix(h, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(it.covers.w)) << 32) ^
                       static_cast<std::uint32_t>(it.covers.h));
        std::uint32_t angleBits;
        std::memcpy(&angleBits, &it.angle, 4);
        h = Mix(h, angleBits ^ (it.mirrored ? 1ull << 40 : 0));
        if (it.kind == ItemKind::Sprite) {
            const Color& c = it.node->sprite->color;
            h = Mix(h, reinterpret_cast<std::uintptr_t>(it.texture));
            h = Mix(h, (static_cast<std::uint64_t>(ToByte(c.r)) << 24) | (ToByte(c.g) << 16) |
                           (ToByte(c.b) << 8) | ToByte(c.a) | (it.exact ? 1ull << 32 : 0));
            std::uint32_t cx, cy;
            std::memcpy(&cx, &it.cx, 4);
            std::memcpy(&cy, &it.cy, 4);
            if (!it.exact) h = Mix(h, (static_cast<std::uint64_t>(cx) << 32) | cy);
        } else {
            const TextRenderer& tr = *it.node->text;
            const Color& c = tr.color;
            h = Mix(h, std::hash<std::string_view>{}(tr.text));
            h = Mix(h, (static_cast<std::uint64_t>(ToByte(c.r)) << 24) | (ToByte(c.g) << 16) |
                           (ToByte(c.b) << 8) | ToByte(c.a) |
                           (static_cast<std::uint64_t>(it.textPixels) << 32) | (tr.bold ? 1ull << 60 : 0) |
                           (tr.outline ? 1ull << 61 : 0));
            h = Mix(h, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(it.fillBox.x)) << 32) ^
                           static_cast<std::uint32_t>(it.fillBox.y));
        }
        return h;
    }

    void DrawSprite(const DrawItem& it) {
        if (!it.texture || it.w <= 0.0f || it.h <= 0.0f) return;
        const Color& c = it.node->sprite->color;
        // An opaque picture drawn without transparency replaces what is under it: no blending.
        const bool replace = it.opaque && ToByte(c.a) == 255;
        SDL_SetTextureBlendMode(it.texture, replace ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        if (!it.exact) {
            ++building.spritesScaled;
            if (scaler && it.pixels && it.angle == 0.0f && !it.mirrored) {
                const SDL_Rect dst{it.left, it.top, it.pixelW, it.pixelH};
                const Uint8 cr = ToByte(c.r), cg = ToByte(c.g), cb = ToByte(c.b), ca = ToByte(c.a);
                const int tintKind = ((cr & cg & cb) != 255 ? 1 : 0) | (ca != 255 ? 2 : 0);
                if (scaler->Draw(it.pixels, dst, cr, cg, cb, ca, tintKind)) {
                    ++building.sprites;
                    return;
                }
            }
            DrawTexture(it.texture, it.cx, it.cy, it.w, it.h, it.angle, it.mirrored, c);
        } else {
            SDL_SetTextureColorMod(it.texture, ToByte(c.r), ToByte(c.g), ToByte(c.b));
            SDL_SetTextureAlphaMod(it.texture, ToByte(c.a));
            const float w = static_cast<float>(it.pixelW), h = static_cast<float>(it.pixelH);
            if (it.angle == 0.0f && !it.mirrored) {
                const SDL_Rect dst{it.left, it.top, it.pixelW, it.pixelH};
                SDL_RenderCopy(r, it.texture, nullptr, &dst);
            } else {
                const SDL_FRect dst{it.cx - w * 0.5f, it.cy - h * 0.5f, w, h};
                SDL_RenderCopyExF(r, it.texture, nullptr, &dst, it.angle, nullptr,
                                  it.mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
            }
        }
        ++building.sprites;
    }

    // Where a text goes: the boxes of its fill and (when outlined) its rim, centred on the same
    // point, for glyphs at exactly the shown size. False when there is nothing to draw.
    bool LayOutText(std::string_view text, float ox, float oy, float scaleY, float dirX, float dirY,
                    float angle, float fontUnits, TextAlign align, bool bold, bool outline, DrawItem& out) {
        const float px = fontUnits * scaleY;
        if (px < 1.0f || !glyphs) return false;
        out.textPixels = static_cast<int>(std::lround(px));
        int w = 0, h = 0;
        if (!glyphs->Measure(text, {out.textPixels, bold, false}, &w, &h)) return false;
        float shift = 0.0f; // from the anchor to the text's centre along its baseline
        if (align == TextAlign::Left) shift = static_cast<float>(w) * 0.5f;
        if (align == TextAlign::Right) shift = -static_cast<float>(w) * 0.5f;
        out.pivot = {ox + dirX * shift, oy + dirY * shift};
        const auto box = [&](int bw, int bh) {
            return PixelRect{static_cast<int>(std::lround(out.pivot.x - static_cast<float>(bw) * 0.5f)),
                             static_cast<int>(std::lround(out.pivot.y - static_cast<float>(bh) * 0.5f)), bw,
                             bh};
        };
        out.fillBox = box(w, h);
        out.rimBox = {};
        if (outline && glyphs->Measure(text, {out.textPixels, bold, true}, &w, &h)) out.rimBox = box(w, h);
        out.angle = angle;
        const PixelRect all = out.fillBox.Union(out.rimBox);
        out.covers = angle == 0.0f ? all
                                   : TurnedCover(static_cast<float>(all.x), static_cast<float>(all.y),
                                                 static_cast<float>(all.w), static_cast<float>(all.h), angle,
                                                 out.pivot);
        return true;
    }

    void DrawLaidOutText(std::string_view text, const DrawItem& t, const Color& color, bool bold) {
        if (!t.rimBox.Empty())
            glyphs->Draw(text, {t.textPixels, bold, true}, t.rimBox.x, t.rimBox.y,
                         Color{0, 0, 0, color.a * 0.85f}, t.angle, t.pivot);
        glyphs->Draw(text, {t.textPixels, bold, false}, t.fillBox.x, t.fillBox.y, color, t.angle, t.pivot);
        ++building.texts;
    }

    void ResolveText(DrawItem& it) {
        const TextRenderer& tr = *it.node->text;
        const Placement p = Place(it.m, it.space);
        it.visible = LayOutText(tr.text, p.ox, p.oy, p.sy, p.dirX, p.dirY, p.angle, tr.fontSize, tr.align,
                                tr.bold, tr.outline, it);
    }

    void DrawSceneText(const DrawItem& it) {
        const TextRenderer& tr = *it.node->text;
        DrawLaidOutText(tr.text, it, tr.color, tr.bold);
    }

    void Draw(const DrawItem& it) {
        if (!it.visible) return;
        if (it.kind == ItemKind::Sprite)
            DrawSprite(it);
        else
            DrawSceneText(it);
    }
};

Renderer::Renderer(SDL_Renderer* target) : Renderer(target, Options{}) {}

Renderer::Renderer(SDL_Renderer* target, Options options) : _impl(std::make_unique<Impl>()) {
    _impl->r = target;
    std::shared_ptr<const RasterCache> cache;
    if (!options.rasterCacheFolder.empty()) {
        // Rasters depend on our sizing of the art and on the rasteriser itself.
        SDL_version img{};
        SDL_IMAGE_VERSION(&img);
        auto c = std::make_shared<RasterCache>(
            options.rasterCacheFolder,
            fmt::format("gemtide-rasters-1 SDL_image-{}.{}.{}", img.major, img.minor, img.patch));
        if (c->Enabled()) cache = std::move(c);
    }
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    SDL_RendererInfo info{};
    const bool software =
        SDL_GetRendererInfo(target, &info) == 0 && info.name && std::string_view(info.name) == "software";
    _impl->rasters = std::make_unique<RasterStore>(target,
                                                   options.artTiming == Options::ArtTiming::Immediate
                                                       ? RasterStore::Mode::Immediate
                                                       : RasterStore::Mode::Deferred,
                                                   std::move(cache), std::clamp(cores - 1, 1, 6), software);
    if (software) _impl->scaler = std::make_unique<SoftScaler>(target);
    _impl->rasters->SetBudget(options.artBudgetBytes);
    _impl->retained = options.retained;
    _impl->software = software;
    _impl->items.reserve(4096);
    _impl->textures.reserve(256);
    _impl->ttfReady = TTF_Init() == 0;
    if (!_impl->ttfReady) Log("SDL_ttf failed to start: {}", TTF_GetError());
    _impl->glyphs = std::make_unique<GlyphText>(target);
    SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);
    _world = &World::Current();
    _previous = _world->renderer;
    _world->renderer = this;
}

Renderer::~Renderer() {
    if (_impl->canvas) SDL_DestroyTexture(_impl->canvas);
    _impl->scaler.reset();
    _impl->rasters.reset();
    _impl->glyphs.reset();
    for (SDL_Texture* t : _impl->textures)
        if (t) SDL_DestroyTexture(t);
    if (_impl->ttfReady) TTF_Quit();
    if (_world->renderer == this) _world->renderer = _previous;
}

Renderer* Renderer::Active() {
    return ActiveSlot();
}

void Renderer::SetClearColor(Color c) {
    _impl->clear = c;
}

bool Renderer::DrawFrame(const Node* worldRoot, const Node* canvasRoot) {
    Impl& im = *_impl;
    ++im.frame;
    im.building = {};
    im.glyphs->BeginFrame(im.frame);
    im.glyphs->rendered = 0;
    im.items.clear();
    const Affine identity{};
    if (worldRoot) im.Collect(*worldRoot, identity, 0);
    if (canvasRoot) im.Collect(*canvasRoot, identity, 1);
    // The walk index breaks ties, which makes this sort stable without the
    // temporary buffer std::stable_sort would allocate.
    std::sort(im.items.begin(), im.items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.space != b.space) return a.space < b.space;
        if (a.order != b.order) return a.order < b.order;
        return a.seq < b.seq;
    });
    im.rasters->BeginFrame(im.frame);
    for (DrawItem& it : im.items) {
        if (it.kind == ItemKind::Sprite)
            im.ResolveSprite(it);
        else
            im.ResolveText(it);
    }
    if (im.rasters->MustWait()) {
        // Art that has nothing to show yet is made now, all of it at once on the workers.
        im.rasters->Wait();
        for (DrawItem& it : im.items)
            if (it.kind == ItemKind::Sprite && !it.exact) im.ResolveSprite(it);
    }

    const int width = Screen::Width(), height = Screen::Height();
    // Labels of the overlay are drawn as they are asked for, so a frame with any of them is
    // drawn whole.
    bool all = !im.retained || im.redrawAll || OverlayClient::AnyEnabled() || width != im.lastWidth ||
               height != im.lastHeight;
    const bool onCanvas = im.retained && !im.software;
    if (onCanvas && !im.UseCanvas(width, height)) {
        im.retained = false; // no render targets here: every frame is drawn whole
        all = true;
    }
    im.lastWidth = width;
    im.lastHeight = height;
    im.redrawAll = false;
    bool changed = true;
    if (im.retained) {
        im.dirty.BeginFrame();
        for (const DrawItem& it : im.items)
            if (it.visible) im.dirty.Add(Impl::Signature(it), it.covers);
        if (all)
            im.dirty.Accept();
        else if (!im.dirty.Compare(width, height))
            all = true;
    }
    if (all) {
        im.Clear(nullptr);
        for (const DrawItem& it : im.items)
            im.Draw(it);
        OverlaySlot() = this;
        OverlayClient::DrawAll();
        OverlaySlot() = nullptr;
    } else {
        changed = !im.dirty.Rects().empty();
        for (const PixelRect& area : im.dirty.Rects()) {
            const SDL_Rect clip{area.x, area.y, area.w, area.h};
            SDL_RenderSetClipRect(im.r, &clip);
            im.Clear(&area);
            for (const DrawItem& it : im.items)
                if (it.visible && it.covers.Overlaps(area)) im.Draw(it);
            ++im.building.regions;
            im.building.regionPixels += static_cast<int>(area.Area());
        }
        SDL_RenderSetClipRect(im.r, nullptr);
    }
    if (onCanvas) {
        SDL_SetRenderTarget(im.r, nullptr);
        if (changed) SDL_RenderCopy(im.r, im.canvas, nullptr, nullptr);
    }

    im.building.wholeFrame = all;
    im.building.textRasterised = im.glyphs->rendered;
    im.building.cachedTexts = im.glyphs->Glyphs();
    const RasterStore::Stats& rs = im.rasters->GetStats();
    im.building.artMade = rs.made;
    im.building.artLoaded = rs.loaded;
    im.building.artTextures = rs.textures;
    im.stats = im.building;
    return changed;
}

void Renderer::RedrawAll() {
    _impl->redrawAll = true;
}

int Renderer::LoadSvgFile(const std::string& path, int pixelWidth, int pixelHeight) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log("Image missing: {}", path);
        return -1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return _impl->FromSvg(text.str(), pixelWidth, pixelHeight, path);
}

int Renderer::LoadSvgText(std::string_view svg, int pixelWidth, int pixelHeight) {
    return _impl->FromSvg(svg, pixelWidth, pixelHeight, "inline SVG");
}

int Renderer::LoadImage(const Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        Log("Could not make a texture of a picture: its size and pixels disagree");
        return -1;
    }
    // The surface borrows the pixels; the texture copies them before the surface goes.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                           image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    return _impl->FromSurface(s, "a downloaded picture");
}

void Renderer::FreeTexture(int texture) {
    SDL_Texture* t = _impl->Texture(texture);
    if (!t) return;
    SDL_DestroyTexture(t);
    _impl->textures[static_cast<std::size_t>(texture)] = nullptr;
    _impl->freeIds.push_back(texture);
}

bool Renderer::TextureSize(int texture, int* width, int* height) const {
    SDL_Texture* t = _impl->Texture(texture);
    if (!t) return false;
    return SDL_QueryTexture(t, nullptr, nullptr, width, height) == 0;
}

void Renderer::DrawLabel(float x, float y, float w, float h, std::string_view text, int fontPixels,
                         Color color, TextAlign align) {
    if (text.empty() || fontPixels < 1) return;
    float ax = x;
    if (align == TextAlign::Center) ax = x + w * 0.5f;
    if (align == TextAlign::Right) ax = x + w;
    DrawItem label{};
    if (_impl->LayOutText(text, ax, y + h * 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, static_cast<float>(fontPixels),
                          align, false, false, label))
        _impl->DrawLaidOutText(text, label, color, false);
}

void Renderer::PrefetchArt(int art, int width, int height) {
    _impl->rasters->Prefetch(art, width, height);
}

void Renderer::FinishArt() {
    _impl->rasters->Finish();
}

const Renderer::Stats& Renderer::LastFrameStats() const {
    return _impl->stats;
}

// ---- the game-facing texture calls of platform/Graphics.hpp ----

bool HasRenderer() {
    return Renderer::Active() != nullptr;
}

int LoadSvgTexture(const std::string& path, int pixelWidth, int pixelHeight) {
    Renderer* r = Renderer::Active();
    return r ? r->LoadSvgFile(path, pixelWidth, pixelHeight) : -1;
}

int LoadImageTexture(const Image& image) {
    Renderer* r = Renderer::Active();
    return r ? r->LoadImage(image) : -1;
}

void FreeTexture(int texture) {
    if (Renderer* r = Renderer::Active()) r->FreeTexture(texture);
}

void PrefetchArt(int art, int pixelWidth, int pixelHeight) {
    if (Renderer* r = Renderer::Active()) r->PrefetchArt(art, pixelWidth, pixelHeight);
}

namespace Gui {
void Label(Screen::Rect rect, std::string_view text, int fontPixels, Color color, TextAlign align) {
    if (Renderer* r = OverlaySlot())
        r->DrawLabel(rect.x, rect.y, rect.w, rect.h, text, fontPixels, color, align);
}
} // namespace Gui

} // namespace gt
