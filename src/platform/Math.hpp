// Small vector types for world and screen positions, and a colour.
#pragma once
#include <cmath>

namespace gt {

// Plain value types for 2D and 3D positions and for colours: the arithmetic operators take
// operands by value and return a new object, and only Vector3's += changes its own. Components
// left out at construction take their defaults. The == operators compare floats exactly, which is
// why computed 2D vectors have the tolerant SameDirection beside them.
struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vector2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    constexpr float SqrMagnitude() const { return x * x + y * y; }

    static constexpr Vector2 Up() { return {0, 1}; }
    static constexpr Vector2 Down() { return {0, -1}; }
    static constexpr Vector2 Left() { return {-1, 0}; }
    static constexpr Vector2 Right() { return {1, 0}; }
    static constexpr Vector2 Zero() { return {0, 0}; }
};

// Direction vectors compare equal when the square of their difference's length is tiny.
constexpr bool SameDirection(Vector2 a, Vector2 b) {
    // The limit applies to the squared distance, so the vectors must lie within about 0.00001 of
    // each other. Lengths count too, as nothing is normalised: (1, 0) and (2, 0) differ by a
    // square of 1 and do not match.
    return (a - b).SqrMagnitude() < 1e-10f;
}

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3& operator+=(Vector3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr bool operator==(const Vector3&) const = default;
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    static constexpr Vector3 One() { return {1, 1, 1}; }
};

// A default Color is opaque white, equal to White().
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
};

} // namespace gt
