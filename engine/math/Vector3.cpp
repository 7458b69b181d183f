/*
 * Implements the Vector3 operations that rotate directions, along with damping, orthonormalisation
 * and text output. Slerp and RotateTowards split each vector into length and unit direction, turn
 * the direction through TurnTowards, and then multiply the new length back in. Vectors too short
 * to have a direction fall back to straight-line movement.
 */
#include "engine/math/Vector3.h"

#include "engine/math/SmoothDampVector.h"

#include <ostream>

#include "engine/math/MathFormat.h"

namespace engine {
namespace {

// Unit vector `from` turned by `radians` towards the unit vector `to` (whose dot with `from` is d),
// in their common plane. Antiparallel inputs turn about an arbitrary perpendicular axis.
Vector3 TurnTowards(Vector3 from, Vector3 to, float d, float radians) {
    // Removing the part along from leaves a vector of length sin(angle), which vanishes for
    // antiparallel inputs and could not be normalised.
    Vector3 perp = to - from * d;
    const float perpLen = perp.magnitude();
    perp = perpLen > 1e-6f ? perp / perpLen : AnyPerpendicular(from);
    return from * std::cos(radians) + perp * std::sin(radians);
}

}  // namespace

Vector3 AnyPerpendicular(Vector3 v) {
    Vector3 p = Vector3::Cross(v, Vector3::up());
    // The cross product with up vanishes when v is nearly vertical; v is then far from parallel to
    // right, so the second product is usable.
    if (p.sqrMagnitude() < 1e-6f) p = Vector3::Cross(v, Vector3::right());
    return p.normalized();
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t) {
    const float la = a.magnitude();
    const float lb = b.magnitude();
    if (la < 1e-6f || lb < 1e-6f) return LerpUnclamped(a, b, t);
    const Vector3 da = a / la;
    const Vector3 db = b / lb;
    const float length = la + (lb - la) * t;
    const float d = Mathf::Clamp(Dot(da, db), -1.0f, 1.0f);
    Vector3 dir;
    // Below about 1.8 degrees the perpendicular part is tiny, so a normalised lerp replaces the
    // turn.
    if (d > 0.9995f) {
        dir = LerpUnclamped(da, db, t).normalized();
    } else {
        // For (2, 0, 0) to (0, 4, 0) at t = 0.5, the turn is 45 degrees and length is 3, giving
        // about (2.12, 2.12, 0).
        dir = TurnTowards(da, db, d, std::acos(d) * t);
    }
    return dir * length;
}

Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxDegreesDelta, float maxMagnitudeDelta) {
    const float lc = current.magnitude();
    const float lt = target.magnitude();
    // Without a direction to turn, only maxMagnitudeDelta limits the move.
    if (lc < 1e-6f || lt < 1e-6f) return MoveTowards(current, target, maxMagnitudeDelta);
    const Vector3 dc = current / lc;
    const Vector3 dt = target / lt;
    const float d = Mathf::Clamp(Dot(dc, dt), -1.0f, 1.0f);
    const float length = Mathf::MoveTowards(lc, lt, maxMagnitudeDelta);
    if (d > 1.0f - 1e-6f) return dt * length;
    const float angle = std::acos(d);
    const float step = Mathf::Min(maxDegreesDelta * Mathf::Deg2Rad, angle);
    // Returning the target direction itself makes the turn end exactly there, without sine and
    // cosine rounding.
    if (step >= angle) return dt * length;
    return TurnTowards(dc, dt, d, step) * length;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime) {
    return detail::SmoothDampVector(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

void Vector3::OrthoNormalize(Vector3& normal, Vector3& tangent) {
    normal.Normalize();
    // Normalize yields an exact zero for short vectors, so comparing with 0 is enough. The normal
    // must be settled first, because the tangent is projected against it.
    if (normal.sqrMagnitude() == 0.0f) normal = forward();
    tangent = ProjectOnPlane(tangent, normal).normalized();
    // The tangent was zero or parallel to normal, so any perpendicular direction is used.
    if (tangent.sqrMagnitude() == 0.0f) tangent = AnyPerpendicular(normal);
}

std::string Vector3::ToString() const { return ToString(2); }
std::string Vector3::ToString(int decimals) const {
    const float v[3] = {x, y, z};
    return detail::FormatTuple(v, 3, decimals);
}
std::ostream& operator<<(std::ostream& os, const Vector3& v) { return os << v.ToString(5); }

}  // namespace engine
