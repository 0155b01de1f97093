// Interface routing, focus and the per-frame passes over the widget tree.
#include "platform/ui/Root.hpp"

#include "platform/World.hpp"
#include "platform/ui/Picture.hpp"
#include "platform/ui/Theme.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gt::ui {

namespace {

// Runs the interface once per frame and decides where input goes. Update follows the window, then
// routes the pointer and keys, which queue widgets to activate in _pending; RunActivations empties
// that queue before animations and ticks run. BeforeDraw places the focus ring and brings graphics
// to their drawn scale. Hit testing and focus both take layers top-most first from Layers, and a
// modal widget ends the search. Widgets are kept as raw pointers in _pressed, _focused, _pending
// and _tickers, so Forget has to drop a widget before it is destroyed.
constexpr int kFocusOrder = std::numeric_limits<int>::max() / 2;
constexpr float kRingPad = 10.0f;

// Every active widget under `w` (itself included) in tree order; `f` returns false to stop.
template <typename F> bool Walk(Widget& w, F&& f) {
    // Returns true so that the walk goes on with the siblings; only the inactive subtree is
    // skipped.
    if (!w.ActiveSelf()) return true;
    if (!f(w)) return false;
    for (const auto& c : w.Children())
        if (Widget* cw = c->AsWidget())
            if (!Walk(*cw, f)) return false;
    return true;
}

// A widget counts as under itself, so a modal widget that is its own focus scope can hold the
// focus.
bool IsUnder(const Widget& w, const Widget& ancestor) {
    for (const Widget* p = &w; p; p = p->ParentWidget())
        if (p == &ancestor) return true;
    return false;
}

// `local` must be in the node's own space. Edges count as inside: with centre 0 and width 100, x =
// 50 passes and 51 does not.
bool ClipHolds(const Node& n, Vector2 local) {
    if (!n.clip) return true;
    const ClipRect& c = *n.clip;
    return std::abs(local.x - c.center.x) <= c.size.x * 0.5f &&
           std::abs(local.y - c.center.y) <= c.size.y * 0.5f;
}

struct Hit {
    Widget* widget = nullptr;
    bool stop = false;
};

// The top-most widget under `p` (canvas units) in `w`'s subtree, children before parents.
Hit HitIn(Widget& w, Vector2 p, const Affine& parent) {
    // A faded-out widget takes its whole subtree out of hit testing, even when it is modal.
    if (!w.ActiveSelf() || w.tint.a <= 0.001f) return {};
    const Affine m = parent * Affine::Of(w);
    const Vector2 local = m.Inverse().Apply(p);
    const bool inClip = ClipHolds(w, local);
    if (inClip) {
        const auto& kids = w.Children();
        // Later siblings draw over earlier ones, so they are asked first. Children outside the
        // parent's clip are never reached.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (Widget* c = (*it)->AsWidget()) {
                const Hit h = HitIn(*c, p, m);
                if (h.widget || h.stop) return h;
            }
    }
    if (w.raycastTarget && inClip && w.LocalRect().Contains(local)) return {&w, true};
    // Unlike the test above, this ignores the rectangle and the clip: a modal widget blocks
    // presses anywhere on the window.
    if (w.modal) return {&w, true}; // nothing beneath a modal widget gets the press
    return {};
}

} // namespace

Root::Root(Node* canvasParent, std::string name) : Behaviour(TimeDomain::Interface) {
    // The interface draws no overlay labels (it only prepares its graphics before a
    // frame), so it must not make every frame a whole one.
    overlayEnabled = false;
    _clock = [] { return World::Current().Clock(TimeDomain::Interface).deltaTime; };
    if (!canvasParent) {
        _ownCanvas = std::make_unique<Node>("Canvas");
        _ownCanvas->space = Space::Canvas;
        canvasParent = _ownCanvas.get();
    }
    _tickers.reserve(32);
    _screenW = Screen::Width();
    _screenH = Screen::Height();
    // The top widget has to exist before AddLayer, which hangs every layer under it.
    _top = canvasParent->AddChild(std::make_unique<Widget>(*this, std::move(name)))->AsWidget();
    _top->Stretch();
    _focusLayer = AddLayer("Focus", kFocusOrder, Fit::Window);
    _ring = _focusLayer->Add<Picture>("Ring", theme::art::FocusRing);
    _ring->SetColor(theme::palette::Mint);
    _focusLayer->SetActive(false);
}

