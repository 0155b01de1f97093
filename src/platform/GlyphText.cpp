// Glyph textures per font size, the whole-string layout rules of SDL_ttf (pen advances without
// kerning, the ink box, the stroke's margin, centred lines) and the kept / passing font sizes.
#include "platform/GlyphText.hpp"

#include "platform/Assets.hpp"
#include "platform/Log.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <functional>
#include <string_view>

namespace gt {
namespace {

// The game's own fonts, copied into the asset folder by the build.
constexpr const char* kFontBold = "fonts/DejaVuSans-Bold.ttf";
constexpr const char* kFontRegular = "fonts/DejaVuSans.ttf";

// A size asked for in this many frames in a row is a steady one (a label), else it is passing
// through (a text whose scale is animated).
constexpr std::uint32_t kSteadyFrames = 3;
constexpr std::size_t kSteadyFaces = 16;
constexpr std::size_t kPassingFaces = 4;
constexpr std::size_t kMaxFaces = 32;
// Rendered when a face first draws a digit in a tint (at the start of the next frame, so the
// game's first picture waits only for the glyphs it shows): a clock or a score then shows every
// value without rendering (and allocating for) a glyph it has not shown before. A face that only
// ever draws words (a title, a button) holds none of them.
constexpr std::string_view kWarmGlyphs = "0123456789:,.+-x ";

bool IsDigit(std::uint32_t cp) {
    return cp >= '0' && cp <= '9';
}

int OutlinePixels(int pixels) {
    return std::max(1, pixels / 14);
}

// The next code point of UTF-8 text (U+FFFD for a broken sequence); advances `i`.
std::uint32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : -1;
    if (extra < 0) return 0xfffd;
    std::uint32_t cp = b & (0x3fu >> extra);
    for (; extra > 0; --extra) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) return 0xfffd;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3f);
    }
    return cp;
}

} // namespace

GlyphText::GlyphText(SDL_Renderer* renderer) : _renderer(renderer) {
    _ready = TTF_WasInit() > 0;
    _faces.reserve(kSteadyFaces + kPassingFaces + 1);
    _warm.reserve(kMaxFaces);
}

void GlyphText::BeginFrame(std::uint64_t frame) {
    _frame = frame;
    if (!_warm.empty()) RenderWarmDigits();
}

void GlyphText::RenderWarmDigits() {
    for (const WarmDigits& w : _warm)
        for (auto& f : _faces)
            if (f->key == w.key) {
                for (const char c : kWarmGlyphs)
                    if (Glyph* g = GlyphOf(*f, static_cast<unsigned char>(c))) TextureOf(*f, *g, w.kind);
                break;
            } // a face closed meanwhile starts again with its first digit when it comes back
    _warm.clear();
}

GlyphText::~GlyphText() {
    for (auto& f : _faces)
        Close(f);
    for (Font& f : _fonts)
        if (f.font) TTF_CloseFont(f.font);
}

TTF_Font* GlyphText::Use(const Face& face) {
    Font& f = _fonts[face.bold ? 1 : 0];
    if (!f.font) {
        f.font = TTF_OpenFont(AssetPath(face.bold ? kFontBold : kFontRegular).c_str(), face.pixels);
        if (!f.font) {
            if (!_missingLogged) Log("Font missing ({}): texts are not drawn", TTF_GetError());
            _missingLogged = true;
            return nullptr;
        }
        f.pixels = face.pixels;
    }
    if (f.pixels != face.pixels) {
        if (TTF_SetFontSize(f.font, face.pixels) != 0) {
            Log("Font size {} not set ({})", face.pixels, TTF_GetError());
            f.pixels = 0;
            return nullptr;
        }
        f.pixels = face.pixels;
    }
    if (f.outline != face.outline) {
        TTF_SetFontOutline(f.font, face.outline);
        f.outline = face.outline;
    }
    return f.font;
}

void GlyphText::Close(std::unique_ptr<Face>& face) {
    if (!face) return;
    for (auto& [cp, g] : face->glyphs)
        for (SDL_Texture* t : g.textures)
            if (t) {
                SDL_DestroyTexture(t);
                --_textures;
            }
    for (Measured& m : _measured)
        if (m.key == face->key) m = Measured{};
    face.reset();
}

