// The look of the interface in one place: the palette every panel, button and
// text takes its colours from, the type scale, the spacing steps and the names of
// the interface art. The SVG art under assets/art/UI is drawn in these colours
// (tools/art/make_ui_art.py reads the palette from this file).
#pragma once
#include "platform/Math.hpp"

#include <cstdint>
#include <string_view>

namespace gt::ui::theme {

constexpr Color Hex(std::uint32_t rgb, float alpha = 1.0f) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
            static_cast<float>(rgb & 0xff) / 255.0f, alpha};
}

// ---- palette ----
// Night blues and violets carry the game's dusk-over-the-sea mood; light paper
// panels hold the popups' contents; gold rims and candy-bright buttons say "press me".
namespace palette {
inline constexpr Color Ink = Hex(0x1B1040);       // outlines of all art, rims of light texts
inline constexpr Color Night = Hex(0x241A5E);     // dark panels, HUD plates
inline constexpr Color Dusk = Hex(0x3C2C94);      // the lighter end of dark panels
inline constexpr Color Paper = Hex(0xFFF6E6);     // popup bodies (top)
inline constexpr Color PaperDeep = Hex(0xF4DDC4); // popup bodies (bottom), rows
inline constexpr Color Lilac = Hex(0xB8A4FF);     // inner rims, separators on dark panels
inline constexpr Color Gold = Hex(0xFFD23F);      // frame rims, coins, stars, highlights
inline constexpr Color Amber = Hex(0xF0901A);     // the shaded side of gold
inline constexpr Color Leaf = Hex(0x5CD83C);      // primary buttons (play, retry, OK), switches on
inline constexpr Color LeafDeep = Hex(0x1F7A2C);
inline constexpr Color Sky = Hex(0x3FB4FF); // secondary buttons, round icon buttons
inline constexpr Color SkyDeep = Hex(0x1652B0);
inline constexpr Color Coral = Hex(0xFF5468); // close buttons, refusals, warnings
inline constexpr Color CoralDeep = Hex(0x9C1630);
inline constexpr Color Rose = Hex(0xFF5FA8); // title ribbons, praise
inline constexpr Color RoseDeep = Hex(0xA81E6A);
inline constexpr Color Mint = Hex(0x45E6C0);    // focus ring, fresh accents
inline constexpr Color Steel = Hex(0x8E95B8);   // disabled and switched-off parts
inline constexpr Color TextInk = Hex(0x3A2466); // body text on paper
inline constexpr Color White = Hex(0xFFFFFF);
// Dims behind popups.
inline constexpr Color Shade = Hex(0x0B0620, 0.62f);
} // namespace palette

