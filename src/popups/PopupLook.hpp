// The look every popup shares, in one place: a shade over the whole window that
// takes the presses meant for what lies beneath, a paper panel with a ribbon
// carrying the title, a round close button, and the few kinds of contents
// popups hold (texts, icons, buttons), all in the theme's palette and type scale.
#pragma once
#include "platform/Math.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Picture.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Theme.hpp"
#include "platform/ui/Widget.hpp"

#include <string>
#include <string_view>

namespace popup {

struct Frame {
    gt::ui::Widget* display = nullptr; // the popup's own object: modal, the size of its layer
    gt::ui::Widget* panel = nullptr;   // the paper body, where the contents go
    gt::ui::Text* title = nullptr;     // on the ribbon
    gt::ui::Button* close = nullptr;   // top right; null when the popup has none
};

enum class CloseButton { Yes, No };

// A popup called `name` under `layer`, its panel `panelSize` big in the middle of the layer.
Frame BuildFrame(gt::ui::Widget& layer, std::string name, gt::Vector2 panelSize, std::string_view title,
                 CloseButton close);

gt::ui::Text* AddText(gt::ui::Widget& parent, std::string name, gt::ui::theme::TextStyle style,
                      gt::ui::Align at, gt::Vector2 size, gt::Vector2 margin, std::string_view text = {});
// A picture kept at its own proportions inside `size` (an icon, a badge).
gt::ui::Picture* AddIcon(gt::ui::Widget& parent, std::string name, gt::ui::Align at, gt::Vector2 size,
                         gt::Vector2 margin, std::string_view art = {});
gt::ui::Button* AddButton(gt::ui::Widget& parent, std::string name, gt::ui::ButtonStyle style,
                          std::string_view label, gt::ui::Align at, gt::Vector2 size, gt::Vector2 margin,
                          std::string_view icon = {});

// A sprite of the item atlas (reward icons) by name, else the interface art of that name.
void ShowItemSprite(gt::ui::Picture& picture, std::string_view name);

} // namespace popup
