// The small scene graph: objects with a transform, an active flag and a few
// optional components (sprite, text, collider). Children are owned by their
// parent; destroying an object destroys its subtree. World objects are drawn
// through the orthographic camera, canvas objects in 720 x 1280 reference units.
#pragma once
#include "platform/Math.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gt {

namespace ui {
class Widget;
} // namespace ui

// An image the renderer can draw: registered art (rasterised by the renderer at every pixel
// size it is drawn at), or else a texture loaded at one size. Owned by whoever made it (the
// atlases).
struct Sprite {
    std::string name;
    int texture = -1;   // backend texture id, for art loaded at one size
    int pixelWidth = 0; // that texture's size, or the size the art is expected to be drawn at
    int pixelHeight = 0;
    int art = -1; // gt::Art id; when set, drawn from the art at the exact drawn size
};

struct SpriteRenderer {
    const Sprite* sprite = nullptr; // nothing is drawn while null
    Color color = Color::White();
    int sortingOrder = 0;
    Vector2 size{1, 1};   // drawn size in the object's local units
    Vector2 offset{0, 0}; // where its centre lies from the object's origin, in local units
    bool enabled = true;
};

enum class TextAlign { Left, Center, Right };

struct TextRenderer {
    std::string text;
    float fontSize = 32; // in the object's units (canvas: reference pixels)
    Color color = Color::White();
    TextAlign align = TextAlign::Center;
    int sortingOrder = 0;
    bool bold = true;
    bool outline = true;
    Color outlineColor{0, 0, 0, 0.85f}; // the rim's colour (its alpha is multiplied by the text's)
    float shadow = 0;                   // drop of a soft shadow under the rim, in local units; 0: none
    Vector2 offset{0, 0};               // the anchor point (where `align` measures from), local units
};

// An axis-aligned box on a named physics layer, centred on its object.
struct BoxCollider2D {
    Vector2 size{1, 1};
    std::string layer;
    bool enabled = true;
};

enum class Space { World, Canvas };

// A rectangle in an object's local units that limits the drawing of the object
// and everything under it. It follows the object's position and scale; rotation
// is not applied to it.
struct ClipRect {
    Vector2 center{0, 0};
    Vector2 size{0, 0};
};

class Node {
public:
    explicit Node(std::string name = "Node");
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    virtual ~Node();

    // The interface widget this object is, if it is one.
    virtual ui::Widget* AsWidget() { return nullptr; }
    virtual const ui::Widget* AsWidget() const { return nullptr; }

    const std::string& Name() const { return _name; }

    Node* Parent() const { return _parent; }
    Node* AddChild(std::unique_ptr<Node> child);
    Node* CreateChild(std::string name);
    // Takes a child out of this node; the caller owns it.
    std::unique_ptr<Node> Detach(Node* child);
    const std::vector<std::unique_ptr<Node>>& Children() const { return _children; }
    // Position among the parent's children; later siblings draw above earlier ones
    // at the same sorting order. Setting it clamps to the valid range.
    int SiblingIndex() const;
    void SetSiblingIndex(int index);

    bool ActiveSelf() const { return _active; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active) { _active = active; }

    Space space = Space::World;
    Vector3 localPosition{};
    float localRotation = 0; // degrees about the view axis, counter-clockwise
    Vector3 localScale = Vector3::One();
    // Multiplies the colour (alpha included) of this object's renderers and of
    // everything under it: fades and dims of whole groups.
    Color tint = Color::White();
    std::optional<ClipRect> clip;

    Vector3 Position() const; // world position
    void SetPosition(Vector3 world);

    std::optional<SpriteRenderer> sprite;
    std::optional<TextRenderer> text;
    std::optional<BoxCollider2D> collider;

    // Opaque back pointer from the object to the game component living on it
    // (for example the Block), so a physics hit can find its component.
    void* component = nullptr;

private:
    std::string _name;
    Node* _parent = nullptr;
    bool _active = true;
    std::vector<std::unique_ptr<Node>> _children;
};

// 2D affine transform of a node into its space (world or canvas).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0; // x' = a x + c y + tx, y' = b x + d y + ty
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine operator*(const Affine& o) const;
    // The reverse mapping; the identity when this one collapses space (a zero scale).
    Affine Inverse() const;
    static Affine Of(const Node& n);
};
Affine WorldAffine(const Node& n);

// Physics point queries over every enabled collider of active objects.
namespace Physics2D {
// The object whose collider on `layer` contains `worldPoint`, or null.
Node* OverlapPoint(const Node& root, Vector2 worldPoint, const std::string& layer);
} // namespace Physics2D

} // namespace gt
