#pragma once
#include <cmath>
#include <iosfwd>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"

namespace engine {

/// A rotation as a unit quaternion (x, y, z, w). Angles at the interface are degrees.
/// Convention (left-handed, y up, z forward): a positive angle about an axis turns clockwise when seen from
/// the tip of the axis looking down it, so Euler(0, 90, 0) * forward == right and Euler(-90, 0, 0) * forward
/// == up (pitching up is a negative x angle). Euler angles apply z first, then x, then y: qY * qX * qZ.
/// == compares approximately: Dot(a, b) > 1 - 1e-6 (so q and -q, the same rotation, compare unequal).
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    constexpr void Set(float newX, float newY, float newZ, float newW) {
        x = newX;
        y = newY;
        z = newZ;
        w = newW;
    }

    /// Rotation by z degrees about z, then x about x, then y about y.
    static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
    static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    /// Euler angles (degrees, each in [0, 360)) that Euler() turns back into this rotation. At pitch ±90
    /// (gimbal lock) z is reported as 0 and y carries the whole turn.
    Vector3 eulerAngles() const;
    /// Replaces this rotation by Euler(angles).
    void SetEulerAngles(Vector3 degrees) { *this = Euler(degrees); }

    /// Rotation by angle degrees about axis (need not be unit length); identity for a zero axis.
    static Quaternion AngleAxis(float angleDegrees, Vector3 axis);
    /// Angle in degrees [0, 360] and unit axis; the axis is right() for the identity.
    void ToAngleAxis(float& angleDegrees, Vector3& axis) const;
    /// Rotation that turns forward() onto forward and up() as close as possible to upwards.
    /// Identity when forward is (nearly) zero; when forward is parallel to upwards, the shortest
    /// rotation from forward() is used.
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards = Vector3::up());
    /// The shortest rotation that turns direction from onto direction to; identity for zero vectors.
    static Quaternion FromToRotation(Vector3 fromDirection, Vector3 toDirection);
    /// Rotation whose local axes map to the given orthonormal world axes (a rotation matrix's columns).
    static Quaternion FromAxes(Vector3 right, Vector3 up, Vector3 forward);
    /// Replaces this rotation by FromToRotation / LookRotation.
    void SetFromToRotation(Vector3 from, Vector3 to) { *this = FromToRotation(from, to); }
    void SetLookRotation(Vector3 view, Vector3 up = Vector3::up()) { *this = LookRotation(view, up); }

    static constexpr float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    /// Angle in degrees (0..180) of the rotation that takes a to b.
    static float Angle(Quaternion a, Quaternion b);
    /// Conjugate divided by the squared norm; the identity for a zero quaternion.
    static Quaternion Inverse(Quaternion q);
    /// Unit length copy; the identity when q is (nearly) zero.
    static Quaternion Normalize(Quaternion q);
    Quaternion normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }

    /// Spherical interpolation along the shortest arc; t clamped to [0, 1].
    static Quaternion Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    /// Normalised linear interpolation along the shortest arc (cheaper, not constant speed); t clamped.
    static Quaternion Lerp(Quaternion a, Quaternion b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
    /// Turns from towards to by at most maxDegreesDelta degrees, stopping on to.
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);

    /// "(x, y, z, w)" with five decimals.
    std::string ToString() const;
    std::string ToString(int decimals) const;
};

/// Composition: (a * b) applies b first, then a.
constexpr Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

/// Rotates v by q (q assumed unit length).
constexpr Vector3 operator*(Quaternion q, Vector3 v) {
    // v + 2w (u x v) + 2 u x (u x v), with t = 2 (u x v).
    const float tx = 2.0f * (q.y * v.z - q.z * v.y);
    const float ty = 2.0f * (q.z * v.x - q.x * v.z);
    const float tz = 2.0f * (q.x * v.y - q.y * v.x);
    return {v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
            v.z + q.w * tz + (q.x * ty - q.y * tx)};
}

constexpr Quaternion& operator*=(Quaternion& a, Quaternion b) { return a = a * b; }
constexpr bool operator==(Quaternion a, Quaternion b) { return Quaternion::Dot(a, b) > 1.0f - 1e-6f; }
constexpr bool operator!=(Quaternion a, Quaternion b) { return !(a == b); }
/// True when a and b are the same rotation within maxDegrees (q and -q included).
inline bool SameRotation(Quaternion a, Quaternion b, float maxDegrees = 1e-2f) {
    return Quaternion::Angle(a, b) <= maxDegrees;
}

std::ostream& operator<<(std::ostream& os, const Quaternion& q);

}  // namespace engine
