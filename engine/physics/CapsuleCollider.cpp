/*
 * Holds a capsule's local radius, height and axis, and derives its world-space form from the
 * current Transform. Setters reject bad input with a logged error, leaving the old value and
 * sending no notification.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"

namespace engine {

void CapsuleCollider::setRadius(float value) {
    if (!std::isfinite(value)) {
        Debug::LogError("CapsuleCollider radius must be finite ('" + gameObject().name() + "')");
        return;
    }
    m_radius = std::max(0.0f, value);
    NotifyShapeChanged();
}

void CapsuleCollider::setHeight(float value) {
    if (!std::isfinite(value)) {
        Debug::LogError("CapsuleCollider height must be finite ('" + gameObject().name() + "')");
        return;
    }
    m_height = std::max(0.0f, value);
    NotifyShapeChanged();
}

void CapsuleCollider::setDirection(int axis) {
    // geometry() indexes the scale by this value, so it must stay within 0 to 2.
    if (axis < 0 || axis > 2) {
        Debug::LogErrorFormat("CapsuleCollider direction {} must be 0 (x), 1 (y) or 2 (z) ('{}')", axis,
                              gameObject().name());
        return;
    }
    m_direction = axis;
    NotifyShapeChanged();
}

ShapeGeometry CapsuleCollider::geometry() const {
    const Transform& t = transform();
    const Vector3 s = t.lossyScale();
    const float along = std::fabs(s[m_direction]);
    // The cross-section stays round under uneven scale by taking the larger of the other two axes.
    const float across = std::max(std::fabs(s[(m_direction + 1) % 3]), std::fabs(s[(m_direction + 2) % 3]));
    ShapeGeometry g;
    g.kind = ShapeKind::Capsule;
    g.center = t.TransformPoint(center());
    g.rotation = t.rotation();
    g.radius = m_radius * across;
    // Height includes both caps. Radius 0.5, height 2, axis 1, scale (2, 3, 1): radius 1, half
    // segment 3 - 1 = 2. A height below the diameter clamps to 0, a sphere.
    g.halfSegment = std::max(0.0f, m_height * along * 0.5f - g.radius);
    g.axis = m_direction;
    return g;
}

}  // namespace engine