// Colours the game's rules name, kept with the palette so every screen reads them here.
namespace rules {
inline constexpr Color TimerNormal{0.0f, 0.9f, 1.0f, 1.0f}; // the Blitz countdown
inline constexpr Color TimerLast10s{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Disabled{0.6f, 0.6f, 0.6f, 1.0f};      // bomb controls without a bomb
inline constexpr Color RankMine{1.0f, 0.4823f, 0.749f, 1.0f}; // the player's own ranking row
inline constexpr Color RankOther{0.2549f, 0.4901f, 0.7647f, 1.0f};
inline constexpr Color SettingOff = Hex(0x6D7B6C); // an "OFF" label in the settings
} // namespace rules

// ---- type scale ----
// Sizes in reference pixels of the 720-wide canvas, a major-third scale (x1.25)
// from the body size 32. Light texts on art carry an ink rim and a soft drop
// shadow; texts on paper carry neither.
enum class TextStyle {
    Display, // 96: the biggest numbers (a final score)
    Hero,    // 78: title words over the board
    Title,   // 62: popup titles on their ribbons
    Heading, // 50: scores and counters in the HUD and popups
    Label,   // 40: button labels
    Body,    // 32: sentences on paper
    Caption, // 26: secondary lines, list details
    Micro,   // 20: fine print
};

struct TypeFace {
    float size; // reference pixels
    bool bold;
    Color color; // the glyphs
    bool rim;    // an ink rim around the glyphs (its width follows the size)
    Color rimColor;
    float shadow; // drop of the shadow under a rimmed text in reference pixels; 0: none
};

constexpr TypeFace Type(TextStyle s) {
    using namespace palette;
    switch (s) {
    case TextStyle::Display:
        return {96, true, White, true, Ink, 6};
    case TextStyle::Hero:
        return {78, true, White, true, Ink, 5};
    case TextStyle::Title:
        return {62, true, White, true, Ink, 4};
    case TextStyle::Heading:
        return {50, true, White, true, Ink, 3};
    case TextStyle::Label:
        return {40, true, White, true, Ink, 3};
    case TextStyle::Body:
        return {32, true, TextInk, false, Ink, 0};
    case TextStyle::Caption:
        return {26, false, TextInk, false, Ink, 0};
    case TextStyle::Micro:
        return {20, false, TextInk, false, Ink, 0};
    }
    return {32, true, TextInk, false, Ink, 0};
}

// ---- spacing and sizes (reference pixels) ----
namespace space {
inline constexpr float Tight = 8;
inline constexpr float Gap = 16;    // between neighbouring controls
inline constexpr float Margin = 24; // from a screen or panel edge
inline constexpr float Section = 40;
} // namespace space

namespace size {
inline constexpr float ButtonHeight = 112; // primary and secondary buttons
inline constexpr float ButtonWidth = 320;
inline constexpr float WideButtonWidth = 440;
inline constexpr float RoundButton = 112;     // round icon buttons in the lobby and HUD
inline constexpr float SmallRoundButton = 88; // close buttons, small icons
inline constexpr float PopupWidth = 640;
inline constexpr float SwitchWidth = 148, SwitchHeight = 72;
inline constexpr float TabHeight = 84;
inline constexpr float RowHeight = 96; // list rows (rankings, shop)
} // namespace size

// How long interface motion takes (seconds of interface time).
namespace motion {
inline constexpr float Press = 0.06f;  // a button dips
inline constexpr float Toggle = 0.14f; // a switch's knob slides
inline constexpr float Popup = 0.22f;  // a popup pops in or out
inline constexpr float Fade = 0.18f;
} // namespace motion

// ---- art (assets/art/UI; sprites by file name) ----
// Panels marked nine-slice carry their slice insets in the SVG root
// (data-slice="left top right bottom", art units) and stretch to any size.
namespace art {
inline constexpr std::string_view PopupFrame = "popup_frame";           // nine-slice: the popup body
inline constexpr std::string_view PopupRibbon = "popup_ribbon";         // nine-slice: the title banner
inline constexpr std::string_view PanelDark = "panel";                  // nine-slice: HUD plates
inline constexpr std::string_view PanelInset = "panel_inset";           // nine-slice: wells on paper
inline constexpr std::string_view Row = "row";                          // nine-slice: list rows
inline constexpr std::string_view RowMine = "row_mine";                 // nine-slice: the player's row
inline constexpr std::string_view Dim = "dim";                          // nine-slice: plain fill to tint
inline constexpr std::string_view FocusRing = "focus_ring";             // nine-slice: keyboard focus
inline constexpr std::string_view ButtonPrimary = "button_primary";     // nine-slice
inline constexpr std::string_view ButtonSecondary = "button_secondary"; // nine-slice
inline constexpr std::string_view ButtonDanger = "button_danger";       // nine-slice
inline constexpr std::string_view ButtonRound = "button_round";         // a round blank to put an icon on
inline constexpr std::string_view ButtonClose = "button_close";
inline constexpr std::string_view TabOn = "tab_on";   // nine-slice
inline constexpr std::string_view TabOff = "tab_off"; // nine-slice
inline constexpr std::string_view SwitchOn = "switch_on";
inline constexpr std::string_view SwitchOff = "switch_off";
inline constexpr std::string_view SwitchKnob = "switch_knob";
inline constexpr std::string_view SliderTrack = "slider_track"; // nine-slice
inline constexpr std::string_view SliderFill = "slider_fill";   // nine-slice
inline constexpr std::string_view SliderKnob = "slider_knob";
} // namespace art

} // namespace gt::ui::theme
