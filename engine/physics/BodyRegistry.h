#pragma once
// Internal to engine/physics: the Bullet objects behind colliders, bodies and joints.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/PhysicsRecords.h"

namespace engine {

class CharacterController;

/// Every enabled, active collider, Rigidbody and CharacterJoint of a world, registered with Bullet: shapes
/// built for the colliders' sizes, compounds for bodies, constraints for joints, all kept at their Transforms.
class BodyRegistry {
public:
    explicit BodyRegistry(PhysicsScene& scene);
    ~BodyRegistry();
    BodyRegistry(const BodyRegistry&) = delete;
    BodyRegistry& operator=(const BodyRegistry&) = delete;

    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void ColliderChanged(Collider& collider);
    void AddBody(Rigidbody& rigidbody);
    void RemoveBody(Rigidbody& rigidbody);
    void AddJoint(CharacterJoint& joint);
    void RemoveJoint(CharacterJoint& joint);
    void JointChanged(CharacterJoint& joint);
    /// Rebuilds a body's compound, mass and flags from its colliders and Rigidbody settings.
    void RebuildBody(BodyRecord& body);
    void ApplyBodySettings(BodyRecord& body);
    /// Puts the controller's capsule where its Transform is now.
    void PlaceController(const CharacterController& controller);

    /// Brings Bullet to the Transforms. `forQuery`: skipped when no transform changed since the last sync.
    void Sync(bool forQuery);
    void SyncBody(BodyRecord& body);
    /// The next sync starts from the transform clock as it is now (what the step just wrote is in Bullet).
    void MarkSynced();

    /// Releases every Bullet object still registered (components normally unregister first).
    void ReleaseAll();

    std::vector<std::unique_ptr<ColliderRecord>> colliders;
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    std::vector<std::unique_ptr<JointRecord>> joints;

private:
    void BuildShape(ColliderRecord& record);
    /// True when the shape's sizes no longer match the collider's geometry.
    bool ShapeOutdated(const ColliderRecord& record, const ShapeGeometry& geometry) const;
    void Attach(ColliderRecord& record, BodyRecord* body, bool rebuild);
    void Detach(ColliderRecord& record, bool rebuild);
    void CreateObject(ColliderRecord& record);
    void DestroyObject(ColliderRecord& record);
    void ApplyMaterial(ColliderRecord& record);
    void RemoveConstraints(BodyRecord& body);
    void DestroyConstraint(JointRecord& joint);
    BodyRecord* FindBody(const Collider& collider) const;
    void SyncCollider(ColliderRecord& record);
    void SyncJoints();
    void CreateConstraint(JointRecord& joint, BodyRecord& a, BodyRecord* b);
    btTransform BodyFrame(const BodyRecord& body) const;
    btTransform ChildFrame(const BodyRecord& body, const ShapeGeometry& geometry) const;

    PhysicsScene& m_scene;
    bool m_needsSync = true;  // something changed that a query sync must not skip
    bool m_jointsDirty = true;
    uint64_t m_lastClock = 0;
    uint64_t m_nextOrder = 1;
};

}  // namespace engine
