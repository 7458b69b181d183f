/*
 * Creates rotations from Euler angles, axes and directions, converts them back and interpolates
 * between them. LookRotation builds an orthonormal frame and hands it to FromAxes, or falls back
 * to FromToRotation when the up vector gives no side axis. Since q and -q are the same rotation,
 * Angle ignores the sign of w and the interpolators flip one input when the dot product is
 * negative. Degenerate axes, directions and lengths mostly end in identity.
 */
#include "engine/math/Quaternion.h"

#include <limits>
#include <ostream>

#include "engine/math/MathFormat.h"

namespace engine {
namespace {

// Result lies in [0, 360). fmod keeps the sign of its input, so -450 becomes -90 and then 270.
float Wrap360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;  // -tiny + 360 can round up to 360
    return r;
}

}  // namespace

// The roll about z acts first, then the pitch about x, then the yaw about y; eulerAngles assumes
// this same order.
Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees) {
    const float hx = xDegrees * Mathf::Deg2Rad * 0.5f;
    const float hy = yDegrees * Mathf::Deg2Rad * 0.5f;
    const float hz = zDegrees * Mathf::Deg2Rad * 0.5f;
    const float sx = std::sin(hx), cx = std::cos(hx);
    const float sy = std::sin(hy), cy = std::cos(hy);
    const float sz = std::sin(hz), cz = std::cos(hz);
    // qY * qX * qZ expanded.
    return {cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
            cy * cx * cz + sy * sx * sz};
}

// Inverts Euler, but may return another triple for the same rotation, because pitch is always
// taken between -90 and 90 before wrapping: Euler(100, 0, 0) comes back as about (80, 180, 180).
Vector3 Quaternion::eulerAngles() const {
    const Quaternion q = normalized();
    // Rotation matrix entries (row, column) of M = Ry * Rx * Rz.
    const float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    const float m02 = 2.0f * (q.x * q.z + q.w * q.y);
    const float m10 = 2.0f * (q.x * q.y + q.w * q.z);
    const float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    const float m12 = 2.0f * (q.y * q.z - q.w * q.x);  // -sin(pitch)
    const float m20 = 2.0f * (q.x * q.z - q.w * q.y);
    const float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);

    // m10 and m11 are cos(pitch) times the sine and cosine of roll, so their length is the cosine
    // of pitch. Using atan2 with it stays accurate near 90 degrees, where asin would not.
    const float cosPitch = std::sqrt(m10 * m10 + m11 * m11);
    const float pitch = std::atan2(-m12, cosPitch);
    float yaw;
    float roll;
    // Closer than about 0.006 degrees to vertical, the entries used for yaw and roll are nearly
    // zero and their ratios are mostly rounding noise.
    if (cosPitch > 1e-4f) {
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis; put it all in yaw.
        yaw = std::atan2(-m20, m00);
        roll = 0.0f;
    }
    return {Wrap360(pitch * Mathf::Rad2Deg), Wrap360(yaw * Mathf::Rad2Deg), Wrap360(roll * Mathf::Rad2Deg)};
}

Quaternion Quaternion::AngleAxis(float angleDegrees, Vector3 axis) {
    const float mag = axis.magnitude();
    if (mag < 1e-6f) return identity();
    const float half = angleDegrees * Mathf::Deg2Rad * 0.5f;
    // Dividing by the length here normalises the axis, so callers may pass one of any length above
    // the threshold.
    const float s = std::sin(half) / mag;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

void Quaternion::ToAngleAxis(float& angleDegrees, Vector3& axis) const {
    const Quaternion q = normalized();
    // Rounding can leave w slightly outside [-1, 1], where acos returns NaN. A negative w gives an
    // angle above 180: -0.5 yields 240.
    const float w = Mathf::Clamp(q.w, -1.0f, 1.0f);
    angleDegrees = 2.0f * std::acos(w) * Mathf::Rad2Deg;
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // With almost no rotation the axis is undefined, so a fixed unit vector is returned.
    if (s < 1e-6f) {
        axis = Vector3::right();
        return;
    }
    axis = {q.x / s, q.y / s, q.z / s};
}

// Expects orthonormal axes. The branches pick a component of magnitude at least about 0.5 to
// divide by, so s never gets near zero. A half turn about y has diagonal (-1, 1, -1): the trace is
// -1, the third branch gives s = 4, and the result is (0, 1, 0, 0).
Quaternion Quaternion::FromAxes(Vector3 r, Vector3 u, Vector3 f) {
    // Columns r, u, f of a rotation matrix.
    const float m00 = r.x, m10 = r.y, m20 = r.z;
    const float m01 = u.x, m11 = u.y, m21 = u.z;
    const float m02 = f.x, m12 = f.y, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Normalize(q);
}

// The forward direction is kept exactly; upwards is only a hint, and the real up axis is
// recomputed at right angles to it.
Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards) {
    const float fmag = forward.magnitude();
    // Written as a negation so that a NaN length also takes this exit.
    if (!(fmag > 1e-6f)) return identity();
    const Vector3 f = forward / fmag;
    Vector3 r = Vector3::Cross(upwards, f);
    const float rmag = r.magnitude();
    // upwards is zero or parallel to forward, so roll is undetermined; use the shortest turn from
    // +z.
    if (!(rmag > 1e-6f)) return FromToRotation(Vector3::forward(), f);
    r = r / rmag;
    const Vector3 u = Vector3::Cross(f, r);
    return FromAxes(r, u, f);
}

