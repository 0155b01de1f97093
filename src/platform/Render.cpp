// Scene drawing with SDL_Renderer: a reusable draw list sorted by space and
// sorting order, sprites rotated and tinted at the exact size of their art's
// rasters, text from glyphs rendered once per size.
#include "platform/Render.hpp"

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
};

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

    void Collect(const Node& n, const Affine& parent, std::uint8_t space) {
        if (!n.ActiveSelf()) return;
        const Affine m = parent * Affine::Of(n);
        if (n.sprite && n.sprite->enabled && n.sprite->sprite &&
            (n.sprite->sprite->texture >= 0 || n.sprite->sprite->art >= 0) && n.sprite->color.a > 0.0f)
            items.push_back(DrawItem{&n, m, static_cast<std::uint32_t>(items.size()), n.sprite->sortingOrder,
                                     space, ItemKind::Sprite});
        if (n.text && !n.text->text.empty() && n.text->color.a > 0.0f)
            items.push_back(DrawItem{&n, m, static_cast<std::uint32_t>(items.size()), n.text->sortingOrder,
                                     space, ItemKind::Text});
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

    void DrawText(std::string_view text, float ox, float oy, float scaleY, float dirX, float dirY,
                  float angle, float fontUnits, const Color& color, TextAlign align, bool bold,
                  bool outline) {
        const float px = fontUnits * scaleY;
        if (px < 1.0f || !glyphs) return;
        // Glyphs at exactly the shown size, so the text is copied 1:1.
        const GlyphText::Style fill{static_cast<int>(std::lround(px)), bold, false};
        int w = 0, h = 0;
        if (!glyphs->Measure(text, fill, &w, &h)) return;
        float shift = 0.0f; // from the anchor to the text's centre along its baseline
        if (align == TextAlign::Left) shift = static_cast<float>(w) * 0.5f;
        if (align == TextAlign::Right) shift = -static_cast<float>(w) * 0.5f;
        const Vector2 centre{ox + dirX * shift, oy + dirY * shift};
        const auto corner = [&](int bw, int bh, int* x, int* y) {
            *x = static_cast<int>(std::lround(centre.x - static_cast<float>(bw) * 0.5f));
            *y = static_cast<int>(std::lround(centre.y - static_cast<float>(bh) * 0.5f));
        };
        if (outline) {
            // The dark rim: the same text stroked, centred on the same point, under the fill.
            const GlyphText::Style rim{fill.pixels, bold, true};
            int ow = 0, oh = 0, x = 0, y = 0;
            if (glyphs->Measure(text, rim, &ow, &oh)) {
                corner(ow, oh, &x, &y);
                glyphs->Draw(text, rim, x, y, Color{0, 0, 0, color.a * 0.85f}, angle, centre);
            }
        }
        int x = 0, y = 0;
        corner(w, h, &x, &y);
        glyphs->Draw(text, fill, x, y, color, angle, centre);
        ++building.texts;
    }

    void DrawSceneText(const DrawItem& it) {
        const TextRenderer& tr = *it.node->text;
        const Placement p = Place(it.m, it.space);
        DrawText(tr.text, p.ox, p.oy, p.sy, p.dirX, p.dirY, p.angle, tr.fontSize, tr.color, tr.align, tr.bold,
                 tr.outline);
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

void Renderer::DrawFrame(const Node* worldRoot, const Node* canvasRoot) {
    Impl& im = *_impl;
    ++im.frame;
    im.building = {};
    SDL_SetRenderDrawColor(im.r, ToByte(im.clear.r), ToByte(im.clear.g), ToByte(im.clear.b), 255);
    SDL_RenderClear(im.r);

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
    for (DrawItem& it : im.items)
        if (it.kind == ItemKind::Sprite) im.ResolveSprite(it);
    if (im.rasters->MustWait()) {
        // Art that has nothing to show yet is made now, all of it at once on the workers.
        im.rasters->Wait();
        for (DrawItem& it : im.items)
            if (it.kind == ItemKind::Sprite && !it.exact) im.ResolveSprite(it);
    }
    for (const DrawItem& it : im.items) {
        if (it.kind == ItemKind::Sprite)
            im.DrawSprite(it);
        else
            im.DrawSceneText(it);
    }

    OverlaySlot() = this;
    OverlayClient::DrawAll();
    OverlaySlot() = nullptr;

    im.building.textRasterised = im.glyphs->rendered;
    im.building.cachedTexts = im.glyphs->Glyphs();
    const RasterStore::Stats& rs = im.rasters->GetStats();
    im.building.artMade = rs.made;
    im.building.artLoaded = rs.loaded;
    im.building.artTextures = rs.textures;
    im.stats = im.building;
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
    _impl->DrawText(text, ax, y + h * 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, static_cast<float>(fontPixels), color,
                    align, false, false);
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
