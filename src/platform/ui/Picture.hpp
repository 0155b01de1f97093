// A picture on the interface: interface art by name, or a sprite of the game's
// atlases, drawn by the renderer at the exact size it is shown. Nine-slice panels
// stretch to any size with their corners intact: a still panel is drawn from a
// raster of exactly its size, made once; while its size animates it reuses the
// last raster, stretched, and catches up when it settles.
#pragma once
#include "platform/ui/Widget.hpp"

#include <cstdint>
#include <string_view>

namespace gt::ui {

struct ArtEntry;

class Picture : public Widget {
public:
    Picture(Root& root, std::string name, std::string_view art = {});
    ~Picture() override;

    // Interface art by file name (see ArtLibrary::Find); empty: nothing drawn.
    void SetArt(std::string_view name);
    // A sprite of the atlases: drawn from the art of the same name when there is one,
    // else as the atlas rasterised it. Null: nothing drawn.
    void SetSprite(const Sprite* sprite);
    // A picture that is not art (a downloaded icon's texture), drawn as it is:
    // never looked up by name among the art.
    void SetTexture(const Sprite* sprite);
    std::string_view ArtName() const;
    const ArtEntry* GetPicture() const { return _pic; }
    // The rectangle becomes the art's own size (with pinned anchors).
    void SetNativeSize();
    // Draws the art as large as fits in the rectangle at its own proportions.
    void SetPreserveAspect(bool on);

    // The sprite drawn now (tests and inspection): the art, or a panel's raster.
    const Sprite* Drawn() const { return sprite->sprite; }
    // A nine-slice panel's raster; null for other art.
    const Sprite* Panel() const { return _panel; }
    void SyncGraphics(Vector2 pixelsPerUnit) override;

protected:
    void OnLayout() override;
    void OnLookChanged() override;
    void OnSortingOrderChanged() override;

private:
    Vector2 DrawSize() const;
    void DropPanel();

    const ArtEntry* _pic = nullptr;
    const Sprite* _other = nullptr; // an atlas sprite that is not interface art
    const Sprite* _panel = nullptr;
    Vector2 _panelScale{0, 0};  // pixels per unit the panel was made for
    int _wantW = 0, _wantH = 0; // the size asked for in the previous frame
    std::uint32_t _panelTint = 0, _wantTint = 0;
    bool _preserveAspect = false;
};

} // namespace gt::ui
