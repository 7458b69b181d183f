/*
 * Keeps a box's local size finite and non-negative, and turns it, with the Transform's scale, into
 * world-space half extents on request.
 */
#include "engine/physics/BoxCollider.h"

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"

namespace engine {

void BoxCollider::setSize(const Vector3& value) {
    if (!value.isFinite()) {
        Debug::LogError("BoxCollider size must be finite ('" + gameObject().name() + "')");
        return;
    }
    m_size = {std::fabs(value.x), std::fabs(value.y), std::fabs(value.z)};
    NotifyShapeChanged();
}

ShapeGeometry BoxCollider::geometry() const {
    const Transform& t = transform();
    const Vector3 scale = t.lossyScale();
    ShapeGeometry g;
    g.kind = ShapeKind::Box;
    g.center = t.TransformPoint(center());
    g.rotation = t.rotation();
    // Scale may be negative on a mirrored object, so the magnitude is taken: size 2 at scale -3
    // gives a half extent of 3.
    g.halfExtents = {std::fabs(m_size.x * scale.x) * 0.5f, std::fabs(m_size.y * scale.y) * 0.5f,
                     std::fabs(m_size.z * scale.z) * 0.5f};
    return g;
}

}  // namespace engine