Root::~Root() {
    // The widgets go while the animations and rasters they use still exist.
    if (Node* parent = _top->Parent()) parent->Detach(_top).reset();
    _top = nullptr;
}

Widget* Root::AddLayer(std::string name, int sortingOrder, Fit fit) {
    Widget* layer = _top->Add<Widget>(std::move(name));
    layer->SetFit(fit);
    layer->Stretch();
    layer->SetSortingOrder(sortingOrder);
    // Layers of lower order sit before higher ones, so the tree order matches the drawing order;
    // the focus ring's layer stays last.
    const auto& kids = _top->Children();
    // The new layer starts last and moves down past higher orders. With orders 0, 10 and the focus
    // layer present, adding 5 goes from index 3 to 1. An equal order stops the move, so the newer
    // layer ends up above its equals.
    int at = static_cast<int>(kids.size()) - 1;
    while (at > 0) {
        const Widget* before = kids[static_cast<std::size_t>(at - 1)]->AsWidget();
        if (!before || before->SortingOrder() <= sortingOrder) break;
        --at;
    }
    layer->SetSiblingIndex(at);
    return layer;
}

void Root::SetClock(Clock clock) {
    // An empty clock is ignored, so _clock can be called without a check.
    if (clock) _clock = std::move(clock);
}

void Root::SetSafeArea(std::optional<Screen::Rect> windowPixels) {
    _safeArea = windowPixels;
    _top->Relayout();
}

