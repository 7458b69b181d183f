/*
 * Common part of all collision shapes: registers the collider with the physics world while it is
 * enabled, reports changed settings to it, and answers geometric questions from the subclass's
 * geometry(). Those answers use the current transform and do not go through the simulation, so
 * they do not depend on registration.
 */
#include "engine/physics/Collider.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace engine {

void Collider::OnEnable() { world().System<PhysicsWorld>().AddCollider(*this); }

void Collider::OnDisable() {
    if (PhysicsWorld* physics = world().FindSystem<PhysicsWorld>()) physics->RemoveCollider(*this);
}

void Collider::OnDestroy() {
    if (PhysicsWorld* physics = world().FindSystem<PhysicsWorld>()) physics->ColliderDestroyed(*this);
}

// A collider that is not registered has nothing to update.
void Collider::NotifyShapeChanged() {
    if (!m_record) return;
    if (PhysicsWorld* physics = world().FindSystem<PhysicsWorld>()) physics->ColliderChanged(*this);
}

void Collider::setIsTrigger(bool value) {
    if (value && m_isController) {
        Debug::LogWarning("A CharacterController cannot be a trigger ('" + gameObject().name() + "')");
        return;
    }
    // Setting the same value again costs no update of the simulation.
    if (m_isTrigger == value) return;
    m_isTrigger = value;
    NotifyShapeChanged();
}

void Collider::setCenter(const Vector3& value) {
    if (!value.isFinite()) {
        Debug::LogError("Collider center must be finite ('" + gameObject().name() + "')");
        return;
    }
    m_center = value;
    NotifyShapeChanged();
}

// Friction has no upper bound, while bounciness is held to 0..1. The single-value setters come
// through here and so get the same limits.
void Collider::setMaterial(const PhysicsMaterial& value) {
    m_material.friction = std::max(0.0f, value.friction);
    m_material.bounciness = Mathf::Clamp01(value.bounciness);
    NotifyShapeChanged();
}

void Collider::setFriction(float value) { setMaterial({value, m_material.bounciness}); }
void Collider::setBounciness(float value) { setMaterial({m_material.friction, value}); }

Rigidbody* Collider::attachedRigidbody() const {
    // The hierarchy decides (the simulation follows it at the next sync).
    return m_isController ? nullptr : gameObject().GetComponentInParent<Rigidbody>();
}

int Collider::layer() const { return gameObject().layer(); }

Bounds Collider::bounds() const { return shapemath::WorldBounds(geometry()); }

Vector3 Collider::ClosestPoint(const Vector3& position) const { return shapemath::ClosestPoint(geometry(), position); }

Vector3 Collider::ClosestPointOnBounds(const Vector3& position) const { return bounds().ClosestPoint(position); }

// `hit` is written only on success; a miss leaves the caller's value as it was.
bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    const Vector3 direction = ray.direction.normalized();
    // A normalized direction has length 1 or, for a zero vector, about 0, so 0.5 separates the
    // two. The negated comparison also turns away a NaN distance.
    if (direction.sqrMagnitude() < 0.5f || !ray.origin.isFinite() || !(maxDistance > 0.0f)) return false;
    const ShapeGeometry shape = geometry();
    if (shapemath::Contains(shape, ray.origin)) return false;
    float t = 0.0f;
    Vector3 normal;
    if (!shapemath::Cast(shape, ray.origin, direction, 0.0f, maxDistance, t, normal)) return false;
    hit = RaycastHit{};
    hit.point = ray.origin + direction * t;
    hit.normal = normal;
    hit.distance = t;
    hit.m_collider = Ref<Collider>(const_cast<Collider*>(this));
    return true;
}

}  // namespace engine
