/*
 * Validates the radius and builds the world-space sphere from the object's transform.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"

namespace engine {

void SphereCollider::setRadius(float value) {
    // NaN or infinity is logged and the old radius stays.
    if (!std::isfinite(value)) {
        Debug::LogError("SphereCollider radius must be finite ('" + gameObject().name() + "')");
        return;
    }
    m_radius = std::max(0.0f, value);
    NotifyShapeChanged();
}

ShapeGeometry SphereCollider::geometry() const {
    const Transform& t = transform();
    const Vector3 s = t.lossyScale();
    ShapeGeometry g;
    g.kind = ShapeKind::Sphere;
    g.center = t.TransformPoint(center());
    g.rotation = t.rotation();
    // Absolute values keep mirrored scales positive: radius 0.5 with scale (1, -3, 2) gives 1.5.
    g.radius = m_radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    return g;
}

}  // namespace engine
