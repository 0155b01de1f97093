// The full-screen panel an advertisement of the local network is shown on: the
// ad's text, a countdown, and a close button that works at any time. A rewarded
// ad grants its reward when the countdown reaches zero (5 s by default); closed
// before that, it grants nothing. An interstitial has no reward and by default
// no countdown. The panel counts frame time, so a paused game pauses the ad.
//
// The panel is the model; drawing is a view's job (IAdPanelView), told when the
// panel opens, when what it shows changes (state or whole seconds left) and
// when it closes. While the panel is open the game under it takes no input.
//
// Lifetime: main thread only. The view must outlive the panel or be unset.
#pragma once
#include <functional>
#include <string>

class AdPanel;

class IAdPanelView {
public:
    virtual ~IAdPanelView() = default;
    virtual void OnAdPanelOpened(const AdPanel& panel) = 0;
    virtual void OnAdPanelChanged(const AdPanel& panel) = 0;
    virtual void OnAdPanelClosed() = 0;
};

class AdPanel {
public:
    enum class Kind { Interstitial, Rewarded };
    enum class State { Hidden, Counting, Done };
    struct Settings {
        float rewardedSeconds = 5.0f;     // watched this long, a rewarded ad grants its reward
        float interstitialSeconds = 0.0f; // countdown shown on an interstitial (closable throughout)
    };
    struct Content {
        std::string headline;
        std::string body;
        bool personalised = false; // the player consented to personalised advertising
    };
    // What the panel tells the network, on the main thread.
    struct Outcome {
        std::function<void()> opened;
        std::function<void()> earned; // rewarded only, at most once
        std::function<void()> closed;
    };

    AdPanel();
    explicit AdPanel(Settings settings) : _settings(settings) {}

    void SetView(IAdPanelView* view) { _view = view; }
    const Settings& GetSettings() const { return _settings; }

    // Opens the panel over the game; false (nothing changes) while one is open.
    bool Open(Kind kind, Content content, Outcome outcome);
    // Once per frame with the frame's duration.
    void Update(float dt);
    // The close button (and the back key).
    void Close();

    bool IsOpen() const { return _state != State::Hidden; }
    State GetState() const { return _state; }
    Kind GetKind() const { return _kind; }
    const Content& GetContent() const { return _content; }
    double SecondsLeft() const { return _left; }
    // The countdown as shown: whole seconds, rounded up ("5", "4", ... "1").
    int ShownSeconds() const;
    bool RewardEarned() const { return _earned; }

private:
    Settings _settings;
    IAdPanelView* _view = nullptr;
    State _state = State::Hidden;
    Kind _kind = Kind::Interstitial;
    Content _content;
    Outcome _outcome;
    double _left = 0.0;
    bool _earned = false;
};
