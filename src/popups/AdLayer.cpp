// The advertisement's layout, its countdown text, and its clock.
#include "popups/AdLayer.hpp"

#include "platform/Frame.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Picture.hpp"
#include "platform/ui/Root.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Theme.hpp"
#include "popups/PopupLook.hpp"
#include "popups/PopupText.hpp"

using namespace gt::ui;
namespace pal = gt::ui::theme::palette;

// Builds the widgets once and leaves them hidden; later openings only change their text and
// visibility.
AdLayer::AdLayer(gt::ui::Root& ui, AdPanel& panel) : _panel(panel) {
    Widget* layer = ui.AddLayer("Ad", LayerOrder, Fit::Window);
    _root = layer->Add<Widget>("AdPanel");
    _root->Stretch();
    _root->modal = true;
    auto* backdrop = _root->Add<Picture>("Backdrop", "ad_backdrop");
    backdrop->Stretch();
    backdrop->raycastTarget = true;

    // The ad itself sits in the portrait area, whatever the window's shape.
    Widget* area = _root->Add<Widget>("Area");
    area->SetFit(Fit::SafeArea);
    area->Stretch();
    auto* card = area->Add<Picture>("Card", theme::art::PanelDark);
    card->Place(Align::Center, {640, 620}, {0, 40});
    _tag = popup::AddText(*card, "Tag", theme::TextStyle::Caption, Align::TopLeft, {360, 40}, {30, 26});
    _tag->SetAlign(gt::TextAlign::Left);
    _tag->SetColor(pal::Lilac);
    _headline = popup::AddText(*card, "Headline", theme::TextStyle::Hero, Align::Top, {580, 110}, {0, 110});
    _body = popup::AddText(*card, "Body", theme::TextStyle::Body, Align::Top, {560, 170}, {0, 250});
    _body->SetWrap(true);
    _body->SetColor(pal::White);
    _countdown =
        popup::AddText(*card, "Countdown", theme::TextStyle::Heading, Align::Bottom, {560, 70}, {0, 50});
    _countdown->SetColor(pal::Gold);
    _close = popup::AddButton(*area, "Close", ButtonStyle::Close, {}, Align::TopRight,
                              {theme::size::SmallRoundButton, theme::size::SmallRoundButton}, {24, 24});
    // The button closes the panel and does not hide the widgets itself; hiding is left to
    // OnAdPanelClosed.
    _close->AddListener([this] { _panel.Close(); });
    _root->SetActive(false);
    // Registered last, because the view callbacks use the widgets created above.
    _panel.SetView(this);
}

// Detaches from the panel so that it keeps no pointer to a destroyed view; the panel must still
// exist here.
AdLayer::~AdLayer() {
    _panel.SetView(nullptr);
}

// Passes the frame's time to the panel only while it is open.
void AdLayer::Update() {
    if (_panel.IsOpen()) _panel.Update(gt::Frame::DeltaTime());
}

// While counting, a rewarded ad shows "Reward in 3" and other kinds just the number. Afterwards
// the text is "Reward earned!" or empty.
void AdLayer::Refresh(const AdPanel& panel) {
    const bool rewarded = panel.GetKind() == AdPanel::Kind::Rewarded;
    if (panel.GetState() == AdPanel::State::Counting)
        if (rewarded)
            popup::SetFormatted(*_countdown, "Reward in {}", panel.ShownSeconds());
        else
            popup::SetCount(*_countdown, panel.ShownSeconds());
    else
        _countdown->SetText(rewarded ? "Reward earned!" : "");
}

// Fills every text, countdown included, before showing the root, so nothing from an earlier ad
// appears.
void AdLayer::OnAdPanelOpened(const AdPanel& panel) {
    const AdPanel::Content& c = panel.GetContent();
    _tag->SetText(c.personalised ? "AD - personalised" : "AD");
    _headline->SetText(c.headline);
    _body->SetText(c.body);
    Refresh(panel);
    _root->SetActive(true);
}

// Only the countdown is redrawn; tag, headline and body stay as set on opening.
void AdLayer::OnAdPanelChanged(const AdPanel& panel) {
    Refresh(panel);
}

// Hides the widgets but keeps them for the next opening.
void AdLayer::OnAdPanelClosed() {
    _root->SetActive(false);
}
