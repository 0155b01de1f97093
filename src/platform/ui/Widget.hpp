// The base of every interface element: a canvas object whose rectangle is laid
// out from anchors in its parent's rectangle (or in the window, the portrait area
// or the safe area), with a colour, a group alpha, pointer and focus hooks, and
// lookup of its descendants by name path. Widgets are scene objects: their parent
// owns them, sibling order is drawing order, and the active flag hides a subtree.
//
// Layout is eager: a change of anchors, size or pivot lays the widget and its
// subtree out at once, so a rectangle read back is always current.
#pragma once
#include "platform/Math.hpp"
#include "platform/Scene.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace gt::ui {

class Root;

// An axis-aligned rectangle: lower-left corner and size, y up.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr Vector2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    constexpr bool Overlaps(const Rect& o) const {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
};

// The rectangle a widget is laid out in: its parent's (the default), or one of the
// screen's: the whole window, the letterboxed portrait area, or the part of the
// portrait area inside the device's safe area (away from notches and rounded corners).
enum class Fit { Parent, Window, Portrait, SafeArea };

// The nine reference points of a rectangle, for Place.
enum class Align { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// A pointer event as a widget sees it, in canvas units.
struct PointerEvent {
    Vector2 position;
    Vector2 pressPosition; // where the press began
    bool inside = false;   // the pointer is over the widget that holds the press
};

class Widget : public Node {
public:
    Widget(Root& root, std::string name);
    ~Widget() override;

    Widget* AsWidget() override { return this; }
    const Widget* AsWidget() const override { return this; }

    // Creates a child widget of type W (constructed as W(root, name, args...)), lays
    // it out in this one and hands it this one's sorting order.
    template <typename W = Widget, typename... Args> W* Add(std::string name, Args&&... args) {
        auto owned = std::make_unique<W>(*_root, std::move(name), std::forward<Args>(args)...);
        W* w = owned.get();
        AddChild(std::move(owned));
        w->Attached();
        return w;
    }

    Root& GetRoot() const { return *_root; }
    Widget* ParentWidget() const;
    // The descendant at `path` ("Popups/Result/Retry"), names separated by '/'; null when none.
    Widget* Find(std::string_view path);
    // The names from the top of the interface down to this widget ("UI/Popups/Result").
    std::string Path() const;

    // ---- layout ----
    // Anchors are fractions of the parent rectangle; equal anchors pin the widget to
    // one point, different ones stretch it. The pivot (fractions of the widget's own
    // rectangle) sits at the anchors' reference point plus the anchored position, and
    // is the centre of its scaling and rotation. With stretched anchors, the size
    // given is added to the anchors' span (negative shrinks it).
    void SetAnchors(Vector2 min, Vector2 max);
    void SetAnchor(Vector2 point) { SetAnchors(point, point); }
    void SetPivot(Vector2 pivot);
    void SetAnchoredPosition(Vector2 position);
    void SetSize(Vector2 size);
    // Fills the parent rectangle less the given insets.
    void Stretch(float left = 0, float top = 0, float right = 0, float bottom = 0);
    // A widget of `size` pinned to a point of the parent rectangle: its own matching
    // point (its top-left corner for TopLeft) lies `margin` inwards from there.
    void Place(Align at, Vector2 size, Vector2 margin = {0, 0});
    void SetFit(Fit fit);
    // Lays this widget and its subtree out again (the screen's rectangles moved).
    void Relayout();

    Vector2 AnchorMin() const { return _anchorMin; }
    Vector2 AnchorMax() const { return _anchorMax; }
    Vector2 Pivot() const { return _pivot; }
    Vector2 AnchoredPosition() const { return _anchoredPosition; }
    Vector2 SizeDelta() const { return _sizeDelta; }
    Fit GetFit() const { return _fit; }
    // The laid-out size, and the rectangle in the widget's own units (pivot at 0, 0).
    Vector2 Size() const { return _size; }
    Rect LocalRect() const;
    // The bounding box of the rectangle in canvas units, every transform applied.
    Rect CanvasRect() const;

    // ---- look ----
    // The colour of the widget's own graphic (image tint, text colour).
    void SetColor(Color c);
    Color GetColor() const { return _color; }
    // Group alpha: fades this widget and everything under it.
    void SetAlpha(float alpha) { tint.a = alpha; }
    float Alpha() const { return tint.a; }
    // The product of the alphas of this object and its ancestors.
    float EffectiveAlpha() const;
    void SetScale(float s) { SetScale(Vector2{s, s}); }
    void SetScale(Vector2 s) { localScale = {s.x, s.y, 1}; }
    Vector2 Scale() const { return {localScale.x, localScale.y}; }
    void SetRotation(float degrees) { localRotation = degrees; }

    // ---- state ----
    // A widget that is not interactable ignores presses and focus (so does every
    // widget under it) and shows its disabled look.
    void SetInteractable(bool on);
    bool Interactable() const { return _interactable; }
    bool IsInteractable() const; // this one's flag and every ancestor's
    // Presses on the rectangle stop here (buttons, toggles, blocking panels).
    bool raycastTarget = false;
    // While active, nothing below it in drawing order gets presses, and Tab keeps
    // the focus inside it (popups).
    bool modal = false;
    // Active in the scene, not faded out, inside the window and not clipped away.
    bool IsVisible() const;
    virtual bool Focusable() const { return false; }
    // A widget (a scroll view) that takes over a press on its children once it turns into a drag.
    virtual bool TakesDrags() const { return false; }

    int SortingOrder() const { return _order; }
    // The sorting order of this widget's graphics and of every widget under it.
    void SetSortingOrder(int order);

    // ---- hooks for derived widgets ----
    // The pointer went down on this widget (it became the press holder).
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerDrag(const PointerEvent&) {}
    // The press ended; true when it activates the widget (a click).
    virtual bool OnPointerUp(const PointerEvent&) { return false; }
    // The press was taken away (a scroll took over, the widget was hidden).
    virtual void OnPointerCancel() {}
    // A click or Enter while focused; runs the widget's listeners.
    virtual void Activate() {}
    // Once per frame for widgets that asked for it (Root::WantTicks).
    virtual void Tick(float /*dt*/) {}
    // Before drawing, with the pixels per local unit the widget is drawn at.
    virtual void SyncGraphics(Vector2 /*pixelsPerUnit*/) {}

protected:
    // The widget was laid out (after its children were).
    virtual void OnLayout() {}
    // The colour or the interactable state changed.
    virtual void OnLookChanged() {}
    virtual void OnSortingOrderChanged() {}
    // The offset from the pivot to the rectangle's centre, for graphics drawn centred.
    Vector2 CenterOffset() const;

    Root* _root;
    Color _color = Color::White();

private:
    void Attached();
    Rect ParentRect() const;
    void Layout();

    Vector2 _anchorMin{0.5f, 0.5f}, _anchorMax{0.5f, 0.5f};
    Vector2 _pivot{0.5f, 0.5f};
    Vector2 _anchoredPosition{};
    Vector2 _sizeDelta{100, 100};
    Vector2 _size{100, 100};
    Fit _fit = Fit::Parent;
    int _order = 0;
    bool _interactable = true;
};

} // namespace gt::ui
