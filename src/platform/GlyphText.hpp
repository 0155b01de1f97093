// Text drawn glyph by glyph at exactly the pixel size it is shown: each glyph of each font size
// is rendered once (by SDL_ttf) into its own texture, and a text is laid out from the glyphs'
// metrics the way SDL_ttf lays out a whole string, so changing text (a clock, a score) renders
// nothing new and allocates nothing once its glyphs exist. Lines break at '\n' and are centred.
//
// Font sizes asked for in a few frames in a row are kept (up to a bound); sizes an animation only passes
// through share a few short-lived slots, so they never push the steady ones out.
//
// Lifetime: owned by a renderer, destroyed before its SDL_Renderer; needs SDL_ttf started for
// as long as it lives. Main thread only.
#pragma once
#include "platform/Math.hpp"
#include "platform/Sightings.hpp"

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace gt {

class GlyphText {
public:
    struct Style {
        int pixels = 16;
        bool bold = true;
        bool outline = false; // the dark rim drawn behind an outlined text (a stroked font)
    };

    explicit GlyphText(SDL_Renderer* renderer);
    ~GlyphText();
    GlyphText(const GlyphText&) = delete;
    GlyphText& operator=(const GlyphText&) = delete;

    // Starts a frame (font sizes are counted per frame); renders the digits of faces that drew
    // their first digit in the frame before.
    void BeginFrame(std::uint64_t frame);

    // The size of the text's box, as SDL_ttf would render the whole string. False when there is
    // no font (logged once) or nothing to draw.
    bool Measure(std::string_view text, const Style& style, int* width, int* height);
    // Draws the text's box with its top-left corner at (x, y), glyphs tinted by `tint`; turned
    // by `angle` degrees (clockwise, as SDL turns) about the screen point `pivot` when not zero.
    void Draw(std::string_view text, const Style& style, int x, int y, const Color& tint, float angle = 0,
              Vector2 pivot = {});

    // Glyphs rendered anew since the counter was last reset, and glyph textures held.
    int rendered = 0;
    int Glyphs() const { return _textures; }

private:
    // A glyph has one texture per kind of tint it is drawn with (white or coloured, opaque or
    // not): the software renderer rebuilds a texture's blitter, allocating, whenever its tint
    // switches between those kinds, as it would every frame for a glyph shared by two texts.
    static constexpr int kTintKinds = 4;
    struct Glyph {
        SDL_Texture* textures[kTintKinds] = {};
        std::uint32_t codepoint = 0;
        int width = 0, height = 0; // the textures' size; 0 for a glyph with no ink (a space)
        int minx = 0, maxx = 0, advance = 0;
        bool blank = false; // SDL_ttf renders nothing for it
    };
    struct Face {
        int key = 0; // pixels * 4 + bold * 2 + outline
        int pixels = 0;
        bool bold = false;
        int height = 0, lineSkip = 0, outline = 0;
        std::unordered_map<std::uint32_t, Glyph> glyphs;
        std::uint64_t lastFrame = 0;
        std::uint32_t frames = 0;
        unsigned warmKinds = 0;   // tint kinds whose digits are rendered after the first digit
        bool warmMetrics = false; // the digits' metrics were read with the first digit's
    };
    struct IntHash {
        std::size_t operator()(int k) const {
            return static_cast<std::size_t>(k) * 0x9e3779b97f4a7c15ull >> 20;
        }
    };

    // One open font per weight, set to the size and stroke of the face that asks (opening a
    // FreeType and HarfBuzz face per size would hold a copy of the font's tables for each).
    struct Font {
        TTF_Font* font = nullptr;
        int pixels = 0, outline = 0;
    };

    Face* FaceFor(const Style& style);
    TTF_Font* Use(const Face& face);
    Glyph* GlyphOf(Face& face, std::uint32_t codepoint);
    SDL_Texture* TextureOf(Face& face, Glyph& glyph, int tintKind);
    // Width of one line and where each glyph's pen position puts it; calls `place(glyph, x)`.
    template <typename Place> int LayOutLine(Face& face, std::string_view line, Place place);
    void Close(std::unique_ptr<Face>& face);
    void RenderWarmDigits();

    // Box sizes of recent texts, so a steady label is not laid out again every frame.
    struct Measured {
        std::uint64_t hash = 0;
        int key = -1;
        int width = 0, height = 0;
    };
    static constexpr std::size_t kMeasured = 256;
    Measured _measured[kMeasured];

    SDL_Renderer* _renderer;
    int _textures = 0;
    bool _ready = false;
    bool _missingLogged = false;
    std::uint64_t _frame = 0;
    Font _fonts[2]; // regular, bold
    std::vector<std::unique_ptr<Face>> _faces;
    // Faces (by key) and tint kinds whose digits are due at the start of the next frame.
    struct WarmDigits {
        int key = 0, kind = 0;
    };
    std::vector<WarmDigits> _warm;
    Sightings<int, IntHash, 256> _sightings; // how often each size was asked for
};

} // namespace gt
