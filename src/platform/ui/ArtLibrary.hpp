// Interface art by name, and the nine-slice panels made from it. Plain art is
// drawn by the renderer from its registered SVG at the exact size it appears; a
// nine-slice panel (art whose root carries data-slice="left top right bottom")
// keeps its corners at the interface's pixel scale while its edges and middle
// stretch, so it is rebuilt here for each size (and tint) it is shown at, once,
// and shared by the widgets showing it. Panels nobody shows are kept for a while,
// so a popup that opens again finds its panels ready.
//
// Lifetime: panel textures belong to the running renderer; the library must be
// destroyed while it exists.
#pragma once
#include "platform/Graphics.hpp"
#include "platform/Math.hpp"
#include "platform/Scene.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace gt::ui {

// One SVG drawing of the art folders.
struct ArtEntry {
    std::string name;
    Sprite sprite; // registered art, drawn by the renderer at any size
    Vector2 size;  // its drawing size (the viewBox) in art units, which are reference units
    bool nineSlice = false;
    float slice[4] = {}; // left, top, right, bottom insets in art units
    std::shared_ptr<const std::string> svg;
};

class ArtLibrary {
public:
    ArtLibrary() = default;
    ~ArtLibrary();
    ArtLibrary(const ArtLibrary&) = delete;
    ArtLibrary& operator=(const ArtLibrary&) = delete;

    // The art called `name`, from assets/art/UI, else art/Item, else art/Fx (file
    // name without ".svg"). Null, with one log line per name, when there is none.
    const ArtEntry* Find(std::string_view name);

    // The nine-slice panel of `pic` at w x h pixels with corners at `pixelsPerUnit`
    // (or null without a renderer). Widgets drawing it in different tints (`tint`,
    // any key of the tint) get panels of their own: a texture drawn in one kind of
    // tint each frame keeps the software renderer from rebuilding its copy setup
    // (which allocates). Every AcquirePanel is matched by one Release.
    const Sprite* AcquirePanel(const ArtEntry& pic, int w, int h, float pixelsPerUnit,
                               std::uint32_t tint = 0);
    void Release(const Sprite* panel);

    // Panels made so far (a still screen makes none) and panels held now.
    int PanelsMade() const { return _made; }
    std::size_t PanelsHeld() const { return _panels.size(); }

private:
    struct Panel {
        Sprite sprite;
        const ArtEntry* pic = nullptr;
        int w = 0, h = 0;
        int corner = 0; // corner scale in 1/256 pixels per unit
        std::uint32_t tint = 0;
        int users = 0;
        std::uint64_t released = 0;
    };
    void Trim();

    std::map<std::string, ArtEntry, std::less<>> _pictures;
    std::set<std::string, std::less<>> _missing;
    std::vector<std::unique_ptr<Panel>> _panels;
    std::uint64_t _clock = 0;
    int _made = 0;
};

} // namespace gt::ui
