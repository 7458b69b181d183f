#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsConfig.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class Collider;
class Rigidbody;
class CharacterJoint;
class CharacterController;
class QueryEngine;
struct PhysicsScene;

/// A world's physics: one Bullet dynamics world, stepped in the FixedStep phase with the step it is given.
/// Each step: pending MovePosition/MoveRotation are applied, every collider and body is brought to its
/// Transform, the simulation advances, dynamic bodies write their poses back, then trigger overlaps and
/// contacts are compared with the previous step and the Enter/Stay/Exit messages are sent (never from
/// inside Bullet). Queries bring moved colliders up to date first. The work is done by the parts of its
/// PhysicsScene: PhysicsRules, BodyRegistry, PhysicsStepper, ContactTracker and QueryEngine.
///
/// Message rules:
/// - Triggers: a pair of colliders, at least one a trigger, overlapping, whose layers collide, not ignored
///   with IgnoreCollision, not parts of the same body, where at least one side belongs to a Rigidbody
///   (dynamic or kinematic) or is a CharacterController. Rigidbody::detectCollisions false turns its side off.
/// - Collisions: contacts between solid colliders where at least one side is a dynamic (non-kinematic) body.
/// - Receivers: the active, enabled behaviours of the collider's object and, when different, of its
///   Rigidbody's object. Order per step: every exit, then every enter, then every stay (in a fixed pair
///   order, triggers before collisions); within a pair the collider with the lower instance id hears it first.
/// - Disabling, deactivating or destroying a collider sends Exit for its pairs at once (the other side hears
///   it; behaviours of a deactivated or destroyed object do not). A pair whose Enter was never delivered gets
///   no Exit. A collider that appears inside another (created, enabled, moved there) gets Enter at the next
///   step.
/// - Structural changes made by a receiver (Destroy, disable) are safe: pending messages whose pair is gone
///   are dropped, and messages it causes are queued behind the running ones.
class PhysicsWorld final : public WorldSystem {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    int order() const override { return -100; }
    void OnPhase(FramePhase phase, float deltaTime) override;

    const PhysicsConfig& config() const;
    /// Applies the settings when they are valid; returns the problems otherwise (and logs them).
    std::vector<std::string> Configure(const PhysicsConfig& config);
    Vector3 gravity() const;
    void setGravity(const Vector3& value);
    bool queriesHitTriggers() const;
    void setQueriesHitTriggers(bool value);

    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    /// Stops (or restarts) contacts, trigger messages and controller blocking between two colliders. Kept
    /// until undone or either collider is destroyed.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    bool GetIgnoreCollision(const Collider& a, const Collider& b) const;

    /// One simulation step of `deltaTime` seconds with its messages (the FixedStep phase calls this).
    void Simulate(float deltaTime);
    /// Brings every collider and body to its Transform now.
    void SyncTransforms();

    /// Ray casts, sphere casts and overlaps (Physics forwards here; see there for the rules).
    QueryEngine& queries();

    /// Counts for tests and benchmarks.
    struct Stats {
        int colliders = 0;
        int bodies = 0;
        int joints = 0;  // joints constraining bodies now
        int triggerPairs = 0;
        int collisionPairs = 0;
        int ignoredPairs = 0;  // IgnoreCollision pairs kept
        int64_t steps = 0;
    };
    Stats stats() const;

    // ---- engine internal: the physics components call these ----
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void ColliderChanged(Collider& collider);
    void ColliderDestroyed(Collider& collider);
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    void AddJoint(CharacterJoint& joint);
    void RemoveJoint(CharacterJoint& joint);
    void JointChanged(CharacterJoint& joint);

    /// Puts the controller's capsule where its Transform is now.
    void PlaceController(const CharacterController& controller);

    PhysicsScene& scene() { return *m_scene; }

private:
    std::unique_ptr<PhysicsScene> m_scene;
};

}  // namespace engine
