/*
 * Turns the physics enums into text and resolves the object links held by hit and collision
 * results. The results hold Ref handles, and each accessor looks its handle up on every call, so a
 * link to a destroyed object comes back as null instead of dangling. Transforms, game objects and
 * bodies are mostly derived from the collider, and the null passes along that chain.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace engine {

const char* ToString(ForceMode mode) {
    switch (mode) {
    case ForceMode::Force: return "Force";
    case ForceMode::Acceleration: return "Acceleration";
    case ForceMode::Impulse: return "Impulse";
    case ForceMode::VelocityChange: return "VelocityChange";
    }
    // Reached only by a value cast from outside the enumerators; the switch has no default, so
    // compilers can warn when a new mode lacks a case.
    return "?";
}

const char* ToString(QueryTriggerInteraction interaction) {
    switch (interaction) {
    case QueryTriggerInteraction::UseGlobal: return "UseGlobal";
    case QueryTriggerInteraction::Ignore: return "Ignore";
    case QueryTriggerInteraction::Collide: return "Collide";
    }
    return "?";
}

const char* ToString(CollisionFlags flags) {
    // Switches on the raw byte because combinations have no enumerator of their own: Sides | Below
    // is 1 | 4 = 5.
    switch (static_cast<uint8_t>(flags)) {
    case 0: return "None";
    case 1: return "Sides";
    case 2: return "Above";
    case 3: return "Sides|Above";
    case 4: return "Below";
    case 5: return "Sides|Below";
    case 6: return "Above|Below";
    case 7: return "Sides|Above|Below";
    }
    return "?";
}

// Names exact values only. The three position axes make 2 | 4 | 8 = 14, which prints
// FreezePosition, but FreezePositionX | FreezeRotationY is 34 and prints Mixed.
const char* ToString(RigidbodyConstraints constraints) {
    switch (constraints) {
    case RigidbodyConstraints::None: return "None";
    case RigidbodyConstraints::FreezePositionX: return "FreezePositionX";
    case RigidbodyConstraints::FreezePositionY: return "FreezePositionY";
    case RigidbodyConstraints::FreezePositionZ: return "FreezePositionZ";
    case RigidbodyConstraints::FreezeRotationX: return "FreezeRotationX";
    case RigidbodyConstraints::FreezeRotationY: return "FreezeRotationY";
    case RigidbodyConstraints::FreezeRotationZ: return "FreezeRotationZ";
    case RigidbodyConstraints::FreezePosition: return "FreezePosition";
    case RigidbodyConstraints::FreezeRotation: return "FreezeRotation";
    case RigidbodyConstraints::FreezeAll: return "FreezeAll";
    }
    return "Mixed";
}

Collider* RaycastHit::collider() const { return m_collider.get(); }
Collider* ContactPoint::thisCollider() const { return m_this.get(); }
Collider* ContactPoint::otherCollider() const { return m_other.get(); }
Collider* Collision::collider() const { return m_collider.get(); }
Rigidbody* Collision::rigidbody() const { return m_rigidbody.get(); }
CharacterController* ControllerColliderHit::controller() const { return m_controller.get(); }
Collider* ControllerColliderHit::collider() const { return m_collider.get(); }

Transform* RaycastHit::transform() const {
    Collider* c = collider();
    return c ? &c->transform() : nullptr;
}
GameObject* RaycastHit::gameObject() const {
    Collider* c = collider();
    return c ? &c->gameObject() : nullptr;
}
// Asks the collider at call time, unlike Collision, which stores its body; null means either a
// destroyed collider or one without a body.
Rigidbody* RaycastHit::rigidbody() const {
    Collider* c = collider();
    return c ? c->attachedRigidbody() : nullptr;
}

GameObject* Collision::gameObject() const {
    // The body wins over the collider, so touching a collider on a child object reports the object
    // carrying the Rigidbody. It also still answers when the collider is gone but the body lives.
    if (Rigidbody* body = rigidbody()) return &body->gameObject();
    Collider* c = collider();
    return c ? &c->gameObject() : nullptr;
}
Transform* Collision::transform() const {
    // Goes through gameObject() so both accessors name the same object, body first.
    GameObject* o = gameObject();
    return o ? &o->transform() : nullptr;
}

Rigidbody* ControllerColliderHit::rigidbody() const {
    Collider* c = collider();
    return c ? c->attachedRigidbody() : nullptr;
}
// Gives the collider's own object even when it belongs to a body, which differs from
// Collision::gameObject().
GameObject* ControllerColliderHit::gameObject() const {
    Collider* c = collider();
    return c ? &c->gameObject() : nullptr;
}
Transform* ControllerColliderHit::transform() const {
    Collider* c = collider();
    return c ? &c->transform() : nullptr;
}

}  // namespace engine
