#pragma once
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/ShapeMath.h"
#include "engine/render/Bounds.h"
#include "engine/render/Ray.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class Rigidbody;
struct ColliderRecord;

/// Base of every collision shape. A collider takes part in the simulation while it is enabled and its
/// object is active; it follows its transform (position, rotation, lossy scale). A collider on the object
/// of a Rigidbody, or on a descendant with no nearer Rigidbody, is part of that body.
class Collider : public Behaviour {
public:
    /// A trigger reports overlaps (OnTriggerEnter/Stay/Exit) and never blocks.
    bool isTrigger() const { return m_isTrigger; }
    void setIsTrigger(bool value);
    /// Centre of the shape in the object's local space (scaled with it).
    const Vector3& center() const { return m_center; }
    void setCenter(const Vector3& value);
    const PhysicsMaterial& material() const { return m_material; }
    void setMaterial(const PhysicsMaterial& value);
    float friction() const { return m_material.friction; }
    void setFriction(float value);
    float bounciness() const { return m_material.bounciness; }
    void setBounciness(float value);

    /// The rigid body this collider belongs to (nearest one on the object or its ancestors), or null.
    Rigidbody* attachedRigidbody() const;
    /// The object's layer (0..31).
    int layer() const;
    /// True while the collider is part of its world's simulation.
    bool isSimulated() const { return m_record != nullptr; }
    /// True for a CharacterController's capsule.
    bool isController() const { return m_isController; }

    /// World axis-aligned box around the shape.
    virtual Bounds bounds() const;
    /// The point of the collider nearest to `position` (the position itself when inside).
    virtual Vector3 ClosestPoint(const Vector3& position) const;
    /// The point of bounds() nearest to `position`.
    Vector3 ClosestPointOnBounds(const Vector3& position) const;
    /// A ray against this collider only (a ray that starts inside does not hit it).
    virtual bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

    virtual ShapeKind shapeKind() const = 0;
    /// The shape placed in the world now (sizes include the transform's scale).
    virtual ShapeGeometry geometry() const = 0;

protected:
    Collider() = default;
    explicit Collider(bool isController) : m_isController(isController) {}
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    /// Subclasses call this when a size changed.
    void NotifyShapeChanged();

private:
    friend class BodyRegistry;
    friend class QueryEngine;
    ColliderRecord* m_record = nullptr;
    bool m_isTrigger = false;
    bool m_isController = false;
    Vector3 m_center;
    PhysicsMaterial m_material;
};

}  // namespace engine
