#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// A capsule collider: `height` (m, caps included) along the local axis `direction` (0 x, 1 y, 2 z).
/// A height below twice the radius makes a sphere.
class CapsuleCollider final : public Collider {
public:
    float radius() const { return m_radius; }
    void setRadius(float value);
    float height() const { return m_height; }
    void setHeight(float value);
    int direction() const { return m_direction; }
    /// 0 x, 1 y, 2 z; other values are refused with an error.
    void setDirection(int axis);

    ShapeKind shapeKind() const override { return ShapeKind::Capsule; }
    ShapeGeometry geometry() const override;

private:
    float m_radius = 0.5f;
    float m_height = 2.0f;
    int m_direction = 1;
};

}  // namespace engine
