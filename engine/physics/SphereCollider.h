#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// A sphere collider around `center`. The radius scales with the largest axis of the lossy scale.
class SphereCollider final : public Collider {
public:
    float radius() const { return m_radius; }
    /// Radius (m), at least 0.
    void setRadius(float value);

    ShapeKind shapeKind() const override { return ShapeKind::Sphere; }
    ShapeGeometry geometry() const override;

private:
    float m_radius = 0.5f;
};

}  // namespace engine
