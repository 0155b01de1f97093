// Scene graph transforms, ownership and point queries.
#include "platform/Scene.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gt {

Node::Node(std::string name) : _name(std::move(name)) {}
Node::~Node() = default;

// `child` must not be null. Only the child's own `space` is set here; nodes already below it keep
// theirs. The returned pointer is borrowed and stays valid while siblings come and go, since the
// vector holds owning pointers and not the nodes.
Node* Node::AddChild(std::unique_ptr<Node> child) {
    child->_parent = this;
    child->space = space;
    _children.push_back(std::move(child));
    return _children.back().get();
}

Node* Node::CreateChild(std::string name) {
    return AddChild(std::make_unique<Node>(std::move(name)));
}

// Searches direct children only and returns null for anything else. Later siblings move down one
// index, and the local transform is kept, so the world position can change.
std::unique_ptr<Node> Node::Detach(Node* child) {
    auto it =
        std::find_if(_children.begin(), _children.end(), [&](const auto& c) { return c.get() == child; });
    if (it == _children.end()) return nullptr;
    std::unique_ptr<Node> out = std::move(*it);
    _children.erase(it);
    out->_parent = nullptr;
    return out;
}

int Node::SiblingIndex() const {
    if (!_parent) return 0;
    const auto& sib = _parent->_children;
    for (std::size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return static_cast<int>(i);
    return 0;
}

// `index` is the place after the move: in A B C D, moving A to 2 gives B C A D.
void Node::SetSiblingIndex(int index) {
    if (!_parent) return;
    auto& sib = _parent->_children;
    const int from = SiblingIndex();
    // The list holds at least this node, so the upper bound is never below 0. With four siblings,
    // 9 becomes 3 and -2 becomes 0.
    const int to = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
    if (from == to) return;
    // Rotating the range keeps every other sibling in its order and allocates nothing.
    if (from < to)
        std::rotate(sib.begin() + from, sib.begin() + from + 1, sib.begin() + to + 1);
    else
        std::rotate(sib.begin() + to, sib.begin() + from, sib.begin() + from + 1);
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->_parent)
        if (!n->_active) return false;
    return true;
}

// The product applies `o` first, then this transform, so a parent goes on the left.
Affine Affine::operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

Affine Affine::Inverse() const {
    const float det = a * d - b * c;
    // A collapsed transform has no inverse, and dividing by its determinant would give infinities
    // or huge values.
    if (std::abs(det) < 1e-12f) return {};
    const float i = 1.0f / det;
    return {d * i, -b * i, -c * i, a * i, (c * ty - d * tx) * i, (b * tx - a * ty) * i};
}

Affine Affine::Of(const Node& n) {
    // Most objects are not turned; they need no trigonometry.
    if (n.localRotation == 0.0f)
        return {n.localScale.x, 0, 0, n.localScale.y, n.localPosition.x, n.localPosition.y};
    const float r = n.localRotation * std::numbers::pi_v<float> / 180.0f;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs * n.localScale.x, sn * n.localScale.x, -sn * n.localScale.y,
            cs * n.localScale.y, n.localPosition.x,   n.localPosition.y};
}

Affine WorldAffine(const Node& n) {
    Affine m = Affine::Of(n);
    // Each ancestor is multiplied on the left. A child at x 3 under a parent at x 10 with scale 2
    // lands at 2 * 3 + 10 = 16.
    for (const Node* p = n.Parent(); p; p = p->Parent())
        m = Affine::Of(*p) * m;
    return m;
}

// Parents affect x and y only; z is passed through as stored.
Vector3 Node::Position() const {
    if (!_parent) return localPosition;
    const Vector2 p = WorldAffine(*_parent).Apply({localPosition.x, localPosition.y});
    return {p.x, p.y, localPosition.z};
}

void Node::SetPosition(Vector3 world) {
    if (!_parent) {
        localPosition = world;
        return;
    }
    const Affine m = WorldAffine(*_parent);
    const float det = m.a * m.d - m.b * m.c;
    // Under a collapsed parent no local position can be solved for, so the node stays where it
    // was.
    if (std::abs(det) < 1e-12f) return;
    const float x = world.x - m.tx, y = world.y - m.ty;
    localPosition = {(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det, world.z};
}

namespace Physics2D {
namespace {
Node* Query(const Node& n, Vector2 p, const std::string& layer) {
    // An inactive node hides its whole subtree.
    if (!n.ActiveSelf()) return nullptr;
    // Later children draw on top, so they are hit first.
    for (auto it = n.Children().rbegin(); it != n.Children().rend(); ++it)
        if (Node* hit = Query(**it, p, layer)) return hit;
    if (n.collider && n.collider->enabled && n.collider->layer == layer) {
        const Affine m = WorldAffine(n);
        const Vector2 c = m.Apply({0, 0});
        // The column's length is the scale without its sign or rotation, so the box stays
        // axis-aligned: size 3 at scale 2 reaches 3 units either side, edges included.
        const float sx = std::hypot(m.a, m.b) * n.collider->size.x * 0.5f;
        const float sy = std::hypot(m.c, m.d) * n.collider->size.y * 0.5f;
        if (std::abs(p.x - c.x) <= sx && std::abs(p.y - c.y) <= sy) return const_cast<Node*>(&n);
    }
    return nullptr;
}
} // namespace

Node* OverlapPoint(const Node& root, Vector2 worldPoint, const std::string& layer) {
    return Query(root, worldPoint, layer);
}
} // namespace Physics2D

} // namespace gt
