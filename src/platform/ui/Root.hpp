// The interface's controller: the top widget laid out in the letterboxed
// portrait area of the window, layers in sorting order, pointer routing (which
// widget a press goes to, and whether the interface took it, so the board can
// ignore it), keyboard focus (Tab and Shift+Tab move it over the buttons of the
// top-most layer, Enter activates), the animation pool on the interface clock and
// the interface art with its nine-slice panels.
//
// Each frame, as a per-frame update: follow the window's size, route the pointer
// and keys, run the clicks they caused, the animations and the widgets' ticks.
// Before each drawn frame: bring every widget's own rasters (texts, panels) to the
// size it is drawn at.
//
// Lifetime: builds its top widget under the canvas object it is given, which must
// outlive it (without one it keeps a root of its own). Destroy it before the
// backend, so its textures are freed while the renderer exists.
#pragma once
#include "platform/Behaviour.hpp"
#include "platform/Graphics.hpp"
#include "platform/InplaceFunction.hpp"
#include "platform/Input.hpp"
#include "platform/ui/Animation.hpp"
#include "platform/ui/ArtLibrary.hpp"
#include "platform/ui/Widget.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gt::ui {

class Picture;

class Root : public Behaviour, public OverlayClient {
public:
    // The interface clock: the seconds of this frame. By default the world's
    // interface time, which keeps running while the game is paused, so popups
    // animate over a stopped game (the root updates on that clock too).
    using Clock = InplaceFunction<float(), 16>;

    explicit Root(Node* canvasParent = nullptr, std::string name = "UI");
    ~Root() override;
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

    Widget& Top() const { return *_top; }
    Widget* Find(std::string_view path) const { return _top->Find(path); }
    // A full-size layer under the top widget; layers with a higher sorting order
    // draw and take presses above those with a lower one.
    Widget* AddLayer(std::string name, int sortingOrder, Fit fit = Fit::SafeArea);

    void SetClock(Clock clock);
    // The safe area in window pixels (a phone's notch and rounded corners); by
    // default the platform's (the whole window on a desktop).
    void SetSafeArea(std::optional<Screen::Rect> windowPixels);
    // The screen's rectangles in canvas units: the window, the portrait area, the
    // safe part of the portrait area.
    Rect FitRect(Fit fit) const;

    // ---- pointer and keys ----
    // Whether this frame's press went to the interface (a widget that takes presses,
    // or a modal layer that blocks them): the board ignores such a press. The same
    // answer before and after the interface's own update in the frame.
    bool PressConsumed() const;
    // Whether this frame's key went to the interface (Tab with something to focus,
    // Enter on a focused widget).
    bool KeyConsumed(Key key) const;
    // A press the interface took is still held.
    bool HoldsPointer() const { return _pressed != nullptr; }
    // The widget a press at this window point would go to: the top-most one that
    // takes presses, or the modal widget that blocks it; null for the board.
    Widget* WidgetAt(Vector2 windowPixels) const;
    Widget* Pressed() const { return _pressed; }

    // ---- focus ----
    Widget* Focused() const { return _focused; }
    void SetFocus(Widget* w);
    // The top-most open modal widget (its widgets are the ones Tab visits), else the top.
    Widget& FocusScope() const;
    // The keyboard focus ring, for tests and for screens that restyle it.
    Picture& FocusRing() const { return *_ring; }

    Animations& Anim() { return _anim; }
    ArtLibrary& Library() { return _library; }
    float DeltaTime() const { return _clock(); }

    // Asks for Tick(dt) once per frame while the widget is active.
    void WantTicks(Widget& w);

    // Called for every press that a button or toggle takes and for every Enter that
    // activates one: the press sound.
    InplaceFunction<void(Widget&), 32> onPress;

    // Presses closer than this to their start are taps; beyond it, inside a scroll
    // view, the press becomes a scroll (canvas units).
    static constexpr float DragThreshold = 14.0f;

    void Update() override;
    void BeforeDraw() override;
    void OnGUI() override {}

    // Widgets tell the root they are going away.
    void Forget(Widget& w);

private:
    void FollowScreen();
    void RoutePointer();
    void RouteKeys();
    void RunActivations();
    void MoveFocus(int direction);
    void Activate(Widget& w);
    bool FocusIsValid() const;
    void PlaceFocusRing();
    bool Inside(const Widget& w, Vector2 canvasPoint) const;
    Widget* DragTakerAbove(const Widget& w) const;
    // The top widget's children by drawing order, top-most first.
    int Layers(std::array<Widget*, 32>& out) const;
    bool Routed() const { return _routedInput == Input::Generation(); }

    std::unique_ptr<Node> _ownCanvas;
    Widget* _top = nullptr;
    Widget* _focusLayer = nullptr;
    Picture* _ring = nullptr;
    Clock _clock;
    std::optional<Screen::Rect> _safeArea;
    int _screenW = 0, _screenH = 0;
    Screen::Rect _safeSeen{};

    Widget* _pressed = nullptr;
    Vector2 _pressStart{}, _lastPointer{};
    Widget* _focused = nullptr;
    std::uint64_t _routedInput = ~0ull; // the input frame the flags below were made for
    bool _pressTaken = false;
    bool _keyTaken[static_cast<int>(Key::Count)] = {};
    std::array<Widget*, 8> _pending{};
    int _pendingCount = 0;
    std::vector<Widget*> _tickers;
    float _ringTime = 0;

    Animations _anim;
    ArtLibrary _library;
};

} // namespace gt::ui
