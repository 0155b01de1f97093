// Building a popup's frame and contents from the theme.
#include "popups/PopupLook.hpp"

#include "presentation/atlas/Sprites.hpp"

using namespace gt::ui;
namespace pal = gt::ui::theme::palette;

namespace popup {

// The returned Frame only borrows: the widgets are owned by the tree under `layer`, so its
// pointers are good only as long as that layer stands.
Frame BuildFrame(Widget& layer, std::string name, gt::Vector2 panelSize, std::string_view title,
                 CloseButton close) {
    Frame f;
    f.display = layer.Add<Widget>(std::move(name));
    f.display->Stretch();
    f.display->modal = true;
    // The shade carries its colour in its art: an untinted picture blends quickly.
    auto* dim = f.display->Add<Picture>("Dim", "popup_shade");
    // The display is only as big as its layer, which may stop at the safe area, so the shade is
    // fitted to the window instead.
    dim->SetFit(Fit::Window);
    dim->Stretch();
    dim->raycastTarget = true;

    f.panel = f.display->Add<Widget>("Panel");
    f.panel->Place(Align::Center, panelSize, {0, -20});
    f.panel->Add<Picture>("Frame", theme::art::PopupFrame)->Stretch();
    auto* ribbon = f.panel->Add<Picture>("Ribbon", theme::art::PopupRibbon);
    ribbon->Place(Align::Top, {480, 132}, {0, -62});
    f.title = AddText(*ribbon, "Title", theme::TextStyle::Title, Align::Top, {380, 80}, {0, 14}, title);
    // With CloseButton::No, `f.close` stays null, so a caller may add a listener to it only when
    // it asked for the button.
    if (close == CloseButton::Yes) {
        f.close = f.panel->Add<Button>("Close", ButtonStyle::Close);
        f.close->Place(Align::TopRight, {theme::size::SmallRoundButton, theme::size::SmallRoundButton},
                       {-22, -22});
    }
    return f;
}

Text* AddText(Widget& parent, std::string name, theme::TextStyle style, Align at, gt::Vector2 size,
              gt::Vector2 margin, std::string_view text) {
    auto* t = parent.Add<Text>(std::move(name), text, style);
    t->Place(at, size, margin);
    // A long name or number is drawn smaller instead of spilling out of the box.
    t->SetShrinkToFit(true);
    return t;
}

Picture* AddIcon(Widget& parent, std::string name, Align at, gt::Vector2 size, gt::Vector2 margin,
                 std::string_view art) {
    auto* p = parent.Add<Picture>(std::move(name), art);
    p->Place(at, size, margin);
    p->SetPreserveAspect(true);
    return p;
}

Button* AddButton(Widget& parent, std::string name, ButtonStyle style, std::string_view label, Align at,
                  gt::Vector2 size, gt::Vector2 margin, std::string_view icon) {
    auto* b = parent.Add<Button>(std::move(name), style, label);
    b->Place(at, size, margin);
    // Without an icon the label keeps the place its style gave it.
    if (icon.empty()) return b;
    b->SetIcon(icon);
    if (!label.empty()) {
        // Icon and label side by side: the icon at the left of the face.
        const float h = size.y - 52;
        // On a button 100 high, h is 48: the icon runs from 30 to 78 and the label starts at 88,
        // leaving a gap of 10. The height must be above 52 for the icon to have a size.
        b->Icon().Place(Align::Left, {h, h}, {30, -4});
        b->Label().Stretch(h + 40, 8, 30, 18);
    }
    return b;
}

// The atlas is asked first, so its sprite wins when both hold the name.
void ShowItemSprite(Picture& picture, std::string_view name) {
    if (const gt::Sprite* s = bridge::ItemSprite(name))
        picture.SetSprite(s);
    else
        picture.SetArt(name);
}

} // namespace popup