GlyphText::Face* GlyphText::FaceFor(const Style& style) {
    if (!_ready) return nullptr;
    const int pixels = std::clamp(style.pixels, 1, 512);
    const int key = pixels * 4 + (style.bold ? 2 : 0) + (style.outline ? 1 : 0);
    const std::uint32_t seen = _sightings.See(key, _frame);
    for (auto& f : _faces)
        if (f->key == key) {
            f->lastFrame = _frame;
            f->frames = seen;
            return f.get();
        }
    // A new size: it takes the place of the least recently used one of its kind when full.
    const bool steady = seen >= kSteadyFrames;
    std::size_t ofKind = 0;
    std::unique_ptr<Face>* oldest = nullptr;
    for (auto& f : _faces) {
        if ((f->frames >= kSteadyFrames) != steady) continue;
        ++ofKind;
        if (!oldest || f->lastFrame < (*oldest)->lastFrame) oldest = &f;
    }
    // A face drawn in this very frame stays (the first frames open every size at once, all still
    // passing); the kind then runs over its bound for a while, up to a hard limit.
    const bool full = ofKind >= (steady ? kSteadyFaces : kPassingFaces);
    if (oldest && ((full && (*oldest)->lastFrame != _frame) || _faces.size() >= kMaxFaces)) {
        Close(*oldest);
        _faces.erase(std::remove(_faces.begin(), _faces.end(), nullptr), _faces.end());
    }
    auto face = std::make_unique<Face>();
    face->key = key;
    face->pixels = pixels;
    face->bold = style.bold;
    face->outline = style.outline ? OutlinePixels(pixels) : 0;
    TTF_Font* font = Use(*face);
    if (!font) return nullptr;
    face->height = TTF_FontHeight(font) + 2 * face->outline;
    face->lineSkip = TTF_FontLineSkip(font);
    face->lastFrame = _frame;
    face->frames = seen;
    face->glyphs.reserve(64);
    _faces.push_back(std::move(face));
    return _faces.back().get();
}

GlyphText::Glyph* GlyphText::GlyphOf(Face& face, std::uint32_t cp) {
    if (auto it = face.glyphs.find(cp); it != face.glyphs.end()) return &it->second;
    TTF_Font* font = Use(face);
    if (!font) return nullptr;
    Glyph g;
    if (TTF_GlyphMetrics32(font, cp, &g.minx, &g.maxx, nullptr, nullptr, &g.advance) != 0) {
        cp = 0xfffd; // a code point the font lacks is drawn as the replacement mark
        if (auto it = face.glyphs.find(cp); it != face.glyphs.end()) return &it->second;
        if (TTF_GlyphMetrics32(font, cp, &g.minx, &g.maxx, nullptr, nullptr, &g.advance) != 0) return nullptr;
    }
    g.codepoint = cp;
    Glyph* made = &face.glyphs.emplace(cp, g).first->second;
    if (!face.warmMetrics && IsDigit(cp)) {
        // A clock or a score measured before it is drawn (a label fitted to its box) meets
        // every digit's metrics here at once, not one new digit a second.
        face.warmMetrics = true;
        for (const char c : kWarmGlyphs)
            GlyphOf(face, static_cast<unsigned char>(c));
    }
    return made;
}

SDL_Texture* GlyphText::TextureOf(Face& face, Glyph& g, int kind) {
    if (g.textures[kind] || g.blank) return g.textures[kind];
    if (!(face.warmKinds & (1u << kind)) && IsDigit(g.codepoint)) {
        face.warmKinds |= 1u << kind;
        _warm.push_back({face.key, kind});
    }
    TTF_Font* font = Use(face);
    SDL_Surface* s =
        font ? TTF_RenderGlyph32_Blended(font, g.codepoint, SDL_Color{255, 255, 255, 255}) : nullptr;
    if (!s) {
        g.blank = true;
        return nullptr;
    }
    g.width = s->w;
    g.height = s->h;
    SDL_Texture* t = SDL_CreateTextureFromSurface(_renderer, s);
    SDL_FreeSurface(s);
    if (t) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        ++rendered;
    }
    g.textures[kind] = t;
    if (t) ++_textures;
    return t;
}

