#pragma once
#include <cassert>
#include <cmath>
#include <iosfwd>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"

namespace engine {

/// A 3D vector or point. Left-handed: x right, y up, z forward; metres.
/// == and != compare approximately: equal when the squared distance is below 1e-10 (distance < 1e-5).
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    /// Squared distance below which two vectors compare equal; also the "zero length" threshold of Normalize.
    static constexpr float EqualitySqrDistance = 1e-10f;
    static constexpr float NormalizeThreshold = 1e-5f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0.0f) {}
    explicit constexpr Vector3(Vector2 v, float z_ = 0.0f) : x(v.x), y(v.y), z(z_) {}
    /// Drops z.
    explicit constexpr operator Vector2() const { return {x, y}; }

    static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 one() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 back() { return {0.0f, 0.0f, -1.0f}; }
    static constexpr Vector3 positiveInfinity() { return {Mathf::Infinity, Mathf::Infinity, Mathf::Infinity}; }
    static constexpr Vector3 negativeInfinity() {
        return {Mathf::NegativeInfinity, Mathf::NegativeInfinity, Mathf::NegativeInfinity};
    }

    /// Component 0, 1 or 2.
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 3);
        return i == 0 ? x : (i == 1 ? y : z);
    }
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 3);
        return i == 0 ? x : (i == 1 ? y : z);
    }
    constexpr void Set(float newX, float newY, float newZ) {
        x = newX;
        y = newY;
        z = newZ;
    }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    /// Unit vector in the same direction; zero when the length is below 1e-5.
    Vector3 normalized() const {
        const float mag = magnitude();
        if (mag > NormalizeThreshold) return {x / mag, y / mag, z / mag};
        return zero();
    }
    void Normalize() { *this = normalized(); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3& operator+=(Vector3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vector3& operator-=(Vector3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr Vector3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    /// The usual cross product. In this left-handed frame Cross(right, up) == forward.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) {
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    static constexpr float SqrDistance(Vector3 a, Vector3 b) {
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return dx * dx + dy * dy + dz * dz;
    }
    static Vector3 Normalize(Vector3 v) { return v.normalized(); }
    /// Component-wise product.
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    constexpr void Scale(Vector3 s) {
        x *= s.x;
        y *= s.y;
        z *= s.z;
    }
    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }

    /// a + (b - a) * t with t clamped to [0, 1].
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    /// Spherical interpolation: direction rotates and length lerps from a to b; t clamped to [0, 1].
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    static Vector3 SlerpUnclamped(Vector3 a, Vector3 b, float t);

    /// Moves current towards target by at most maxDistanceDelta metres, never past it.
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
        const Vector3 delta{target.x - current.x, target.y - current.y, target.z - current.z};
        const float sqrDist = delta.sqrMagnitude();
        if (sqrDist == 0.0f || (maxDistanceDelta >= 0.0f && sqrDist <= maxDistanceDelta * maxDistanceDelta))
            return target;
        const float scale = maxDistanceDelta / std::sqrt(sqrDist);
        return {current.x + delta.x * scale, current.y + delta.y * scale, current.z + delta.z * scale};
    }
    /// Turns the direction of current towards target by at most maxDegreesDelta degrees and changes its
    /// length towards target's by at most maxMagnitudeDelta; stops at target.
    static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxDegreesDelta, float maxMagnitudeDelta);

    /// v projected on the line along onNormal; zero when onNormal is (nearly) zero.
    static Vector3 Project(Vector3 v, Vector3 onNormal) {
        const float sqr = onNormal.sqrMagnitude();
        if (sqr < std::numeric_limits<float>::min()) return zero();
        const float d = Dot(v, onNormal) / sqr;
        return {onNormal.x * d, onNormal.y * d, onNormal.z * d};
    }
    /// v minus its component along planeNormal; v unchanged when planeNormal is (nearly) zero.
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
        const float sqr = planeNormal.sqrMagnitude();
        if (sqr < std::numeric_limits<float>::min()) return v;
        const float d = Dot(v, planeNormal) / sqr;
        return {v.x - planeNormal.x * d, v.y - planeNormal.y * d, v.z - planeNormal.z * d};
    }
    /// Mirrors inDirection off the plane with the given (unit) normal.
    static constexpr Vector3 Reflect(Vector3 inDirection, Vector3 inNormal) {
        const float f = -2.0f * Dot(inNormal, inDirection);
        return {f * inNormal.x + inDirection.x, f * inNormal.y + inDirection.y, f * inNormal.z + inDirection.z};
    }
    /// Unsigned angle between the vectors in degrees, 0..180; 0 when either is (nearly) zero.
    static float Angle(Vector3 from, Vector3 to) {
        const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (denom < 1e-15f) return 0.0f;
        const float d = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
        return std::acos(d) * Mathf::Rad2Deg;
    }
    /// Angle in degrees, -180..180, positive when turning from `from` to `to` is clockwise seen from the tip
    /// of axis looking down (so SignedAngle(forward, right, up) == +90).
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
        const float unsignedAngle = Angle(from, to);
        return Dot(axis, Cross(from, to)) < 0.0f ? -unsignedAngle : unsignedAngle;
    }
    /// v shortened to maxLength when longer.
    static Vector3 ClampMagnitude(Vector3 v, float maxLength) {
        const float sqr = v.sqrMagnitude();
        if (sqr > maxLength * maxLength) {
            const float s = maxLength / std::sqrt(sqr);
            return {v.x * s, v.y * s, v.z * s};
        }
        return v;
    }
    /// Critically damped spring towards target (see Mathf::SmoothDamp); maxSpeed limits the speed in
    /// metres per second. A non-positive deltaTime changes nothing.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                              float maxSpeed, float deltaTime);
    /// SmoothDamp without a speed limit: (current, target, velocity, smoothTime, deltaTime).
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                              float deltaTime) {
        return SmoothDamp(current, target, currentVelocity, smoothTime, Mathf::Infinity, deltaTime);
    }
    /// Makes normal unit length and tangent unit length and orthogonal to it.
    static void OrthoNormalize(Vector3& normal, Vector3& tangent);

    /// "(x, y, z)" with two decimals.
    std::string ToString() const;
    /// "(x, y, z)" with the given number of decimals.
    std::string ToString(int decimals) const;
};

constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }

constexpr bool operator==(Vector3 a, Vector3 b) { return Vector3::SqrDistance(a, b) < Vector3::EqualitySqrDistance; }
constexpr bool operator!=(Vector3 a, Vector3 b) { return !(a == b); }
/// Exact component-wise comparison (== is approximate).
constexpr bool ExactlyEqual(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

/// Some unit vector perpendicular to the unit vector v.
Vector3 AnyPerpendicular(Vector3 v);

std::ostream& operator<<(std::ostream& os, const Vector3& v);

}  // namespace engine
