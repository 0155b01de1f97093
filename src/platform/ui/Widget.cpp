// Widget layout from anchors, lookup by path, visibility and the shared state
// every interface element carries.
#include "platform/ui/Widget.hpp"

#include "platform/ui/Root.hpp"

#include <algorithm>

namespace gt::ui {

namespace {

// The bounding box of `r` mapped through `m`.
Rect Transformed(const Affine& m, const Rect& r) {
    // Starts inside out, so the first corner sets all four limits. All four corners are mapped
    // because rotation can make any of them the extreme: a unit square turned by 45 degrees gives
    // a box about 1.41 wide.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const float fx : {0.0f, 1.0f})
        for (const float fy : {0.0f, 1.0f}) {
            const Vector2 p = m.Apply({r.x + r.w * fx, r.y + r.h * fy});
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

Widget::Widget(Root& root, std::string name) : Node(std::move(name)), _root(&root) {
    space = Space::Canvas;
}

Widget::~Widget() {
    // The derived parts are already destroyed here, so a virtual call made from Forget reaches
    // Widget's own version.
    _root->Forget(*this);
}

// Walks that use this end at the first parent that is not a widget, while EffectiveAlpha and
// IsVisible climb through every node.
Widget* Widget::ParentWidget() const {
    Node* p = Parent();
    return p ? p->AsWidget() : nullptr;
}

// Goes down one level per name and takes the first child that matches, without trying a later
// sibling of the same name. Plain nodes may lie along the way, but the last one must be a widget.
// An empty path gives this widget itself.
Widget* Widget::Find(std::string_view path) {
    Node* at = this;
    while (!path.empty() && at) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        Node* next = nullptr;
        for (const auto& c : at->Children())
            if (c->Name() == name) {
                next = c.get();
                break;
            }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at ? at->AsWidget() : nullptr;
}

// Begins with the topmost widget's own name, whereas Find starts at the children, so that first
// name must be dropped before the path is looked up from the top.
std::string Widget::Path() const {
    std::string out = Name();
    for (const Widget* w = ParentWidget(); w; w = w->ParentWidget())
        out = w->Name() + "/" + out;
    return out;
}

// ---- layout ----

void Widget::SetAnchors(Vector2 min, Vector2 max) {
    _anchorMin = min;
    _anchorMax = max;
    Layout();
}

void Widget::SetPivot(Vector2 pivot) {
    _pivot = pivot;
    Layout();
}

void Widget::SetAnchoredPosition(Vector2 position) {
    // The size does not change, so neither do the children (they live in this frame).
    const Vector2 ref{localPosition.x - _anchoredPosition.x, localPosition.y - _anchoredPosition.y};
    _anchoredPosition = position;
    localPosition.x = ref.x + position.x;
    localPosition.y = ref.y + position.y;
}

void Widget::SetSize(Vector2 size) {
    _sizeDelta = size;
    Layout();
}

void Widget::Stretch(float left, float top, float right, float bottom) {
    _anchorMin = {0, 0};
    _anchorMax = {1, 1};
    _pivot = {0.5f, 0.5f};
    // Insets 16, 6, 16, 14 in a 200 by 100 parent give a size of 168 by 80, with the centre moved
    // up by 4 so that 14 stays free below and 6 above.
    _sizeDelta = {-(left + right), -(top + bottom)};
    _anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    Layout();
}

void Widget::Place(Align at, Vector2 size, Vector2 margin) {
    // Relies on Align listing its points row by row from the top left. BottomRight is 8: column 2
    // gives ax 1, row 2 gives ay 0, and a margin of (10, 20) becomes (-10, 20).
    const int i = static_cast<int>(at);
    const float ax = static_cast<float>(i % 3) * 0.5f;
    const float ay = 1.0f - static_cast<float>(i / 3) * 0.5f;
    // Inwards from an edge; a centred axis takes the margin as a plain offset.
    const float sx = ax == 1.0f ? -1.0f : 1.0f;
    const float sy = ay == 1.0f ? -1.0f : 1.0f;
    _anchorMin = _anchorMax = {ax, ay};
    _pivot = {ax, ay};
    _sizeDelta = size;
    _anchoredPosition = {margin.x * sx, margin.y * sy};
    Layout();
}

void Widget::SetFit(Fit fit) {
    _fit = fit;
    Layout();
}

void Widget::Relayout() {
    Layout();
}

Rect Widget::LocalRect() const {
    return {-_pivot.x * _size.x, -_pivot.y * _size.y, _size.x, _size.y};
}

Rect Widget::CanvasRect() const {
    return Transformed(WorldAffine(*this), LocalRect());
}

Vector2 Widget::CenterOffset() const {
    return {(0.5f - _pivot.x) * _size.x, (0.5f - _pivot.y) * _size.y};
}

Rect Widget::ParentRect() const {
    const Widget* pw = ParentWidget();
    // Children already live in the parent's frame, so its local rectangle needs no conversion.
    if (_fit == Fit::Parent && pw) return pw->LocalRect();
    // One of the screen's rectangles (a widget under a plain object lies in the
    // portrait area), taken into the parent's frame.
    const Rect r = _root->FitRect(_fit == Fit::Parent ? Fit::Portrait : _fit);
    const Node* p = Parent();
    return p ? Transformed(WorldAffine(*p).Inverse(), r) : r;
}

void Widget::Layout() {
    const Rect pr = ParentRect();
    const float ax0 = pr.x + pr.w * _anchorMin.x, ax1 = pr.x + pr.w * _anchorMax.x;
    const float ay0 = pr.y + pr.h * _anchorMin.y, ay1 = pr.y + pr.h * _anchorMax.y;
    // Held at zero, since insets larger than the parent would otherwise give a negative size.
    _size = {std::max(0.0f, ax1 - ax0 + _sizeDelta.x), std::max(0.0f, ay1 - ay0 + _sizeDelta.y)};
    // For a parent spanning -100 to 100 and both anchors at 0.5, the reference point is 0; an
    // anchored position of 10 then puts the pivot at 10.
    localPosition.x = ax0 + (ax1 - ax0) * _pivot.x + _anchoredPosition.x;
    localPosition.y = ay0 + (ay1 - ay0) * _pivot.y + _anchoredPosition.y;
    // Runs after this widget's size is set, because the children read it through LocalRect.
    for (const auto& c : Children())
        if (Widget* w = c->AsWidget()) w->Layout();
    OnLayout(); // after the children, so a widget can arrange them by their sizes
}

// Called once the widget has its parent. Layouts run in its constructor had none and measured
// against the portrait area, so the rectangle must be worked out again here.
void Widget::Attached() {
    if (const Widget* p = ParentWidget()) SetSortingOrder(p->_order);
    Layout();
}

// ---- look and state ----

void Widget::SetColor(Color c) {
    _color = c;
    OnLookChanged();
}

float Widget::EffectiveAlpha() const {
    float a = 1.0f;
    for (const Node* n = this; n; n = n->Parent())
        a *= n->tint.a;
    return a;
}

void Widget::SetInteractable(bool on) {
    // Without a change of the flag no look in the subtree can differ, so the walk is skipped.
    if (_interactable == on) return;
    _interactable = on;
    // Descendants take on the look of their own state, which includes this one.
    struct Walk {
        // A local struct lets the walk call itself and, being inside a member function, reach the
        // protected hook of other widgets.
        static void Look(Widget& w) {
            w.OnLookChanged();
            for (const auto& c : w.Children())
                if (Widget* cw = c->AsWidget()) Look(*cw);
        }
    };
    Walk::Look(*this);
}

bool Widget::IsInteractable() const {
    for (const Widget* w = this; w; w = w->ParentWidget())
        if (!w->_interactable) return false;
    return true;
}

bool Widget::IsVisible() const {
    // The cheap tests come first; the rectangles below need the whole chain of transforms.
    if (!ActiveInHierarchy() || EffectiveAlpha() <= 0.01f) return false;
    const Rect r = CanvasRect();
    if (r.w <= 0 || r.h <= 0 || !r.Overlaps(_root->FitRect(Fit::Window))) return false;
    for (const Node* p = Parent(); p; p = p->Parent())
        if (p->clip) {
            // The clip is stored as centre and size in its owner's frame. It becomes a corner
            // rectangle, then a canvas box, and each clipping ancestor is tested separately.
            const Rect c{p->clip->center.x - p->clip->size.x * 0.5f,
                         p->clip->center.y - p->clip->size.y * 0.5f, p->clip->size.x, p->clip->size.y};
            if (!r.Overlaps(Transformed(WorldAffine(*p), c))) return false;
        }
    return true;
}

// Overwrites whatever order the descendants had, so a child that needs a different one must be
// given it afterwards.
void Widget::SetSortingOrder(int order) {
    _order = order;
    OnSortingOrderChanged();
    for (const auto& c : Children())
        if (Widget* w = c->AsWidget()) w->SetSortingOrder(order);
}

} // namespace gt::ui
