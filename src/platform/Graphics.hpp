// What game code may ask of the renderer without knowing the backend: loading
// SVG art into textures, the canvas's reference-unit mapping, and the
// immediate-mode overlay (developer read-outs drawn on top of everything).
#pragma once
#include "platform/Input.hpp"
#include "platform/Math.hpp"
#include "platform/Scene.hpp"

#include <string>
#include <string_view>

namespace gt {

class World;

struct Image;

// ---- textures ----
// All calls go to the renderer of the running backend. Without one (unit tests
// that build no backend) loads return -1 and nothing is drawn.
bool HasRenderer();
// Rasterises an SVG file at exactly `pixelWidth` x `pixelHeight`; -1 (and one
// log line) when the file is missing or unreadable.
int LoadSvgTexture(const std::string& path, int pixelWidth, int pixelHeight);
// A texture of a decoded picture (a downloaded icon) at its own size; -1 without a renderer.
int LoadImageTexture(const Image& image);
int LoadSvgTextTexture(std::string_view svg, int pixelWidth, int pixelHeight);
void FreeTexture(int texture);
bool TextureSize(int texture, int* width, int* height);

// Nine-slice rebuilding: the art rasterised at its own size (artPixelWidth x
// artPixelHeight), its corners kept, edges and middle stretched to the new size.
// Insets are pixels of the art's raster.
struct SliceInsets {
    int left = 0, top = 0, right = 0, bottom = 0;
};
int LoadNineSliceTexture(std::string_view svg, int artPixelWidth, int artPixelHeight, SliceInsets insets,
                         int pixelWidth, int pixelHeight);

// The size of the box `text` is drawn in at a font of `pixels` (lines break at '\n');
// false without a renderer or fonts.
bool MeasureText(std::string_view text, int pixels, bool bold, int* width, int* height);
// Registered art (gt::Art) the game expects to draw at this size: the renderer makes it in the
// background, so it is ready when it first appears. Art is drawn at any size without this.
void PrefetchArt(int art, int pixelWidth, int pixelHeight);
// Registered art about to appear growing to this size from a smaller one (a pop-in): made at
// once, so the growing frames are drawn from it rather than from a small raster blown up.
void PreloadArt(int art, int pixelWidth, int pixelHeight);

// ---- canvas ----
// The user interface is laid out in a 720 x 1280 reference rectangle. It is scaled
// uniformly to fit the window (whichever of width or height is tighter) and
// centred. Canvas coordinates have their origin at the centre of the window,
// x to the right and y up, like world units.
namespace Canvas {
inline constexpr float ReferenceWidth = 720.0f;
inline constexpr float ReferenceHeight = 1280.0f;
// Window pixels per reference unit.
float Scale();
// The part of the canvas the window shows, in reference units (at least 720 x 1280
// in one direction, more in the other when the window's aspect differs).
Vector2 VisibleSize();
Vector2 ToScreen(Vector2 canvasPoint);
Vector2 FromScreen(Vector2 screenPoint);

// Portrait layouts fit windows from 9:21 (the tallest) to 9:16 (the widest).
// The portrait area is the window itself between those proportions, else the
// largest centred rectangle of the nearest one: landscape and square windows get
// bars at the sides, extra-tall ones at the top and bottom. The board's camera
// and every interface layout fit into it.
inline constexpr float TallestAspect = 9.0f / 21.0f; // width / height
inline constexpr float WidestAspect = 9.0f / 16.0f;
// In window pixels (y down).
Screen::Rect PortraitArea();
// In reference units: always 720 wide, 1280 to 1680 tall.
Vector2 PortraitSize();
} // namespace Canvas

// ---- immediate-mode overlay ----
// An overlay client is called once per rendered frame, after the scene, to draw
// labels in window pixels. Clients register with the current world on
// construction and leave it on destruction, on that world's thread.
class OverlayClient {
public:
    OverlayClient();
    OverlayClient(const OverlayClient&) = delete;
    OverlayClient& operator=(const OverlayClient&) = delete;
    virtual ~OverlayClient();

    virtual void OnGUI() = 0;
    // Before the scene of a frame is drawn (every client, enabled or not): retained
    // interface graphics bring themselves up to date here.
    virtual void BeforeDraw() {}
    bool overlayEnabled = true;

    // Renderer side: calls every enabled client of the current world in creation order.
    static void DrawAll();
    static bool AnyEnabled();
    // Renderer side: BeforeDraw of every client of the current world, in creation order.
    static void PrepareAll();

private:
    World* _world;
};

namespace Gui {
// A line of text inside `rect` (window pixels, y down), vertically centred,
// aligned by `align`. Outside an overlay pass, or without a renderer, it does nothing.
void Label(Screen::Rect rect, std::string_view text, int fontPixels, Color color,
           TextAlign align = TextAlign::Left);
} // namespace Gui

} // namespace gt
