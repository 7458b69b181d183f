#pragma once
#include <algorithm>
#include <string>
#include <utility>

#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"
#include "engine/render/Ray.h"

namespace engine {

/// An axis-aligned box: center and extents (half the size) in metres.
struct Bounds {
    Vector3 center;
    Vector3 extents;

    constexpr Bounds() = default;
    /// A box around center with the given full size.
    constexpr Bounds(Vector3 center_, Vector3 size_) : center(center_), extents(size_ * 0.5f) {}

    constexpr Vector3 size() const { return extents * 2.0f; }
    constexpr void setSize(Vector3 s) { extents = s * 0.5f; }
    constexpr Vector3 min() const { return center - extents; }
    constexpr Vector3 max() const { return center + extents; }
    /// Sets the box from its corners (min <= max per axis expected).
    constexpr void SetMinMax(Vector3 minPoint, Vector3 maxPoint) {
        extents = (maxPoint - minPoint) * 0.5f;
        center = minPoint + extents;
    }

    /// True when the point lies inside or on the surface.
    constexpr bool Contains(Vector3 p) const {
        const Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    /// Grows the box to include the point.
    constexpr void Encapsulate(Vector3 p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }
    /// Grows the box to include another box.
    constexpr void Encapsulate(const Bounds& b) {
        SetMinMax(Vector3::Min(min(), b.min()), Vector3::Max(max(), b.max()));
    }
    /// Grows each side by amount / 2 (amount is added to the size).
    constexpr void Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
    /// True when the boxes overlap or touch.
    constexpr bool Intersects(const Bounds& b) const {
        const Vector3 aLo = min(), aHi = max(), bLo = b.min(), bHi = b.max();
        return aLo.x <= bHi.x && aHi.x >= bLo.x && aLo.y <= bHi.y && aHi.y >= bLo.y && aLo.z <= bHi.z && aHi.z >= bLo.z;
    }
    /// The point of the box nearest to p (p itself when inside).
    constexpr Vector3 ClosestPoint(Vector3 p) const { return Vector3::Max(min(), Vector3::Min(max(), p)); }
    /// Squared distance from p to the box; 0 inside.
    constexpr float SqrDistance(Vector3 p) const { return Vector3::SqrDistance(p, ClosestPoint(p)); }

    /// Slab test. True when the ray hits the box; distance is the entry distance along the ray
    /// (0 when the origin is inside). distance is left unchanged on a miss.
    bool IntersectRay(const Ray& ray, float& distance) const {
        const Vector3 lo = min(), hi = max();
        float tMin = 0.0f;
        float tMax = Mathf::Infinity;
        for (int axis = 0; axis < 3; ++axis) {
            const float o = ray.origin[axis];
            const float d = ray.direction[axis];
            if (d == 0.0f) {
                if (o < lo[axis] || o > hi[axis]) return false;
                continue;
            }
            float t1 = (lo[axis] - o) / d;
            float t2 = (hi[axis] - o) / d;
            if (t1 > t2) std::swap(t1, t2);
            tMin = std::max(tMin, t1);
            tMax = std::min(tMax, t2);
            if (tMin > tMax) return false;
        }
        distance = tMin;
        return true;
    }
    bool IntersectRay(const Ray& ray) const {
        float ignored = 0.0f;
        return IntersectRay(ray, ignored);
    }

    /// "Center: (x, y, z), Extents: (x, y, z)".
    std::string ToString() const { return "Center: " + center.ToString() + ", Extents: " + extents.ToString(); }
};

constexpr bool operator==(const Bounds& a, const Bounds& b) { return a.center == b.center && a.extents == b.extents; }
constexpr bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }

}  // namespace engine
