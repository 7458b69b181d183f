#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// A box collider: `size` along the object's local axes, around `center`.
class BoxCollider final : public Collider {
public:
    const Vector3& size() const { return m_size; }
    /// Full size (m) along each local axis; negative values are taken as their magnitude.
    void setSize(const Vector3& value);

    ShapeKind shapeKind() const override { return ShapeKind::Box; }
    ShapeGeometry geometry() const override;

private:
    Vector3 m_size = Vector3::one();
};

}  // namespace engine
