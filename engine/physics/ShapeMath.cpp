/*
 * Answers ray, sphere-cast, nearest-point, bounds and volume queries for boxes, spheres, capsules
 * and triangles. A cast of a sphere is turned into a ray test by growing the target by the
 * sphere's radius: Cast does so for the primitives through RaySphere, RayCapsule and RayBox,
 * CastSphereTriangle for one triangle through RayTriangle and RayCapsule. Contact normals of grown
 * shapes then come from the nearest point on the ungrown shape. The ray tests solve for distance
 * with a unit direction assumed, treat a start inside a solid as a miss, and write their outputs
 * only on a hit. No state is kept between calls.
 */
#include "engine/physics/ShapeMath.h"

#include <algorithm>
#include <cmath>

namespace engine {

const char* ToString(ShapeKind kind) {
    switch (kind) {
    case ShapeKind::Box: return "Box";
    case ShapeKind::Sphere: return "Sphere";
    case ShapeKind::Capsule: return "Capsule";
    case ShapeKind::Mesh: return "Mesh";
    }
    // Reached only when kind holds a value outside the enum; the switch has no default, so the
    // function still needs a return here.
    return "?";
}

namespace {
// Any axis other than 0 or 2 counts as y.
Vector3 AxisVector(int axis) { return axis == 0 ? Vector3::right() : (axis == 2 ? Vector3::forward() : Vector3::up()); }
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
// Tolerance on triangle edges so that rays through a shared edge hit one of the two triangles.
constexpr float EdgeTolerance = 1e-6f;
}  // namespace

// A is the cap at the negative end of the local axis, B the one at the positive end.
Vector3 ShapeGeometry::SegmentA() const { return center - rotation * (AxisVector(axis) * halfSegment); }
Vector3 ShapeGeometry::SegmentB() const { return center + rotation * (AxisVector(axis) * halfSegment); }

namespace shapemath {

// Solves |m + t * direction|² = radius², whose leading factor is 1 only because direction has unit
// length. A ray along +z from 5 m before the centre of a 1 m sphere gives c = 24, b = -5, disc = 1
// and enters at 4.
bool RaySphere(Vector3 origin, Vector3 direction, Vector3 center, float radius, float maxDistance, float& t) {
    const Vector3 m = origin - center;
    const float c = Vector3::Dot(m, m) - radius * radius;
    if (c <= 0.0f) return false;  // starts inside
    const float b = Vector3::Dot(m, direction);
    if (b > 0.0f) return false;  // points away
    const float disc = b * b - c;
    if (disc < 0.0f) return false;
    // The smaller root is the entry point; rounding could push it just below 0 when the start is
    // almost on the surface.
    const float hit = std::max(0.0f, -b - std::sqrt(disc));
    if (hit > maxDistance) return false;
    t = hit;
    return true;
}

// Takes the nearest of up to three hits: the cylinder's side and the two cap spheres. All dot
// products are taken against the unnormalised axis ba, so the quadratic is scaled by baba and no
// square root is needed to get the axis length.
bool RayCapsule(Vector3 origin, Vector3 direction, Vector3 a, Vector3 b, float radius, float maxDistance, float& t) {
    const Vector3 ba = b - a;
    const float baba = Vector3::Dot(ba, ba);
    // A segment with almost no length has no usable axis, so the capsule is treated as one sphere.
    if (baba < 1e-12f) return RaySphere(origin, direction, a, radius, maxDistance, t);
    // Tested for the whole capsule first: a start in the cylindrical middle may lie outside both
    // cap spheres, which could then report a surface inside the capsule.
    if (Vector3::SqrDistance(origin, ClosestPointOnSegment(origin, a, b)) <= radius * radius) return false;
    float best = Mathf::Infinity;
    const Vector3 oa = origin - a;
    const float bard = Vector3::Dot(ba, direction);
    const float baoa = Vector3::Dot(ba, oa);
    const float rdoa = Vector3::Dot(direction, oa);
    const float oaoa = Vector3::Dot(oa, oa);
    const float qa = baba - bard * bard;
    // qa nears 0 when the ray runs parallel to the axis. The division below would blow up, and
    // such a ray can enter only through a cap.
    if (qa > 1e-9f * baba) {
        const float qb = baba * rdoa - baoa * bard;
        const float qc = baba * oaoa - baoa * baoa - radius * radius * baba;
        const float h = qb * qb - qa * qc;
        if (h < 0.0f) return false;  // misses the infinite cylinder, so the caps too
        const float hit = (-qb - std::sqrt(h)) / qa;
        const float y = baoa + hit * bard;
        // y is the hit's position along the axis times baba's scale: 0 at a, baba at b. Beyond
        // that range the infinite cylinder was hit outside the segment, and the caps decide.
        if (hit >= 0.0f && y > 0.0f && y < baba) best = hit;
    }
    float capHit = 0.0f;
    if (RaySphere(origin, direction, a, radius, maxDistance, capHit)) best = std::min(best, capHit);
    if (RaySphere(origin, direction, b, radius, maxDistance, capHit)) best = std::min(best, capHit);
    if (!(best <= maxDistance)) return false;
    t = best;
    return true;
}

// Slab method: each axis gives the interval of t between its two faces, and the ray is in the box
// where all three overlap. With half extents of 1, a start at (-3, 0, 0) and direction +x, the x
// interval is 2 to 4 and the other axes only check the start, so t = 2 and axis = 0.
bool RayBox(Vector3 origin, Vector3 direction, Vector3 halfExtents, float maxDistance, float& t, int& axis) {
    float tNear = -Mathf::Infinity;
    float tFar = Mathf::Infinity;
    int nearAxis = -1;
    for (int i = 0; i < 3; ++i) {
        const float o = origin[i], d = direction[i], e = halfExtents[i];
        // Parallel to this pair of faces: the ray stays between them for its whole length or never
        // does, and dividing by d must be avoided.
        if (std::fabs(d) < 1e-12f) {
            if (o < -e || o > e) return false;
            continue;
        }
        float t1 = (-e - o) / d;
        float t2 = (e - o) / d;
        if (t1 > t2) std::swap(t1, t2);
        // The latest entry over the axes is the real one. The strict comparison leaves a tie, as
        // on an edge, with the lower axis.
        if (t1 > tNear) {
            tNear = t1;
            nearAxis = i;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
    }
    // A negative tNear means the start is inside or the box lies behind it.
    if (nearAxis < 0 || tFar < 0.0f || tNear < 0.0f || tNear > maxDistance) return false;
    t = tNear;
    axis = nearAxis;
    return true;
}

// Möller-Trumbore: u and v are the weights of b and c at the hit point, and the weight of a is 1 -
// u - v. The sign of det tells which side is hit; only its size is tested, which makes the test
// two-sided.
bool RayTriangle(Vector3 origin, Vector3 direction, Vector3 a, Vector3 b, Vector3 c, float maxDistance, float& t) {
    const Vector3 e1 = b - a;
    const Vector3 e2 = c - a;
    const Vector3 p = Vector3::Cross(direction, e2);
    const float det = Vector3::Dot(e1, p);
    // The ray is parallel to the plane, or the triangle has almost no area.
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    const Vector3 s = origin - a;
    const float u = Vector3::Dot(s, p) * inv;
    if (u < -EdgeTolerance || u > 1.0f + EdgeTolerance) return false;
    const Vector3 q = Vector3::Cross(s, e1);
    const float v = Vector3::Dot(direction, q) * inv;
    if (v < -EdgeTolerance || u + v > 1.0f + EdgeTolerance) return false;
    const float hit = Vector3::Dot(e2, q) * inv;
    if (hit < 0.0f || hit > maxDistance) return false;
    t = hit;
    return true;
}

// The space within radius of a triangle is bounded by two copies of it shifted along the normal
// and by a capsule around each edge, so the first hit on any of these is the first touch. A 0.5 m
// sphere starting 3 m above the middle of a face and moving straight down meets the shifted copy
// at 2.5.
bool CastSphereTriangle(Vector3 origin, Vector3 direction, float radius, Vector3 a, Vector3 b, Vector3 c,
                        float maxDistance, float& t, Vector3& normal) {
    if (Vector3::SqrDistance(origin, ClosestPointOnTriangle(origin, a, b, c)) <= radius * radius) return false;
    float best = Mathf::Infinity;
    float hit = 0.0f;
    const Vector3 n = Vector3::Cross(b - a, c - a).normalized();
    // Tells a unit normal from a near-zero one. A collapsed triangle has no faces to shift, but
    // its edges are still tested below.
    if (n.sqrMagnitude() > 0.5f) {
        const Vector3 offset = n * radius;
        if (RayTriangle(origin, direction, a + offset, b + offset, c + offset, maxDistance, hit)) best = hit;
        if (RayTriangle(origin, direction, a - offset, b - offset, c - offset, maxDistance, hit))
            best = std::min(best, hit);
    }
    if (RayCapsule(origin, direction, a, b, radius, maxDistance, hit)) best = std::min(best, hit);
    if (RayCapsule(origin, direction, b, c, radius, maxDistance, hit)) best = std::min(best, hit);
    if (RayCapsule(origin, direction, c, a, radius, maxDistance, hit)) best = std::min(best, hit);
    if (!(best <= maxDistance)) return false;
    t = best;
    const Vector3 at = origin + direction * best;
    normal = (at - ClosestPointOnTriangle(at, a, b, c)).normalized();
    // With a radius of 0 the centre ends on the triangle itself, leaving no direction to
    // normalise.
    if (normal.sqrMagnitude() < 0.5f) normal = -direction;
    return true;
}

// Projects p on the line and clamps to the ends: for a = (0, 0, 0), b = (4, 0, 0) and p = (5, 1,
// 0), s is 20 / 16, clamped to 1, giving b.
Vector3 ClosestPointOnSegment(Vector3 p, Vector3 a, Vector3 b) {
    const Vector3 ab = b - a;
    const float len = Vector3::Dot(ab, ab);
    if (len < 1e-12f) return a;
    const float s = Mathf::Clamp01(Vector3::Dot(p - a, ab) / len);
    return a + ab * s;
}

// Finds which region p projects into: a corner, an edge or the face. The tests run in order and
// each relies on the earlier ones having failed.
Vector3 ClosestPointOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c) {
    const Vector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const Vector3 bp = p - b;
    const float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    // d1 - d3 equals |ab|², so the quotient is p's fraction along ab. With a = (0, 0, 0), b = (4,
    // 0, 0), c = (0, 4, 0) and p = (1, -2, 0), it is 4 / 16, giving (1, 0, 0).
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    const Vector3 cp = p - c;
    const float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Inside the face: va, vb and vc are proportional to the corner weights, and a's share is
    // implied by starting from a.
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// s and u are the fractions along the first and second segment. s is solved for the infinite lines
// and clamped, then u follows from s; if u has to be clamped, s is solved again for that end
// point. Segments shrunk to points are handled first, as a and e are divisors.
float SegmentSegmentDistanceSq(Vector3 p1, Vector3 q1, Vector3 p2, Vector3 q2) {
    const Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = Vector3::Dot(d1, d1), e = Vector3::Dot(d2, d2), f = Vector3::Dot(d2, r);
    float s = 0.0f, u = 0.0f;
    if (a <= 1e-12f && e <= 1e-12f) return Vector3::Dot(r, r);
    if (a <= 1e-12f) {
        u = Mathf::Clamp01(f / e);
    } else {
        const float c = Vector3::Dot(d1, r);
        if (e <= 1e-12f) {
            s = Mathf::Clamp01(-c / a);
        } else {
            const float b = Vector3::Dot(d1, d2);
            const float denom = a * e - b * b;
            // Parallel segments have no unique nearest pair, so s starts at 0 and the u step
            // corrects from there.
            s = denom > 1e-12f ? Mathf::Clamp01((b * f - c * e) / denom) : 0.0f;
            u = (b * s + f) / e;
            if (u < 0.0f) {
                u = 0.0f;
                s = Mathf::Clamp01(-c / a);
            } else if (u > 1.0f) {
                u = 1.0f;
                s = Mathf::Clamp01((b - c) / a);
            }
        }
    }
    return Vector3::SqrDistance(p1 + d1 * s, p2 + d2 * u);
}

bool Contains(const ShapeGeometry& shape, Vector3 point) {
    switch (shape.kind) {
    case ShapeKind::Box: {
        // The inverse rotation brings the point into the box's own axes, where the faces lie at
        // plus and minus the half extents.
        const Vector3 local = Quaternion::Inverse(shape.rotation) * (point - shape.center);
        const Vector3 e = shape.halfExtents;
        return std::fabs(local.x) <= e.x && std::fabs(local.y) <= e.y && std::fabs(local.z) <= e.z;
    }
    case ShapeKind::Sphere: return Vector3::SqrDistance(point, shape.center) <= shape.radius * shape.radius;
    case ShapeKind::Capsule:
        return Vector3::SqrDistance(point, ClosestPointOnSegment(point, shape.SegmentA(), shape.SegmentB())) <=
               shape.radius * shape.radius;
    case ShapeKind::Mesh: return false;
    }
    return false;
}

Vector3 ClosestPoint(const ShapeGeometry& shape, Vector3 point) {
    switch (shape.kind) {
    case ShapeKind::Box: {
        const Vector3 local = Quaternion::Inverse(shape.rotation) * (point - shape.center);
        const Vector3 e = shape.halfExtents;
        const Vector3 clamped{Mathf::Clamp(local.x, -e.x, e.x), Mathf::Clamp(local.y, -e.y, e.y),
                              Mathf::Clamp(local.z, -e.z, e.z)};
        return shape.center + shape.rotation * clamped;
    }
    case ShapeKind::Sphere: {
        const Vector3 d = point - shape.center;
        if (d.sqrMagnitude() <= shape.radius * shape.radius) return point;
        return shape.center + d.normalized() * shape.radius;
    }
    case ShapeKind::Capsule: {
        const Vector3 onAxis = ClosestPointOnSegment(point, shape.SegmentA(), shape.SegmentB());
        const Vector3 d = point - onAxis;
        if (d.sqrMagnitude() <= shape.radius * shape.radius) return point;
        return onAxis + d.normalized() * shape.radius;
    }
    case ShapeKind::Mesh: return point;
    }
    return point;
}

// ClosestPoint hands a mesh's query point straight back, so a mesh yields 0 here although Contains
// reports false for it.
float Distance(const ShapeGeometry& shape, Vector3 point) {
    return Vector3::Distance(point, ClosestPoint(shape, point));
}

bool Cast(const ShapeGeometry& shape, Vector3 origin, Vector3 direction, float radius, float maxDistance, float& t,
          Vector3& normal) {
    float hit = 0.0f;
    switch (shape.kind) {
    case ShapeKind::Sphere:
        // The two radii add up: a 0.5 m sphere cast from 5 m away at the centre of a 1 m sphere
        // stops at 3.5.
        if (!RaySphere(origin, direction, shape.center, shape.radius + radius, maxDistance, hit)) return false;
        normal = (origin + direction * hit - shape.center).normalized();
        break;
    case ShapeKind::Capsule: {
        const Vector3 a = shape.SegmentA(), b = shape.SegmentB();
        if (!RayCapsule(origin, direction, a, b, shape.radius + radius, maxDistance, hit)) return false;
        const Vector3 at = origin + direction * hit;
        normal = (at - ClosestPointOnSegment(at, a, b)).normalized();
        break;
    }
    case ShapeKind::Box: {
        const Quaternion inverse = Quaternion::Inverse(shape.rotation);
        const Vector3 lo = inverse * (origin - shape.center);
        const Vector3 ld = inverse * direction;
        const Vector3 e = shape.halfExtents;
        int axis = 0;
        if (radius <= 0.0f) {
            if (!RayBox(lo, ld, e, maxDistance, hit, axis)) return false;
            Vector3 local = Vector3::zero();
            // The entered face looks against the ray: moving towards +x enters through the -x
            // face.
            local[axis] = ld[axis] > 0.0f ? -1.0f : 1.0f;
            normal = shape.rotation * local;
            break;
        }
        // The box grown by a sphere: three boxes each grown along one axis, plus a capsule on every edge.
        float best = Mathf::Infinity;
        for (int i = 0; i < 3; ++i) {
            Vector3 grown = e;
            grown[i] += radius;
            if (RayBox(lo, ld, grown, maxDistance, hit, axis)) best = std::min(best, hit);
        }
        // Four edges along each axis, twelve in all. The capsules' round ends also cover the
        // corners, which the three boxes leave out.
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3, k = (i + 2) % 3;
            for (int sj = -1; sj <= 1; sj += 2)
                for (int sk = -1; sk <= 1; sk += 2) {
                    Vector3 a, b;
                    a[i] = -e[i];
                    b[i] = e[i];
                    a[j] = b[j] = e[j] * static_cast<float>(sj);
                    a[k] = b[k] = e[k] * static_cast<float>(sk);
                    if (RayCapsule(lo, ld, a, b, radius, maxDistance, hit)) best = std::min(best, hit);
                }
        }
        if (!(best <= maxDistance)) return false;
        hit = best;
        const Vector3 at = lo + ld * hit;
        // Clamping the sphere's centre to the ungrown box gives the touched point, so edges and
        // corners get slanted normals rather than a face's.
        const Vector3 core{Mathf::Clamp(at.x, -e.x, e.x), Mathf::Clamp(at.y, -e.y, e.y), Mathf::Clamp(at.z, -e.z, e.z)};
        normal = shape.rotation * (at - core).normalized();
        break;
    }
    case ShapeKind::Mesh: return false;
    }
    if (normal.sqrMagnitude() < 0.5f) normal = -direction;
    t = hit;
    return true;
}

Bounds WorldBounds(const ShapeGeometry& shape) {
    switch (shape.kind) {
    case ShapeKind::Box: {
        // Each rotated half axis adds its absolute reach along every world axis. A box with half
        // extents of 1 turned 45 degrees about y reaches 0.707 + 0.707 = 1.414 along x.
        const Vector3 e = Abs(shape.rotation * Vector3::right()) * shape.halfExtents.x +
                          Abs(shape.rotation * Vector3::up()) * shape.halfExtents.y +
                          Abs(shape.rotation * Vector3::forward()) * shape.halfExtents.z;
        // Bounds takes the full size, hence the doubling.
        return Bounds(shape.center, e * 2.0f);
    }
    case ShapeKind::Sphere: return Bounds(shape.center, Vector3::one() * (2.0f * shape.radius));
    case ShapeKind::Capsule: {
        Bounds b(shape.SegmentA(), Vector3::one() * (2.0f * shape.radius));
        b.Encapsulate(Bounds(shape.SegmentB(), Vector3::one() * (2.0f * shape.radius)));
        return b;
    }
    case ShapeKind::Mesh: return Bounds(shape.center, Vector3::zero());
    }
    return {};
}

float Volume(const ShapeGeometry& shape) {
    constexpr float Pi = Mathf::PI;
    switch (shape.kind) {
    case ShapeKind::Box: return 8.0f * shape.halfExtents.x * shape.halfExtents.y * shape.halfExtents.z;
    case ShapeKind::Sphere: return 4.0f / 3.0f * Pi * shape.radius * shape.radius * shape.radius;
    case ShapeKind::Capsule:
        // A cylinder between the cap centres plus two half spheres, which make one whole sphere.
        return Pi * shape.radius * shape.radius * (2.0f * shape.halfSegment) +
               4.0f / 3.0f * Pi * shape.radius * shape.radius * shape.radius;
    case ShapeKind::Mesh: return 0.0f;
    }
    return 0.0f;
}

}  // namespace shapemath
}  // namespace engine
