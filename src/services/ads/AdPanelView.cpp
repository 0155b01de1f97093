// The ad panel's objects and their texts.
#include "services/ads/AdPanelView.hpp"

#include "platform/Scene.hpp"
#include "presentation/atlas/Sprites.hpp"

#include <fmt/format.h>

#include <cmath>

namespace {

// Above every popup and HUD layer.
constexpr int kOrder = 1000;

gt::Node* Sprite(gt::Node* parent, const char* name, const char* sprite, gt::Vector2 pos, gt::Vector2 size,
                 gt::Color color, int order) {
    gt::Node* n = parent->CreateChild(name);
    n->localPosition = {pos.x, pos.y, 0};
    // The sprite part has to exist before its fields are written through it.
    n->sprite.emplace();
    n->sprite->sprite = bridge::UiSprite(sprite);
    n->sprite->size = size;
    n->sprite->color = color;
    n->sprite->sortingOrder = order;
    return n;
}

gt::Node* Text(gt::Node* parent, const char* name, gt::Vector2 pos, float size, gt::Color color, int order) {
    gt::Node* n = parent->CreateChild(name);
    n->localPosition = {pos.x, pos.y, 0};
    n->text.emplace();
    n->text->fontSize = size;
    n->text->color = color;
    n->text->sortingOrder = order;
    return n;
}

} // namespace

// Builds every object once and leaves the root hidden; the panel's events afterwards only change
// texts and switch the root on or off.
AdPanelView::AdPanelView(gt::Node* canvas, AdPanel& panel) : _panel(panel) {
    _root = canvas->CreateChild("AdPanel");
    // Wide and tall enough to cover the canvas in any window shape.
    Sprite(_root, "Backdrop", "ad_backdrop", {0, 0}, {4000, 4000}, gt::Color::White(), kOrder);
    // The card and the button share one order above the backdrop, and the texts lie one higher, so
    // that no text ends up behind its own background.
    Sprite(_root, "Card", "panel", {0, 60}, {640, 560}, gt::Color::White(), kOrder + 1);
    _tag = Text(_root, "Tag", {0, 270}, 24, {0.7f, 0.78f, 0.95f, 1}, kOrder + 2);
    _headline = Text(_root, "Headline", {0, 170}, 52, gt::Color::White(), kOrder + 2);
    _body = Text(_root, "Body", {0, 75}, 26, {0.88f, 0.92f, 1, 1}, kOrder + 2);
    _body2 = Text(_root, "Body2", {0, 35}, 26, {0.88f, 0.92f, 1, 1}, kOrder + 2);
    _countdown = Text(_root, "Countdown", {0, -80}, 40, {1, 0.86f, 0.35f, 1}, kOrder + 2);
    Sprite(_root, "CloseButton", "button", CloseButtonCentre, CloseButtonSize, gt::Color::White(),
           kOrder + 1);
    gt::Node* label = Text(_root, "CloseText", CloseButtonCentre, 34, gt::Color::White(), kOrder + 2);
    label->text->text = "Close";
    _root->SetActive(false);
    // Registered last, when all the nodes that the callbacks write to exist.
    _panel.SetView(this);
}

AdPanelView::~AdPanelView() {
    // The panel holds a plain pointer to this view, so it must be unset here, while the panel
    // still exists. The nodes stay with the canvas.
    _panel.SetView(nullptr);
}

void AdPanelView::Refresh(const AdPanel& panel) {
    const bool rewarded = panel.GetKind() == AdPanel::Kind::Rewarded;
    // An interstitial with a zero countdown passes through here twice within one Open: first
    // counting, as "0", then done, which empties the text.
    if (panel.GetState() == AdPanel::State::Counting)
        _countdown->text->text = rewarded ? fmt::format("Reward in {}", panel.ShownSeconds())
                                          : fmt::format("{}", panel.ShownSeconds());
    else
        _countdown->text->text = rewarded ? "Reward earned!" : "";
}

void AdPanelView::OnAdPanelOpened(const AdPanel& panel) {
    const AdPanel::Content& c = panel.GetContent();
    _tag->text->text = c.personalised ? "AD - personalised" : "AD";
    _headline->text->text = c.headline;
    // Texts do not wrap: a long line is split at the space nearest its middle.
    const std::size_t mid = c.body.size() / 2;
    // Example: a body of 40 characters has its middle at 20. With spaces at 15 and 22 the
    // distances are 5 and 2, so the cut is 22: the first line gets 22 characters, the second the
    // 17 after the space. On a tie the later space wins. If only one side has a space, that one is
    // used; with none the body stays on one line, as does one of 34 characters or fewer.
    const std::size_t before = c.body.rfind(' ', mid), after = c.body.find(' ', mid);
    std::size_t cut = std::string::npos;
    if (c.body.size() > 34)
        cut = (after == std::string::npos || (before != std::string::npos && mid - before < after - mid))
                  ? before
                  : after;
    _body->text->text = cut == std::string::npos ? c.body : c.body.substr(0, cut);
    // Written even when there is no second line, so that the previous ad's text does not remain.
    _body2->text->text = cut == std::string::npos ? std::string() : c.body.substr(cut + 1);
    Refresh(panel);
    _root->SetActive(true);
}

void AdPanelView::OnAdPanelChanged(const AdPanel& panel) {
    Refresh(panel);
}

void AdPanelView::OnAdPanelClosed() {
    _root->SetActive(false);
}

// With the centre at (0, -300) and a size of 260 by 88, the button takes x from -130 to 130 and y
// from -344 to -256, edges included. Close calls back into OnAdPanelClosed, so the root is already
// hidden when this returns true for the closing press.
bool AdPanelView::PressAt(gt::Vector2 p) {
    if (!_panel.IsOpen()) return false;
    if (std::abs(p.x - CloseButtonCentre.x) <= CloseButtonSize.x * 0.5f &&
        std::abs(p.y - CloseButtonCentre.y) <= CloseButtonSize.y * 0.5f)
        _panel.Close();
    return true;
}