Rect Root::FitRect(Fit fit) const {
    if (fit == Fit::Window) {
        const Vector2 v = Canvas::VisibleSize();
        // Canvas units have their origin at the window's centre: a visible size of 200x400 gives
        // {-100, -200, 200, 400}.
        return {-v.x * 0.5f, -v.y * 0.5f, v.x, v.y};
    }
    const Screen::Rect area = Canvas::PortraitArea();
    Screen::Rect r = area;
    if (fit == Fit::SafeArea) {
        const Screen::Rect safe = _safeArea ? *_safeArea : Screen::SafeArea();
        const float x0 = std::max(area.x, safe.x), y0 = std::max(area.y, safe.y);
        const float x1 = std::min(area.x + area.w, safe.x + safe.w),
                    y1 = std::min(area.y + area.h, safe.y + safe.h);
        // The overlap of the two areas; when they do not meet, the size is clamped to zero instead
        // of going negative.
        r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    // Window pixels run y down and canvas units y up, so the rectangle's lower-left corner comes
    // from r.y + r.h.
    const Vector2 lo = Canvas::FromScreen({r.x, r.y + r.h});
    const Vector2 hi = Canvas::FromScreen({r.x + r.w, r.y});
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// ---- per frame ----

void Root::FollowScreen() {
    const Screen::Rect safe = _safeArea ? *_safeArea : Screen::SafeArea();
    const bool safeMoved =
        safe.x != _safeSeen.x || safe.y != _safeSeen.y || safe.w != _safeSeen.w || safe.h != _safeSeen.h;
    if (Screen::Width() == _screenW && Screen::Height() == _screenH && !safeMoved) return;
    _screenW = Screen::Width();
    _screenH = Screen::Height();
    _safeSeen = safe;
    _top->Relayout();
}

void Root::Update() {
    FollowScreen();
    // Marks the flags below as belonging to this input generation; from here PressConsumed and
    // KeyConsumed read them instead of working the answer out.
    _routedInput = Input::Generation();
    _pressTaken = false;
    std::fill(std::begin(_keyTaken), std::end(_keyTaken), false);
    RoutePointer();
    RouteKeys();
    RunActivations();
    const float dt = _clock();
    _anim.Update(dt);
    // Index loop: a tick may add a ticker.
    for (std::size_t i = 0; i < _tickers.size(); ++i)
        if (_tickers[i]->ActiveInHierarchy()) _tickers[i]->Tick(dt);
    _ringTime += dt;
}

void Root::BeforeDraw() {
    // Repeated here so that a resize since the last Update is laid out before it is drawn.
    FollowScreen();
    struct Sync {
        static void Run(Widget& w, Vector2 parentScale) {
            if (!w.ActiveSelf()) return;
            // Scales multiply down the tree, and a mirrored widget still needs a positive pixel
            // size: canvas scale 2, parent 0.5 and child -1 give the child 1.
            const Vector2 k{parentScale.x * std::abs(w.localScale.x),
                            parentScale.y * std::abs(w.localScale.y)};
            w.SyncGraphics(k);
            for (const auto& c : w.Children())
                if (Widget* cw = c->AsWidget()) Run(*cw, k);
        }
    };
    // Comes before the sync pass, which skips inactive widgets and would otherwise miss a ring
    // shown just now.
    PlaceFocusRing();
    const float s = Canvas::Scale();
    Sync::Run(*_top, {s, s});
}

// ---- pointer ----

Widget* Root::WidgetAt(Vector2 windowPixels) const {
    const Vector2 p = Canvas::FromScreen(windowPixels);
    if (!_top->ActiveSelf()) return nullptr;
    const Affine top = WorldAffine(*_top);
    std::array<Widget*, 32> layers{};
    const int n = Layers(layers);
    for (int i = 0; i < n; ++i) {
        const Hit h = HitIn(*layers[static_cast<std::size_t>(i)], p, top);
        if (h.widget || h.stop) return h.widget;
    }
    return nullptr;
}

int Root::Layers(std::array<Widget*, 32>& out) const {
    int n = 0;
    const auto& kids = _top->Children();
    // At most 32 layers fit; beyond that the earliest siblings are left out of hit testing and
    // focus.
    for (auto it = kids.rbegin(); it != kids.rend() && n < static_cast<int>(out.size()); ++it)
        if (Widget* w = (*it)->AsWidget()) out[static_cast<std::size_t>(n++)] = w;
    // Later siblings first already; a stable insertion sort puts higher orders first.
    for (int i = 1; i < n; ++i) {
        Widget* w = out[static_cast<std::size_t>(i)];
        int j = i;
        // The strict comparison keeps ties in place: orders 0, 5, 5 arrive reversed as 5, 5, 0,
        // and the later sibling of the two fives stays first.
        while (j > 0 && out[static_cast<std::size_t>(j - 1)]->SortingOrder() < w->SortingOrder()) {
            out[static_cast<std::size_t>(j)] = out[static_cast<std::size_t>(j - 1)];
            --j;
        }
        out[static_cast<std::size_t>(j)] = w;
    }
    return n;
}

bool Root::PressConsumed() const {
    if (!Input::PointerDown()) return false;
    // After routing, the recorded answer counts, since the press may have changed the tree by
    // then. Before it, the same hit test is made that RoutePointer will make.
    if (Routed()) return _pressTaken;
    return WidgetAt(Input::PointerDownPosition()) != nullptr;
}

bool Root::KeyConsumed(Key key) const {
    if (!Input::KeyDown(key)) return false;
    if (Routed()) return _keyTaken[static_cast<int>(key)];
    switch (key) {
    case Key::Tab:
    case Key::BackTab: {
        bool any = false;
        Walk(FocusScope(), [&](Widget& w) {
            // Overwritten for each widget, but the walk stops at the first true, so the final
            // value tells whether Tab has somewhere to go.
            any = w.Focusable() && w.IsInteractable() && w.IsVisible();
            return !any;
        });
        return any;
    }
    case Key::Enter:
        return FocusIsValid();
    default:
        return false;
    }
}

bool Root::Inside(const Widget& w, Vector2 p) const {
    if (!w.LocalRect().Contains(WorldAffine(w).Inverse().Apply(p))) return false;
    // Every ancestor's clip has to hold the point too, so a release over a part scrolled out of
    // view counts as outside.
    for (const Node* n = w.Parent(); n; n = n->Parent())
        if (n->clip && !ClipHolds(*n, WorldAffine(*n).Inverse().Apply(p))) return false;
    return true;
}

Widget* Root::DragTakerAbove(const Widget& w) const {
    for (Widget* p = w.ParentWidget(); p; p = p->ParentWidget())
        if (p->TakesDrags() && p->IsInteractable()) return p;
    return nullptr;
}

void Root::RoutePointer() {
    const Vector2 p = Canvas::FromScreen(Input::PointerPosition());
    if (Input::PointerDown()) {
        // A press still recorded here never saw its release, so it is cancelled before the new one
        // starts.
        if (_pressed) {
            _pressed->OnPointerCancel();
            _pressed = nullptr;
        }
        _focused = nullptr; // the pointer takes over from the keyboard
        // Where the press itself happened: a move in the same frame does not shift it.
        Widget* hit = WidgetAt(Input::PointerDownPosition());
        // Any hit takes the press, including a disabled widget or a modal blocker that gets no
        // OnPointerDown below.
        _pressTaken = hit != nullptr;
        if (hit && hit->raycastTarget && hit->IsInteractable()) {
            const Vector2 at = Canvas::FromScreen(Input::PointerDownPosition());
            _pressed = hit;
            _pressStart = at;
            _lastPointer = at;
            hit->OnPointerDown({at, at, true});
            if (onPress && hit->Focusable()) onPress(*hit);
        }
    }
    if (!_pressed) return;
    // The widget may have been hidden or disabled while held; it gets a cancel and no click.
    if (!_pressed->ActiveInHierarchy() || !_pressed->IsInteractable()) {
        _pressed->OnPointerCancel();
        _pressed = nullptr;
        return;
    }
    // A press on a row of a list that turns into a vertical drag scrolls the list.
    if (!_pressed->TakesDrags())
        if (Widget* taker = DragTakerAbove(*_pressed);
            taker && std::abs(p.y - _pressStart.y) > DragThreshold) {
            _pressed->OnPointerCancel();
            _pressed = taker;
            taker->OnPointerDown({_pressStart, _pressStart, true});
            // Going back to the start makes the drag event below carry the whole movement: from y
            // = 100 to 115, past the threshold of 14, the taker gets all 15 units.
            _lastPointer = _pressStart;
        }
    const PointerEvent e{p, _pressStart, Inside(*_pressed, p)};
    if (p.x != _lastPointer.x || p.y != _lastPointer.y) _pressed->OnPointerDrag(e);
    _lastPointer = p;
    // A pointer no longer held also ends the press, even without an up event in this frame.
    if (Input::PointerUp() || !Input::PointerHeld()) {
        Widget* w = _pressed;
        _pressed = nullptr;
        // OnPointerUp decides whether this was a click. Activation waits in the queue until
        // routing is done, and is dropped if all eight places are taken.
        if (w->OnPointerUp(e) && _pendingCount < static_cast<int>(_pending.size()))
            _pending[static_cast<std::size_t>(_pendingCount++)] = w;
    }
}

// ---- keys and focus ----

Widget& Root::FocusScope() const {
    struct Find {
        static Widget* Modal(Widget& w) {
            if (!w.ActiveSelf()) return nullptr;
            const auto& kids = w.Children();
            // Children come before the widget itself, so a modal opened inside another modal
            // becomes the scope.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                if (Widget* c = (*it)->AsWidget())
                    if (Widget* m = Modal(*c)) return m;
            return w.modal ? &w : nullptr;
        }
    };
    std::array<Widget*, 32> layers{};
    const int n = Layers(layers);
    for (int i = 0; i < n; ++i)
        if (Widget* m = Find::Modal(*layers[static_cast<std::size_t>(i)])) return *m;
    return *_top;
}

// Being in scope is part of validity, so opening a modal ends the focus of a widget beneath it.
// Visibility is not tested here; PlaceFocusRing does that.
bool Root::FocusIsValid() const {
    return _focused && _focused->ActiveInHierarchy() && _focused->IsInteractable() &&
           IsUnder(*_focused, FocusScope());
}

void Root::SetFocus(Widget* w) {
    _focused = w;
    // Restarts the pulse at full brightness, as the cosine in PlaceFocusRing is 1 at time zero.
    _ringTime = 0;
}

void Root::MoveFocus(int direction) {
    Widget* first = nullptr;
    Widget* last = nullptr;
    Widget* before = nullptr;
    Widget* after = nullptr;
    bool seen = false;
    // One walk gathers both neighbours and both ends. With A, B, C and the focus on B, before is A
    // and after is C; from C, after stays null and forward wraps to A.
    Walk(FocusScope(), [&](Widget& w) {
        if (!w.Focusable() || !w.IsInteractable() || !w.IsVisible()) return true;
        if (!first) first = &w;
        if (&w == _focused) {
            seen = true;
        } else if (!seen) {
            before = &w;
        } else if (!after) {
            after = &w;
        }
        last = &w;
        return true;
    });
    if (!first) return;
    Widget* next = nullptr;
    // Without a current focus in scope, Tab starts at the first widget and Shift+Tab at the last.
    if (!seen)
        next = direction > 0 ? first : last;
    else if (direction > 0)
        next = after ? after : first;
    else
        next = before ? before : last;
    SetFocus(next);
}

void Root::RouteKeys() {
    // Stale focus goes first, so Tab in a newly opened modal starts from its ends.
    if (_focused && !FocusIsValid()) _focused = nullptr;
    const bool forward = Input::KeyDown(Key::Tab), backward = Input::KeyDown(Key::BackTab);
    if (forward || backward) {
        Widget* was = _focused;
        MoveFocus(forward ? 1 : -1);
        const bool taken = _focused != nullptr || was != nullptr;
        _keyTaken[static_cast<int>(Key::Tab)] = forward && taken;
        _keyTaken[static_cast<int>(Key::BackTab)] = backward && taken;
    }
    if (Input::KeyDown(Key::Enter) && FocusIsValid()) {
        _keyTaken[static_cast<int>(Key::Enter)] = true;
        if (onPress) onPress(*_focused);
        if (_pendingCount < static_cast<int>(_pending.size()))
            _pending[static_cast<std::size_t>(_pendingCount++)] = _focused;
    }
}

void Root::RunActivations() {
    // One at a time from the queue: an activation may destroy widgets still queued.
    while (_pendingCount > 0) {
        Widget* w = _pending[0];
        std::copy(_pending.begin() + 1, _pending.begin() + _pendingCount, _pending.begin());
        // The entry leaves the queue before Activate runs, because Forget may compact the queue
        // during the call.
        --_pendingCount;
        w->Activate();
    }
}

void Root::PlaceFocusRing() {
    const bool show = FocusIsValid() && _focused->IsVisible();
    _focusLayer->SetActive(show);
    if (!show) return;
    const Rect r = _focused->CanvasRect();
    const Rect frame = _focusLayer->LocalRect();
    _ring->SetAnchor({0.5f, 0.5f});
    _ring->SetSize({r.w + kRingPad * 2, r.h + kRingPad * 2});
    // The ring is anchored to its layer's centre, so its position is the distance between the two
    // centres.
    _ring->SetAnchoredPosition(
        {r.Center().x - (frame.x + frame.w * 0.5f), r.Center().y - (frame.y + frame.h * 0.5f)});
    // Alpha swings between 0.4 and 1.0, about once a second (2π / 6 ≈ 1.05 s).
    _ring->SetAlpha(0.7f + 0.3f * std::cos(_ringTime * 6.0f));
}

void Root::WantTicks(Widget& w) {
    // The search keeps repeated requests from ticking a widget twice in a frame.
    if (std::find(_tickers.begin(), _tickers.end(), &w) == _tickers.end()) _tickers.push_back(&w);
}

void Root::Forget(Widget& w) {
    _anim.Kill(w);
    if (_pressed == &w) _pressed = nullptr;
    if (_focused == &w) _focused = nullptr;
    std::erase(_tickers, &w);
    // Only the first _pendingCount entries are live. Removing B from A, B, C leaves A, C and a
    // count of 2; what lies past the count is not read.
    const auto end = std::remove(_pending.begin(), _pending.begin() + _pendingCount, &w);
    _pendingCount = static_cast<int>(end - _pending.begin());
}

} // namespace gt::ui
