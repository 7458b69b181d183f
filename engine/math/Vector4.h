/*
 * Provides four-component float arithmetic as a value type whose operations work component by
 * component and mostly run at compile time. Lengths, distances and approximate equality all rest
 * on sqrMagnitude, and the square root is taken only where a true length is needed. Nearly zero
 * lengths are handled explicitly in normalized, MoveTowards and Project, while plain division
 * leaves the divisor to the caller.
 */
#pragma once
#include <cassert>
#include <cmath>
#include <iosfwd>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

/// A 4D vector (homogeneous points, shader parameters).
/// == and != compare approximately: equal when the squared distance is below 1e-10.
struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    // Squared distance, so it corresponds to vectors about 1e-5 apart.
    static constexpr float EqualitySqrDistance = 1e-10f;
    // A plain length, not a squared one.
    static constexpr float NormalizeThreshold = 1e-5f;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(0.0f) {}
    // Explicit, so a Vector3 never silently becomes a Vector4 with w = 0.
    explicit constexpr Vector4(Vector3 v, float w_ = 0.0f) : x(v.x), y(v.y), z(v.z), w(w_) {}
    explicit constexpr Vector4(Vector2 v, float z_ = 0.0f, float w_ = 0.0f) : x(v.x), y(v.y), z(z_), w(w_) {}
    /// Drops w.
    explicit constexpr operator Vector3() const { return {x, y, z}; }
    explicit constexpr operator Vector2() const { return {x, y}; }

    static constexpr Vector4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Vector4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

    // The range check is an assert and vanishes under NDEBUG; any index other than 0, 1 or 2 then
    // selects w.
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 4);
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 4);
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }
    constexpr void Set(float newX, float newY, float newZ, float newW) {
        x = newX;
        y = newY;
        z = newZ;
        w = newW;
    }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Vectors no longer than the threshold, and those whose length is NaN, give zero instead of a
    // division by almost nothing. (3, 0, 4, 0) has length 5 and gives (0.6, 0, 0.8, 0).
    Vector4 normalized() const {
        const float mag = magnitude();
        if (mag > NormalizeThreshold) return {x / mag, y / mag, z / mag, w / mag};
        return zero();
    }
    void Normalize() { *this = normalized(); }

    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vector4& operator+=(Vector4 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
        return *this;
    }
    constexpr Vector4& operator-=(Vector4 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        w -= o.w;
        return *this;
    }
    constexpr Vector4& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    // Divides without a zero check, so s = 0 yields infinities or NaN.
    constexpr Vector4& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }

    static constexpr float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static constexpr float SqrDistance(Vector4 a, Vector4 b) {
        return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}.sqrMagnitude();
    }
    static float Distance(Vector4 a, Vector4 b) { return std::sqrt(SqrDistance(a, b)); }
    static constexpr Vector4 Scale(Vector4 a, Vector4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
    static constexpr Vector4 Min(Vector4 a, Vector4 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z), Mathf::Min(a.w, b.w)};
    }
    static constexpr Vector4 Max(Vector4 a, Vector4 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z), Mathf::Max(a.w, b.w)};
    }
    /// t clamped to [0, 1].
    static constexpr Vector4 Lerp(Vector4 a, Vector4 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    // t outside [0, 1] extrapolates: from 2 to 6 with t = 1.5 gives 8.
    static constexpr Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    }
    // From zero towards (3, 0, 4, 0) with a step of 1, the squared distance is 25, s is 0.2 and
    // the result is (0.6, 0, 0.8, 0). A negative step moves away from the target.
    static Vector4 MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta) {
        const Vector4 delta{target.x - current.x, target.y - current.y, target.z - current.z, target.w - current.w};
        const float sqrDist = delta.sqrMagnitude();
        // The sign test is needed because squaring would make a negative step look like one that
        // reaches the target. The zero test prevents a division by zero below.
        if (sqrDist == 0.0f || (maxDistanceDelta >= 0.0f && sqrDist <= maxDistanceDelta * maxDistanceDelta))
            return target;
        const float s = maxDistanceDelta / std::sqrt(sqrDist);
        return {current.x + delta.x * s, current.y + delta.y * s, current.z + delta.z * s, current.w + delta.w * s};
    }
    /// a projected on the line along b; zero when b is zero.
    static constexpr Vector4 Project(Vector4 a, Vector4 b) {
        const float sqr = Dot(b, b);
        if (sqr == 0.0f) return zero();
        // Dividing by the squared length means b need not be normalized: a = (2, 3, 0, 0) on b =
        // (4, 0, 0, 0) gives d = 8 / 16 = 0.5 and the result (2, 0, 0, 0).
        const float d = Dot(a, b) / sqr;
        return {b.x * d, b.y * d, b.z * d, b.w * d};
    }

    /// "(x, y, z, w)" with two decimals.
    std::string ToString() const;
    std::string ToString(int decimals) const;
};

constexpr Vector4 operator+(Vector4 a, Vector4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
constexpr Vector4 operator-(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
constexpr Vector4 operator*(Vector4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr Vector4 operator*(float s, Vector4 a) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr Vector4 operator/(Vector4 a, float s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }
// Not transitive, so unsuitable for hashing or ordering. A NaN component makes a vector unequal
// even to itself.
constexpr bool operator==(Vector4 a, Vector4 b) { return Vector4::SqrDistance(a, b) < Vector4::EqualitySqrDistance; }
constexpr bool operator!=(Vector4 a, Vector4 b) { return !(a == b); }
// Compares components without tolerance, for callers that must notice the smallest change; 0 and
// -0 still count as equal.
constexpr bool ExactlyEqual(Vector4 a, Vector4 b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

std::ostream& operator<<(std::ostream& os, const Vector4& v);

}  // namespace engine