Quaternion Quaternion::FromToRotation(Vector3 fromDirection, Vector3 toDirection) {
    const Vector3 a = fromDirection.normalized();
    const Vector3 b = toDirection.normalized();
    if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity();
    const Vector3 sum = a + b;
    const float sumSqr = sum.sqrMagnitude();
    if (sumSqr < 1e-8f) {
        // Opposite directions: half a turn about any perpendicular axis.
        const Vector3 axis = AnyPerpendicular(a);
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    // The rotation taking a to the half-way vector h, doubled: (a x h, a . h).
    const Vector3 h = sum / std::sqrt(sumSqr);
    const Vector3 c = Vector3::Cross(a, h);
    // For a = +x and b = +y, h is (0.7071, 0.7071, 0), giving (0, 0, 0.7071, 0.7071): 90 degrees
    // about z.
    return Normalize({c.x, c.y, c.z, Vector3::Dot(a, h)});
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // Relative rotation conj(a) * b; atan2 keeps small angles precise and ignores the scale of a and b.
    const Quaternion r = Quaternion{-a.x, -a.y, -a.z, a.w} * b;
    const float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    // The absolute value limits the result to [0, 180].
    return 2.0f * std::atan2(s, std::fabs(r.w)) * Mathf::Rad2Deg;
}

// Dividing the conjugate by the squared length also inverts non-unit quaternions: (0, 0, 0, 2)
// gives w = 0.5.
Quaternion Quaternion::Inverse(Quaternion q) {
    const float n = Dot(q, q);
    if (n < std::numeric_limits<float>::min()) return identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Normalize(Quaternion q) {
    const float mag = std::sqrt(Dot(q, q));
    if (!(mag > 1e-6f)) return identity();
    return {q.x / mag, q.y / mag, q.z / mag, q.w / mag};
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    // The dot product below serves as a cosine, which requires unit inputs; the tolerance skips
    // needless square roots.
    if (Mathf::Abs(Dot(a, a) - 1.0f) > 1e-5f) a = Normalize(a);
    if (Mathf::Abs(Dot(b, b) - 1.0f) > 1e-5f) b = Normalize(b);
    float d = Dot(a, b);
    if (d < 0.0f) {  // take the short way
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    float wa, wb;
    // Nearly equal rotations make sinTheta approach zero, so linear weights replace the division.
    if (d > 0.9995f) {
        wa = 1.0f - t;
        wb = t;
    } else {
        const float theta = std::acos(d);
        const float sinTheta = std::sqrt(1.0f - d * d);
        wa = std::sin((1.0f - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

// Cheaper than the slerp, but the turning speed is not constant over t.
Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
    if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    // The zero test also prevents a division by zero below. For rotations 90 degrees apart and a
    // limit of 30, t is 1/3.
    if (angle == 0.0f || maxDegreesDelta >= angle) return to;
    return SlerpUnclamped(from, to, maxDegreesDelta / angle);
}

std::string Quaternion::ToString() const { return ToString(5); }
std::string Quaternion::ToString(int decimals) const {
    const float v[4] = {x, y, z, w};
    return detail::FormatTuple(v, 4, decimals);
}
std::ostream& operator<<(std::ostream& os, const Quaternion& q) { return os << q.ToString(5); }

}  // namespace engine