template <typename Place> int GlyphText::LayOutLine(Face& face, std::string_view line, Place place) {
    // As SDL_ttf measures a string: pens advance glyph by glyph; the box spans the ink and the
    // last pen position (plus the stroke on both sides), starting at the leftmost ink if that is
    // left of the first pen. A glyph's own texture starts at its ink when the ink is left of its
    // pen, at its pen otherwise.
    int pen = 0, inkMin = 0, inkMax = 0;
    for (std::size_t i = 0; i < line.size();) {
        Glyph* g = GlyphOf(face, NextCodePoint(line, i));
        if (!g) continue;
        inkMin = std::min(inkMin, pen + g->minx);
        inkMax = std::max(inkMax, pen + g->maxx);
        pen += g->advance;
    }
    const int width = std::max(pen + 2 * face.outline, inkMax) - inkMin;
    pen = -inkMin;
    for (std::size_t i = 0; i < line.size();) {
        Glyph* g = GlyphOf(face, NextCodePoint(line, i));
        if (!g) continue;
        place(*g, pen - std::max(0, -g->minx));
        pen += g->advance;
    }
    return width;
}

bool GlyphText::Measure(std::string_view text, const Style& style, int* width, int* height) {
    Face* face = FaceFor(style);
    if (!face || text.empty()) return false;
    const std::uint64_t hash = std::hash<std::string_view>{}(text);
    Measured& memo =
        _measured[(hash ^ static_cast<std::uint64_t>(face->key) * 0x9e3779b97f4a7c15ull) % kMeasured];
    if (memo.key == face->key && memo.hash == hash) {
        *width = memo.width;
        *height = memo.height;
        return memo.width > 0;
    }
    int lines = 0, widest = 0;
    for (std::size_t start = 0; start <= text.size(); ++lines) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        widest =
            std::max(widest, LayOutLine(*face, text.substr(start, end - start), [](const Glyph&, int) {}));
        start = end + 1;
    }
    *width = widest;
    *height = (lines - 1) * face->lineSkip + face->height;
    memo = {hash, face->key, *width, *height};
    return widest > 0;
}

void GlyphText::Draw(std::string_view text, const Style& style, int x, int y, const Color& tint, float angle,
                     Vector2 pivot) {
    int w = 0, h = 0;
    if (!Measure(text, style, &w, &h)) return;
    Face* face = FaceFor(style);
    const auto byte = [](float v) {
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    const Uint8 r = byte(tint.r), g = byte(tint.g), b = byte(tint.b), a = byte(tint.a);
    const int tintKind = ((r & g & b) != 255 ? 1 : 0) | (a != 255 ? 2 : 0);
    int top = y;
    for (std::size_t start = 0; start <= text.size();
         start = std::min(text.find('\n', start), text.size()) + 1) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        const int lineWidth = LayOutLine(*face, line, [](Glyph&, int) {});
        const int left = x + (w - lineWidth) / 2;
        LayOutLine(*face, line, [&](Glyph& glyph, int gx) {
            SDL_Texture* texture = TextureOf(*face, glyph, tintKind);
            if (!texture) return; // no ink (a space)
            SDL_SetTextureColorMod(texture, r, g, b);
            SDL_SetTextureAlphaMod(texture, a);
            const SDL_Rect dst{left + gx, top, glyph.width, glyph.height};
            if (angle == 0.0f) {
                SDL_RenderCopy(_renderer, texture, nullptr, &dst);
                return;
            }
            const SDL_FRect fdst{static_cast<float>(dst.x), static_cast<float>(dst.y),
                                 static_cast<float>(dst.w), static_cast<float>(dst.h)};
            const SDL_FPoint centre{pivot.x - fdst.x, pivot.y - fdst.y};
            SDL_RenderCopyExF(_renderer, texture, nullptr, &fdst, angle, &centre, SDL_FLIP_NONE);
        });
        top += face->lineSkip;
    }
}

} // namespace gt
