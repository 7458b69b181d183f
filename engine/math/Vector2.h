/*
 * Gives 2D float vectors their arithmetic, comparison, interpolation and geometry, mostly inline.
 * Vectors are passed and returned by value, so only the compound assignments, Set, Normalize, the
 * member Scale, the writable index and SmoothDamp's velocity argument change anything in place.
 * Lengths build on sqrMagnitude, and several tests compare squares so that the square root is
 * taken only when the real length is needed. SmoothDamp and text output are defined out of line.
 */
#pragma once
#include <cassert>
#include <cmath>
#include <iosfwd>
#include <limits>
#include <string>

#include "engine/math/Mathf.h"

namespace engine {

/// A 2D vector (screen or plane coordinates): x right, y up.
/// == and != compare approximately: equal when the squared distance is below 1e-10.
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    // Compared with a squared distance, so it corresponds to a distance of 1e-5.
    static constexpr float EqualitySqrDistance = 1e-10f;
    static constexpr float NormalizeThreshold = 1e-5f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 one() { return {1.0f, 1.0f}; }
    static constexpr Vector2 up() { return {0.0f, 1.0f}; }
    static constexpr Vector2 down() { return {0.0f, -1.0f}; }
    static constexpr Vector2 left() { return {-1.0f, 0.0f}; }
    static constexpr Vector2 right() { return {1.0f, 0.0f}; }
    static constexpr Vector2 positiveInfinity() { return {Mathf::Infinity, Mathf::Infinity}; }
    static constexpr Vector2 negativeInfinity() { return {Mathf::NegativeInfinity, Mathf::NegativeInfinity}; }

    constexpr float operator[](int i) const {
        // The assert disappears when NDEBUG is defined; any index other than 0 then selects y.
        assert(i >= 0 && i < 2);
        return i == 0 ? x : y;
    }
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 2);
        return i == 0 ? x : y;
    }
    constexpr void Set(float newX, float newY) {
        x = newX;
        y = newY;
    }

    constexpr float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    /// Unit vector in the same direction; zero when the length is below 1e-5.
    Vector2 normalized() const {
        const float mag = magnitude();
        // Dividing by a tiny length would magnify rounding noise. A NaN length also fails this
        // test and gives zero.
        if (mag > NormalizeThreshold) return {x / mag, y / mag};
        return zero();
    }
    void Normalize() { *this = normalized(); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y); }

    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2& operator+=(Vector2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vector2& operator-=(Vector2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr Vector2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}.magnitude(); }
    static constexpr float SqrDistance(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}.sqrMagnitude(); }
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    // Scales this vector in place, while the static overload returns a new one.
    constexpr void Scale(Vector2 s) {
        x *= s.x;
        y *= s.y;
    }
    // Works per component, so the result may be neither input: Min((1, 5), (3, 2)) is (1, 2).
    static constexpr Vector2 Min(Vector2 a, Vector2 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
    static constexpr Vector2 Max(Vector2 a, Vector2 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }
    /// v turned 90 degrees counter-clockwise.
    static constexpr Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }

    /// t clamped to [0, 1].
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    // A t outside [0, 1] extrapolates along the line: from (0, 0) to (2, 4), t = 1.5 gives (3, 6).
    static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    /// Moves current towards target by at most maxDistanceDelta, never past it.
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
        const Vector2 delta{target.x - current.x, target.y - current.y};
        const float sqrDist = delta.sqrMagnitude();
        // The zero test prevents a division by zero below. The sign test matters because squaring
        // would hide a negative step, which must not snap to target.
        if (sqrDist == 0.0f || (maxDistanceDelta >= 0.0f && sqrDist <= maxDistanceDelta * maxDistanceDelta))
            return target;
        // From (0, 0) to (3, 4) with a step of 2, the distance is 5, scale is 0.4 and the result
        // is (1.2, 1.6). A negative step gives a negative scale and moves away from target.
        const float scale = maxDistanceDelta / std::sqrt(sqrDist);
        return {current.x + delta.x * scale, current.y + delta.y * scale};
    }
    // inNormal must be unit length, since nothing here divides by its length. For (1, -1) and
    // normal (0, 1), f is 2 and the result is (1, 1).
    static constexpr Vector2 Reflect(Vector2 inDirection, Vector2 inNormal) {
        const float f = -2.0f * Dot(inNormal, inDirection);
        return {f * inNormal.x + inDirection.x, f * inNormal.y + inDirection.y};
    }
    /// Unsigned angle in degrees, 0..180; 0 when either vector is (nearly) zero.
    static float Angle(Vector2 from, Vector2 to) {
        const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (denom < 1e-15f) return 0.0f;
        // Rounding can push the quotient slightly outside [-1, 1], where acos returns NaN, so it
        // is clamped first.
        return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    /// Angle in degrees, -180..180, positive counter-clockwise (SignedAngle(right, up) == +90).
    static float SignedAngle(Vector2 from, Vector2 to) {
        // The sign comes from the z component of the 3D cross product. It is zero for collinear
        // vectors and counts as positive, so exactly opposite vectors give +180, not -180.
        const float sign = (from.x * to.y - from.y * to.x) < 0.0f ? -1.0f : 1.0f;
        return Angle(from, to) * sign;
    }
    static Vector2 ClampMagnitude(Vector2 v, float maxLength) {
        const float sqr = v.sqrMagnitude();
        // Only longer vectors reach the division, so a zero vector is returned as it is. Clamping
        // (3, 4) to 2.5 gives s = 0.5 and (1.5, 2).
        if (sqr > maxLength * maxLength) {
            const float s = maxLength / std::sqrt(sqr);
            return {v.x * s, v.y * s};
        }
        return v;
    }
    /// Critically damped spring towards target (see Mathf::SmoothDamp). A non-positive deltaTime changes nothing.
    static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity, float smoothTime,
                              float maxSpeed, float deltaTime);
    // Has no speed limit. With five arguments the last float is deltaTime, not maxSpeed, so
    // dropping an argument from the longer form silently changes the meaning.
    static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity, float smoothTime,
                              float deltaTime) {
        return SmoothDamp(current, target, currentVelocity, smoothTime, Mathf::Infinity, deltaTime);
    }

    /// "(x, y)" with two decimals.
    std::string ToString() const;
    std::string ToString(int decimals) const;
};

constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
/// Component-wise product and quotient.
constexpr Vector2 operator*(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
// A zero component in b yields infinity or NaN in that component; nothing checks for it.
constexpr Vector2 operator/(Vector2 a, Vector2 b) { return {a.x / b.x, a.y / b.y}; }
constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
constexpr Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
constexpr Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
// Not transitive: for points spaced 0.8e-5 apart on a line, neighbours compare equal but the outer
// two do not. Avoid it where a strict equivalence is needed, such as hashing.
constexpr bool operator==(Vector2 a, Vector2 b) { return Vector2::SqrDistance(a, b) < Vector2::EqualitySqrDistance; }
constexpr bool operator!=(Vector2 a, Vector2 b) { return !(a == b); }
// Uses plain float comparison, so 0 and -0 are equal and NaN never equals anything.
constexpr bool ExactlyEqual(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }

std::ostream& operator<<(std::ostream& os, const Vector2& v);

}  // namespace engine
