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

Color Multiply(const Color& x, const Color& y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}

std::uint32_t Rgba(const Color& c) {
    return static_cast<std::uint32_t>(ToByte(c.r)) << 24 | static_cast<std::uint32_t>(ToByte(c.g)) << 16 |
           static_cast<std::uint32_t>(ToByte(c.b)) << 8 | ToByte(c.a);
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
    std::uint64_t serial = 0;      // names those pixels for good (0: not art of the store)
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
    // The renderer's colour times the tints of the object and its ancestors, and the clip
    // rectangle the object lies in (-1: none).
    Color color{};
    int clip = -1;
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
    std::vector<SDL_Rect> clips;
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

    static SDL_Surface* SvgSurface(std::string_view svg, int w, int h, std::string_view what) {
        // The SVG reader leaks a little on text that is no SVG at all; such text never reaches it.
        if (svg.find("<svg") == std::string_view::npos) {
            Log("Could not rasterise {}: not an SVG document", what);
            return nullptr;
        }
        SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
        if (!rw) return nullptr;
        SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, std::max(1, w), std::max(1, h));
        SDL_RWclose(rw);
        return s;
    }

    // Splits one length into three spans: the two ends keep their size where they
    // fit and shrink in proportion where they do not.
    static void Spans(int total, int lead, int trail, int out[4]) {
        if (lead + trail > total && lead + trail > 0) {
            lead = lead * total / (lead + trail);
            trail = total - lead;
        }
        out[0] = 0;
        out[1] = lead;
        out[2] = total - trail;
        out[3] = total;
    }

    int NineSlice(std::string_view svg, int artW, int artH, SliceInsets in, int w, int h) {
        SDL_Surface* src = SvgSurface(svg, artW, artH, "a nine-slice panel");
        if (!src) return -1;
        SDL_Surface* dst =
            SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, src->format->format);
        if (!dst) {
            SDL_FreeSurface(src);
            return -1;
        }
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
        const int l = std::clamp(in.left, 0, src->w), r0 = std::clamp(in.right, 0, src->w - l);
        const int t = std::clamp(in.top, 0, src->h), b0 = std::clamp(in.bottom, 0, src->h - t);
        int sx[4], sy[4], dx[4], dy[4];
        Spans(src->w, l, r0, sx);
        Spans(src->h, t, b0, sy);
        Spans(dst->w, l, r0, dx);
        Spans(dst->h, t, b0, dy);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                SDL_Rect from{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
                SDL_Rect to{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
                if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) continue;
                if (from.w == to.w && from.h == to.h)
                    SDL_BlitSurface(src, &from, dst, &to);
                else
                    SDL_SoftStretchLinear(src, &from, dst, &to);
            }
        SDL_FreeSurface(src);
        return FromSurface(dst, "a nine-slice panel");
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

    // The screen rectangle of a clip (its bounding box), cut by the enclosing clip;
    // returns its index, or -2 when nothing of it is left.
    int PushClip(const Affine& m, const ClipRect& c, std::uint8_t space, int enclosing) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const float sx : {-0.5f, 0.5f})
            for (const float sy : {-0.5f, 0.5f}) {
                const Vector2 local{c.center.x + c.size.x * sx, c.center.y + c.size.y * sy};
                const Vector2 p = m.Apply(local);
                const Vector2 s =
                    space == 0 ? Camera::Main().WorldToScreenPoint({p.x, p.y, 0}) : Canvas::ToScreen(p);
                x0 = std::min(x0, s.x);
                y0 = std::min(y0, s.y);
                x1 = std::max(x1, s.x);
                y1 = std::max(y1, s.y);
            }
        SDL_Rect r{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), 0, 0};
        r.w = static_cast<int>(std::lround(x1)) - r.x;
        r.h = static_cast<int>(std::lround(y1)) - r.y;
        if (enclosing >= 0) {
            SDL_Rect cut;
            if (!SDL_IntersectRect(&r, &clips[static_cast<std::size_t>(enclosing)], &cut)) return -2;
            r = cut;
        }
        if (r.w <= 0 || r.h <= 0) return -2;
        clips.push_back(r);
        return static_cast<int>(clips.size()) - 1;
    }

    void Collect(const Node& n, const Affine& parent, std::uint8_t space, const Color& parentTint, int clip) {
        if (!n.ActiveSelf()) return;
        const Color tint = Multiply(parentTint, n.tint);
        if (tint.a <= 0.0f) return; // a faded-out group draws nothing
        const Affine m = parent * Affine::Of(n);
        if (n.clip) {
            clip = PushClip(m, *n.clip, space, clip);
            if (clip == -2) return;
        }
        if (n.sprite && n.sprite->enabled && n.sprite->sprite &&
            (n.sprite->sprite->texture >= 0 || n.sprite->sprite->art >= 0) && n.sprite->color.a > 0.0f) {
            items.push_back(Item(n, m, n.sprite->sortingOrder, space, ItemKind::Sprite));
            items.back().color = Multiply(n.sprite->color, tint);
            items.back().clip = clip;
        }
        if (n.text && !n.text->text.empty() && n.text->color.a > 0.0f) {
            items.push_back(Item(n, m, n.text->sortingOrder, space, ItemKind::Text));
            items.back().color = Multiply(n.text->color, tint);
            items.back().clip = clip;
        }
        for (const auto& c : n.Children())
            Collect(*c, m, space, tint, clip);
    }

    // The part of an item's cover inside its clip rectangle.
    void ClipCover(DrawItem& it) const {
        if (it.clip < 0 || !it.visible) return;
        const SDL_Rect& c = clips[static_cast<std::size_t>(it.clip)];
        const int x0 = std::max(it.covers.x, c.x), y0 = std::max(it.covers.y, c.y);
        const int x1 = std::min(it.covers.x + it.covers.w, c.x + c.w);
        const int y1 = std::min(it.covers.y + it.covers.h, c.y + c.h);
        if (x1 <= x0 || y1 <= y0) {
            it.visible = false;
            return;
        }
        it.covers = {x0, y0, x1 - x0, y1 - y0};
    }

    // The transform moved to a point of the object's own frame.
    static Affine At(Affine m, Vector2 offset) {
        if (offset.x != 0.0f || offset.y != 0.0f) {
            const Vector2 c = m.Apply(offset);
            m.tx = c.x;
            m.ty = c.y;
        }
        return m;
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
        if (m.b == 0.0f && m.c == 0.0f && m.a > 0.0f) {
            // Not turned (the usual case): no trigonometry.
            return {origin.x, origin.y, m.a * k, std::abs(m.d) * k, 0.0f, 1.0f, 0.0f, m.d < 0};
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
        const Placement p = Place(At(it.m, sr.offset), it.space);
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
            const Color& c = it.color;
            const int tintKind =
                ((ToByte(c.r) & ToByte(c.g) & ToByte(c.b)) != 255 ? 1 : 0) | (ToByte(c.a) != 255 ? 2 : 0);
            const RasterStore::Pick pick = rasters->Find(sr.sprite->art, it.pixelW, it.pixelH, tintKind);
            it.texture = pick.texture;
            it.pixels = pick.pixels;
            it.serial = pick.serial;
            it.exact = pick.exact;
            it.opaque = pick.opaque;
        } else {
            it.texture = Texture(sr.sprite->texture);
            it.pixels = nullptr;
            it.serial = 0;
            it.exact = false;
            it.opaque = false;
            // A texture made for the size it is drawn at (a nine-slice panel) is copied 1:1
            // when it is within half a pixel of it.
            int tw = 0, th = 0;
            if (it.texture && it.angle == 0.0f && !it.mirrored &&
                SDL_QueryTexture(it.texture, nullptr, nullptr, &tw, &th) == 0 &&
                std::abs(it.w - static_cast<float>(tw)) < 0.5f &&
                std::abs(it.h - static_cast<float>(th)) < 0.5f) {
                it.exact = true;
                it.pixelW = tw;
                it.pixelH = th;
                it.left = static_cast<int>(std::lround(it.cx - static_cast<float>(tw) * 0.5f));
                it.top = static_cast<int>(std::lround(it.cy - static_cast<float>(th) * 0.5f));
            }
        }
        it.visible = it.texture && it.w > 0.0f && it.h > 0.0f;
        if (it.angle == 0.0f && !it.mirrored)
            it.covers = {it.left, it.top, it.pixelW, it.pixelH};
        else
            it.covers =
                TurnedCover(it.cx - it.w * 0.5f, it.cy - it.h * 0.5f, it.w, it.h, it.angle, {it.cx, it.cy});
        ClipCover(it);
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
            const Color& c = it.color;
            h = Mix(h, reinterpret_cast<std::uintptr_t>(it.texture));
            h = Mix(h, (static_cast<std::uint64_t>(ToByte(c.r)) << 24) | (ToByte(c.g) << 16) |
                           (ToByte(c.b) << 8) | ToByte(c.a) | (it.exact ? 1ull << 32 : 0));
            std::uint32_t cx, cy;
            std::memcpy(&cx, &it.cx, 4);
            std::memcpy(&cy, &it.cy, 4);
            // Upright copies land on whole pixels (covers says where); a turned one moves with its
            // exact centre.
            if (it.angle != 0.0f || it.mirrored) h = Mix(h, (static_cast<std::uint64_t>(cx) << 32) | cy);
        } else {
            const TextRenderer& tr = *it.node->text;
            const Color& c = it.color;
            h = Mix(h, std::hash<std::string_view>{}(tr.text));
            h = Mix(h, (static_cast<std::uint64_t>(Rgba(tr.outlineColor)) << 16) ^
                           static_cast<std::uint64_t>(std::lround(tr.shadow * 16.0f)));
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
        const Color& c = it.color;
        // An opaque picture drawn without transparency replaces what is under it: no blending.
        const bool replace = it.opaque && ToByte(c.a) == 255;
        SDL_SetTextureBlendMode(it.texture, replace ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        if (!it.exact) {
            ++building.spritesScaled;
            if (scaler && it.pixels && it.angle == 0.0f && !it.mirrored) {
                const SDL_Rect dst{it.left, it.top, it.pixelW, it.pixelH};
                const Uint8 cr = ToByte(c.r), cg = ToByte(c.g), cb = ToByte(c.b), ca = ToByte(c.a);
                const int tintKind = ((cr & cg & cb) != 255 ? 1 : 0) | (ca != 255 ? 2 : 0);
                if (scaler->Draw(it.pixels, it.serial, dst, cr, cg, cb, ca, tintKind)) {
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

    // The drop of a text's shadow in whole pixels (upright rimmed texts only); 0: none.
    static int ShadowDrop(const DrawItem& t, const TextRenderer& tr) {
        if (tr.shadow <= 0.0f || t.rimBox.Empty() || t.angle != 0.0f) return 0;
        return std::max(1, static_cast<int>(std::lround(tr.shadow * t.textPixels / tr.fontSize)));
    }

    void DrawLaidOutText(std::string_view text, const DrawItem& t, const Color& color, bool bold,
                         const Color& rimColor = Color{0, 0, 0, 0.85f}, int shadowDrop = 0) {
        if (!t.rimBox.Empty()) {
            const GlyphText::Style rim{t.textPixels, bold, true};
            // A soft drop shadow: the rim again, a few whole pixels lower.
            if (shadowDrop > 0)
                glyphs->Draw(text, rim, t.rimBox.x, t.rimBox.y + shadowDrop,
                             Color{rimColor.r, rimColor.g, rimColor.b, color.a * 0.38f});
            glyphs->Draw(text, rim, t.rimBox.x, t.rimBox.y,
                         Color{rimColor.r, rimColor.g, rimColor.b, rimColor.a * color.a}, t.angle, t.pivot);
        }
        glyphs->Draw(text, {t.textPixels, bold, false}, t.fillBox.x, t.fillBox.y, color, t.angle, t.pivot);
        ++building.texts;
    }

    void ResolveText(DrawItem& it) {
        const TextRenderer& tr = *it.node->text;
        const Placement p = Place(At(it.m, tr.offset), it.space);
        it.visible = LayOutText(tr.text, p.ox, p.oy, p.sy, p.dirX, p.dirY, p.angle, tr.fontSize, tr.align,
                                tr.bold, tr.outline, it);
        if (it.visible) it.covers.h += ShadowDrop(it, tr);
        ClipCover(it);
    }

    void DrawSceneText(const DrawItem& it) {
        const TextRenderer& tr = *it.node->text;
        DrawLaidOutText(tr.text, it, it.color, tr.bold, tr.outlineColor, ShadowDrop(it, tr));
    }

    // Draws an item inside `area` (null: the whole target) and its own clip rectangle.
    // Whether the first item drawn over `area` replaces every pixel of it (an opaque picture
    // copied 1:1, unclipped and without transparency, such as the background), so clearing the
    // area first would change nothing.
    bool FirstReplaces(const PixelRect& area) const {
        for (const DrawItem& it : items) {
            if (!it.visible || !it.covers.Overlaps(area)) continue;
            return it.kind == ItemKind::Sprite && it.exact && it.opaque && ToByte(it.color.a) == 255 &&
                   it.angle == 0.0f && !it.mirrored && it.clip < 0 && it.left <= area.x && it.top <= area.y &&
                   it.left + it.pixelW >= area.x + area.w && it.top + it.pixelH >= area.y + area.h;
        }
        return false;
    }

    void Draw(const DrawItem& it, const SDL_Rect* area = nullptr) {
        if (!it.visible) return;
        const bool clipped = it.clip >= 0;
        if (clipped) {
            SDL_Rect cut = clips[static_cast<std::size_t>(it.clip)];
            if (area && !SDL_IntersectRect(area, &clips[static_cast<std::size_t>(it.clip)], &cut)) return;
            SDL_RenderSetClipRect(r, &cut);
        }
        if (it.kind == ItemKind::Sprite)
            DrawSprite(it);
        else
            DrawSceneText(it);
        if (clipped) SDL_RenderSetClipRect(r, area);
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
    // On the software renderer, rasters come in the target's own layout: opaque ones copy as
    // plain rows, the rest blend through SDL's fast paths.
    ArtRasteriser::Formats formats;
    if (software) {
        SDL_Surface* surface = nullptr;
        if (SDL_Window* w = SDL_RenderGetWindow(target)) surface = SDL_GetWindowSurface(w);
        const Uint32 f = surface ? surface->format->format : static_cast<Uint32>(SDL_PIXELFORMAT_UNKNOWN);
        if (f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888) {
            formats.opaque = f;
            formats.blended = SDL_PIXELFORMAT_ARGB8888;
        }
    }
    _impl->rasters = std::make_unique<RasterStore>(
        target,
        options.artTiming == Options::ArtTiming::Immediate ? RasterStore::Mode::Immediate
                                                           : RasterStore::Mode::Deferred,
        std::move(cache), std::clamp(cores - 1, 1, 6), software, formats);
    if (software) _impl->scaler = std::make_unique<SoftScaler>(target);
    _impl->rasters->SetBudget(options.artBudgetBytes);
    _impl->retained = options.retained;
    _impl->software = software;
    _impl->items.reserve(4096);
    _impl->clips.reserve(64);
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
    im.glyphs->rendered = 0; // the digits rendered ahead at the start of the frame count too
    im.glyphs->BeginFrame(im.frame);
    OverlayClient::PrepareAll(); // retained graphics catch up (and may rasterise) before collection
    im.items.clear();
    im.clips.clear();
    const Affine identity{};
    if (worldRoot) im.Collect(*worldRoot, identity, 0, Color::White(), -1);
    if (canvasRoot) im.Collect(*canvasRoot, identity, 1, Color::White(), -1);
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
            if (!im.FirstReplaces(area)) {
                im.Clear(&area);
                ++im.building.regionsCleared;
            }
            for (const DrawItem& it : im.items)
                if (it.visible && it.covers.Overlaps(area)) im.Draw(it, &clip);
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

int Renderer::LoadNineSliceSvgText(std::string_view svg, int artWidth, int artHeight, SliceInsets insets,
                                   int width, int height) {
    return _impl->NineSlice(svg, artWidth, artHeight, insets, width, height);
}

bool Renderer::MeasureText(std::string_view text, int pixels, bool bold, int* width, int* height) {
    return _impl->glyphs &&
           _impl->glyphs->Measure(text, GlyphText::Style{std::max(1, pixels), bold, false}, width, height);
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

void Renderer::PreloadArt(int art, int width, int height) {
    _impl->rasters->Preload(art, width, height);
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

int LoadSvgTextTexture(std::string_view svg, int pixelWidth, int pixelHeight) {
    Renderer* r = Renderer::Active();
    return r ? r->LoadSvgText(svg, pixelWidth, pixelHeight) : -1;
}

int LoadNineSliceTexture(std::string_view svg, int artPixelWidth, int artPixelHeight, SliceInsets insets,
                         int pixelWidth, int pixelHeight) {
    Renderer* r = Renderer::Active();
    return r ? r->LoadNineSliceSvgText(svg, artPixelWidth, artPixelHeight, insets, pixelWidth, pixelHeight)
             : -1;
}

bool MeasureText(std::string_view text, int pixels, bool bold, int* width, int* height) {
    Renderer* r = Renderer::Active();
    return r && r->MeasureText(text, pixels, bold, width, height);
}

bool TextureSize(int texture, int* width, int* height) {
    Renderer* r = Renderer::Active();
    return r && r->TextureSize(texture, width, height);
}

void PrefetchArt(int art, int pixelWidth, int pixelHeight) {
    if (Renderer* r = Renderer::Active()) r->PrefetchArt(art, pixelWidth, pixelHeight);
}

void PreloadArt(int art, int pixelWidth, int pixelHeight) {
    if (Renderer* r = Renderer::Active()) r->PreloadArt(art, pixelWidth, pixelHeight);
}

namespace Gui {
void Label(Screen::Rect rect, std::string_view text, int fontPixels, Color color, TextAlign align) {
    if (Renderer* r = OverlaySlot())
        r->DrawLabel(rect.x, rect.y, rect.w, rect.h, text, fontPixels, color, align);
}
} // namespace Gui

} // namespace gt
