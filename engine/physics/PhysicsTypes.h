#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"

namespace engine {

class Collider;
class Rigidbody;
class CharacterController;
class GameObject;
class Transform;

/// How a force given to Rigidbody::AddForce and friends is applied.
enum class ForceMode {
    Force,           // continuous force (N), integrated over the step, scaled by 1 / mass
    Acceleration,    // continuous acceleration (m/s^2), mass ignored
    Impulse,         // instant impulse (N s), scaled by 1 / mass, applied at once
    VelocityChange,  // instant velocity change (m/s), mass ignored, applied at once
};
const char* ToString(ForceMode mode);

/// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction {
    UseGlobal,  // follow Physics::queriesHitTriggers()
    Ignore,     // never report triggers
    Collide,    // always report triggers
};
const char* ToString(QueryTriggerInteraction interaction);

/// Which sides of a character controller touched something during its last Move (bit set).
enum class CollisionFlags : uint8_t {
    None = 0,
    Sides = 1,
    Above = 2,
    Below = 4,
};
const char* ToString(CollisionFlags flags);
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
/// True when any bit of `bits` is set in `flags`.
constexpr bool HasAny(CollisionFlags flags, CollisionFlags bits) { return (flags & bits) != CollisionFlags::None; }

/// Axes a rigid body may not move along or turn about (world axes; bit set).
enum class RigidbodyConstraints : uint8_t {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
const char* ToString(RigidbodyConstraints constraints);
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
constexpr bool HasAny(RigidbodyConstraints flags, RigidbodyConstraints bits) {
    return (flags & bits) != RigidbodyConstraints::None;
}

/// Surface properties of a collider. Contacts combine the two sides by multiplying.
struct PhysicsMaterial {
    float friction = 0.6f;    // 0..1 and above (Coulomb coefficient)
    float bounciness = 0.0f;  // 0 (no bounce) .. 1 (elastic)
};

/// The result of a ray or sphere cast. The object links read null once the collider is destroyed.
struct RaycastHit {
    Vector3 point;           // world point on the collider's surface (m)
    Vector3 normal;          // world surface normal at the point, unit length, facing the caster
    float distance = 0.0f;   // from the origin along the direction (m)
    int triangleIndex = -1;  // triangle of a MeshCollider, -1 for other shapes

    Collider* collider() const;
    /// The collider's transform.
    Transform* transform() const;
    GameObject* gameObject() const;
    /// The rigid body the collider belongs to, or null.
    Rigidbody* rigidbody() const;

    Ref<Collider> m_collider;  // set by the physics world
};

/// One point of contact between two colliders, seen from `thisCollider`.
struct ContactPoint {
    Vector3 point;            // world position (m)
    Vector3 normal;           // unit, pointing from the other collider towards this one
    float separation = 0.0f;  // distance between the surfaces (m), negative when they overlap
    Collider* thisCollider() const;
    Collider* otherCollider() const;

    Ref<Collider> m_this;
    Ref<Collider> m_other;
};

/// What a behaviour's OnCollisionEnter/Stay/Exit receives: the other side of the contact.
struct Collision {
    Vector3 relativeVelocity;            // other side's velocity minus this side's before the step (m/s)
    std::vector<ContactPoint> contacts;  // empty on exit

    Collider* collider() const;
    Rigidbody* rigidbody() const;
    /// The other side's rigid body object when it has one, else the collider's object.
    GameObject* gameObject() const;
    Transform* transform() const;
    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<size_t>(index)); }

    Ref<Collider> m_collider;
    Ref<Rigidbody> m_rigidbody;
};

/// What OnControllerColliderHit receives for each obstacle a CharacterController::Move touched.
struct ControllerColliderHit {
    Vector3 point;            // world point of contact (m)
    Vector3 normal;           // surface normal at the point (unit)
    Vector3 moveDirection;    // direction of the motion that touched it (unit)
    float moveLength = 0.0f;  // length of that motion (m)

    CharacterController* controller() const;
    Collider* collider() const;
    Rigidbody* rigidbody() const;
    GameObject* gameObject() const;
    Transform* transform() const;

    Ref<CharacterController> m_controller;
    Ref<Collider> m_collider;
};

}  // namespace engine
