// Drawing a scene with an SDL_Renderer: the window's in the real backend, a
// software renderer on a surface in the headless one. Only backends include
// this header; game code reaches textures through platform/Graphics.hpp.
//
// Lifetime: the Renderer borrows the SDL_Renderer it is given (the backend
// creates it before and destroys it after). The most recently created Renderer
// of a world is that world's active one, which texture loads and overlay labels
// go to; destroying it frees every texture it loaded and hands activity back to
// the previous one.
#pragma once
#include "platform/Graphics.hpp"
#include "platform/Math.hpp"
#include "platform/Scene.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct SDL_Renderer;

namespace gt {

class World;

struct Image;

class Renderer {
public:
    struct Options {
        // Deferred: a new size of art is drawn scaled from another size until the workers have
        // made it (the window). Immediate: every frame waits for its exact sizes, so off-screen
        // frames do not depend on timing.
        enum class ArtTiming { Deferred, Immediate };
        ArtTiming artTiming = ArtTiming::Deferred;
        // Where rasters are kept between runs; empty: nowhere.
        std::string rasterCacheFolder;
        // Art textures held at most (the least recently drawn go first; they come back from the
        // disk cache).
        std::uint64_t artBudgetBytes = 24ull << 20;
        // Draw only what changed since the last frame, over the picture kept from it (the
        // window; off-screen frames are drawn whole).
        bool retained = false;
    };

    explicit Renderer(SDL_Renderer* target);
    Renderer(SDL_Renderer* target, Options options);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    static Renderer* Active();

    void SetClearColor(Color c);

    // One frame into the target: clear, the world objects through the main camera,
    // the canvas objects scaled from reference units, then the overlay clients.
    // Both roots may be null. Does not present. Uses gt::Screen as the output size.
    // Retained: only the rectangles where something changed are drawn again; returns
    // false when nothing did (the frame need not be presented). Otherwise true.
    bool DrawFrame(const Node* worldRoot, const Node* canvasRoot);
    // The next frame is drawn whole (the window was uncovered, the device reset).
    void RedrawAll();

    // Textures (ids index this renderer's table; -1 means none).
    int LoadSvgFile(const std::string& path, int pixelWidth, int pixelHeight);
    int LoadSvgText(std::string_view svg, int pixelWidth, int pixelHeight);
    int LoadImage(const Image& image);
    // The SVG rasterised at artWidth x artHeight, cut into nine parts by `insets`
    // (pixels of that raster) and rebuilt at width x height: corners as they are,
    // edges stretched along their length, the middle both ways.
    int LoadNineSliceSvgText(std::string_view svg, int artWidth, int artHeight, SliceInsets insets, int width,
                             int height);
    // The size of a text's box at `pixels` (as the scene's texts are drawn).
    bool MeasureText(std::string_view text, int pixels, bool bold, int* width, int* height);
    void FreeTexture(int texture);
    bool TextureSize(int texture, int* width, int* height) const;

    // Registered art (gt::Art) expected to be drawn at `width` x `height`: made in the background
    // once the first frame is out, so it is ready when it first appears.
    void PrefetchArt(int art, int width, int height);
    // Registered art about to be drawn at `width` x `height` after smaller sizes: made now.
    void PreloadArt(int art, int width, int height);
    // Waits until every art size asked for so far is made (tests).
    void FinishArt();

    // Immediate label in window pixels; only meaningful during the overlay pass.
    void DrawLabel(float x, float y, float w, float h, std::string_view text, int fontPixels, Color color,
                   TextAlign align);

    struct Stats {
        int sprites = 0;        // sprites drawn in the last frame
        int spritesScaled = 0;  // ...of them not copied 1:1 (a stand-in while a size is made)
        int texts = 0;          // texts drawn in the last frame (scene and overlay)
        int textRasterised = 0; // glyphs that had to be rendered anew in the last frame
        int cachedTexts = 0;    // glyph textures held
        int artMade = 0;        // art rasters made from their SVG so far
        int artLoaded = 0;      // art rasters read from the disk cache so far
        int artTextures = 0;    // art textures held now
        bool wholeFrame = true; // the last frame was drawn whole
        int regions = 0;        // ...or in this many changed rectangles
        int regionPixels = 0;   // ...of this many pixels
        int regionsCleared = 0; // ...of them cleared first (the rest lie under an opaque picture)
    };
    const Stats& LastFrameStats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    Renderer* _previous = nullptr;
    World* _world = nullptr; // where it is the active renderer
};

} // namespace gt
