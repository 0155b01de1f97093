// The ad panel's countdown, reward and close.
#include "services/ads/AdPanel.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

AdPanel::AdPanel() : AdPanel(Settings{}) {}

bool AdPanel::Open(Kind kind, Content content, Outcome outcome) {
    if (IsOpen()) return false;
    _kind = kind;
    _content = std::move(content);
    _outcome = std::move(outcome);
    _earned = false;
    _left = kind == Kind::Rewarded ? _settings.rewardedSeconds : _settings.interstitialSeconds;
    _state = State::Counting;
    if (_view) _view->OnAdPanelOpened(*this);
    if (_outcome.opened) _outcome.opened();
    Update(0.0f); // a countdown of zero ends at once
    return true;
}

int AdPanel::ShownSeconds() const {
    return _state == State::Counting ? static_cast<int>(std::ceil(_left - 1e-4)) : 0;
}

void AdPanel::Update(float dt) {
    if (_state != State::Counting) return;
    const int shownBefore = ShownSeconds();
    _left = std::max(0.0, _left - std::max(0.0f, dt));
    // Frame steps add up with rounding error; a countdown within a tenth of a
    // millisecond of zero has run out (300 steps of 1/60 s are five seconds).
    if (_left > 1e-4) {
        if (_view && ShownSeconds() != shownBefore) _view->OnAdPanelChanged(*this);
        return;
    }
    _left = 0.0;
    _state = State::Done;
    if (_kind == Kind::Rewarded) {
        _earned = true;
        if (_outcome.earned) _outcome.earned();
    }
    if (_view) _view->OnAdPanelChanged(*this);
}

void AdPanel::Close() {
    if (!IsOpen()) return;
    _state = State::Hidden;
    Outcome outcome = std::exchange(_outcome, {});
    if (_view) _view->OnAdPanelClosed();
    if (outcome.closed) outcome.closed();
}
