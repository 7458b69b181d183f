#pragma once
// Internal to engine/physics: what the physics keeps per collider, body and joint, and the Bullet conversions.
// Bullet types are only forward-declared here; the .cpp files that use them include Bullet themselves.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/ShapeMath.h"

class btVector3;
class btQuaternion;
class btTransform;
class btCollisionShape;
class btCollisionObject;
class btRigidBody;
class btCompoundShape;
class btTriangleIndexVertexArray;
class btTypedConstraint;
struct btBroadphaseProxy;

namespace engine {

class Transform;
class Collider;
class Rigidbody;
class CharacterJoint;
struct PhysicsScene;
struct ColliderRecord;
struct BodyRecord;

btVector3 ToBt(const Vector3& v);
Vector3 FromBt(const btVector3& v);
btQuaternion ToBt(const Quaternion& q);
Quaternion FromBt(const btQuaternion& q);
btTransform MakeTransform(const Vector3& position, const Quaternion& rotation);
Vector3 PositionOf(const btTransform& t);
Quaternion RotationOf(const btTransform& t);

/// What a Bullet collision object's user pointer points at.
struct SimObject {
    PhysicsScene* scene = nullptr;
    ColliderRecord* collider = nullptr;  // an object of its own: static, trigger, mesh, controller, follower
    BodyRecord* body = nullptr;          // a rigid body; its compound children are body->solids
};

/// The SimObject of a broadphase proxy's collision object (null for objects that are not ours).
const SimObject* SimOf(const btBroadphaseProxy* proxy);

/// One registered (enabled, active) collider.
struct ColliderRecord {
    ColliderRecord();
    ~ColliderRecord();
    Collider* collider = nullptr;
    uint64_t id = 0;     // Ref id of the collider
    uint64_t order = 0;  // registration number, for stable result order
    ShapeKind kind = ShapeKind::Box;
    bool isTrigger = false;
    bool isController = false;
    ShapeGeometry geometry;  // world geometry at the last sync
    ShapeGeometry built;     // geometry the shape was built for (its sizes)
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::vector<Vector3> meshVertices;  // local vertices with the scale baked in
    std::vector<int> meshIndices;
    uint64_t meshVersion = 0;
    std::unique_ptr<btCollisionObject> object;  // null while it is a child of its body's compound
    SimObject sim;
    BodyRecord* body = nullptr;  // the Rigidbody it belongs to, or null
    int childIndex = -1;         // index in body's compound when it is one of its solids
    uint64_t syncedVersion = ~uint64_t(0);
    std::vector<const Transform*> chain;  // ancestors at the last sync (a change re-checks the body)
    bool dirty = true;                    // sizes or flags changed since the shape was built
    size_t slot = 0;                      // index in BodyRegistry::colliders

    bool isSolidPart() const { return body && childIndex >= 0; }
    bool moves() const { return body || isController; }
};

/// One registered Rigidbody.
struct BodyRecord {
    BodyRecord();
    ~BodyRecord();
    Rigidbody* rigidbody = nullptr;
    uint64_t id = 0;
    uint64_t order = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> placeholder;  // shape of a body with no solid collider
    std::vector<ColliderRecord*> solids;            // compound children, in child order
    std::vector<ColliderRecord*> followers;         // triggers and meshes that move with it
    SimObject sim;
    Vector3 com;  // centre of mass in the object's local space
    uint64_t syncedVersion = ~uint64_t(0);
    bool inWorld = false;
    bool kinematic = false;  // as built
    Vector3 preStepVelocity;
    Vector3 angularAcceleration;  // ForceMode::Acceleration torques waiting for the next step (rad/s^2)
    size_t slot = 0;
};

/// One registered CharacterJoint.
struct JointRecord {
    JointRecord();
    ~JointRecord();
    CharacterJoint* joint = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyRecord* a = nullptr;  // bodies the constraint was made with
    BodyRecord* b = nullptr;
    bool hasConnectedFrame = false;
    Vector3 connectedAnchor;       // in the connected object's local space
    Quaternion connectedRotation;  // joint frame relative to the connected object
    uint64_t connectedId = 0;      // connected body the frame belongs to
    bool dirty = true;
    size_t slot = 0;
};

/// Two colliders, ordered by Ref id.
struct PairKey {
    uint64_t a = 0;
    uint64_t b = 0;
    PairKey() = default;
    PairKey(uint64_t x, uint64_t y) : a(x < y ? x : y), b(x < y ? y : x) {}
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
    bool Involves(uint64_t id) const { return a == id || b == id; }
};

}  // namespace engine
