#pragma once
// Internal to engine/physics: the state behind PhysicsWorld. Bullet types are only forward-declared here; the
// .cpp files that use them include Bullet themselves.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsConfig.h"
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
class btDiscreteDynamicsWorld;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
struct btOverlapFilterCallback;

namespace engine {

class World;
class Transform;
class Collider;
class Rigidbody;
class CharacterJoint;
class CharacterController;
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
    ColliderRecord* collider = nullptr; // an object of its own: static, trigger, mesh, controller, follower
    BodyRecord* body = nullptr;         // a rigid body; its compound children are body->solids
};

/// One registered (enabled, active) collider.
struct ColliderRecord {
    ColliderRecord();
    ~ColliderRecord();
    Collider* collider = nullptr;
    uint64_t id = 0;    // Ref id of the collider
    uint64_t order = 0; // registration number, for stable result order
    ShapeKind kind = ShapeKind::Box;
    bool isTrigger = false;
    bool isController = false;
    ShapeGeometry geometry;                 // world geometry at the last sync
    ShapeGeometry built;                    // geometry the shape was built for (its sizes)
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::vector<Vector3> meshVertices;      // local vertices with the scale baked in
    std::vector<int> meshIndices;
    uint64_t meshVersion = 0;
    std::unique_ptr<btCollisionObject> object; // null while it is a child of its body's compound
    SimObject sim;
    BodyRecord* body = nullptr; // the Rigidbody it belongs to, or null
    int childIndex = -1;        // index in body's compound when it is one of its solids
    uint64_t syncedVersion = ~uint64_t(0);
    std::vector<const Transform*> chain; // ancestors at the last sync (a change re-checks the body)
    bool dirty = true;                   // sizes or flags changed since the shape was built
    size_t slot = 0;                     // index in PhysicsScene::colliders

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
    std::unique_ptr<btCollisionShape> placeholder; // shape of a body with no solid collider
    std::vector<ColliderRecord*> solids;            // compound children, in child order
    std::vector<ColliderRecord*> followers;         // triggers and meshes that move with it
    SimObject sim;
    Vector3 com; // centre of mass in the object's local space
    uint64_t syncedVersion = ~uint64_t(0);
    bool inWorld = false;
    bool kinematic = false; // as built
    Vector3 preStepVelocity;
    Vector3 angularAcceleration; // ForceMode::Acceleration torques waiting for the next step (rad/s^2)
    size_t slot = 0;
};

/// One registered CharacterJoint.
struct JointRecord {
    JointRecord();
    ~JointRecord();
    CharacterJoint* joint = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyRecord* a = nullptr; // bodies the constraint was made with
    BodyRecord* b = nullptr;
    bool hasConnectedFrame = false;
    Vector3 connectedAnchor;      // in the connected object's local space
    Quaternion connectedRotation; // joint frame relative to the connected object
    uint64_t connectedId = 0;     // connected body the frame belongs to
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

struct ContactData {
    Vector3 point;
    Vector3 normal; // from b towards a
    float separation = 0.0f;
};

/// A pair in contact or overlap; `a` is the collider with the lower id.
struct PairState {
    Ref<Collider> a, b;
    Ref<Rigidbody> bodyA, bodyB;
    Vector3 relativeVelocity; // b's velocity minus a's (m/s)
    std::vector<ContactData> contacts;
    bool announced = false;   // its Enter was delivered (only announced pairs get an Exit)
};

enum class PhysicsEventKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionStay, CollisionExit };
const char* ToString(PhysicsEventKind kind);

struct PhysicsEvent {
    PhysicsEventKind kind = PhysicsEventKind::TriggerEnter;
    PairKey key;
    PairState pair;
};

/// Which colliders a query sees.
struct QueryFilter {
    unsigned mask = ~0u;
    bool hitTriggers = true;
};

struct PhysicsScene {
    explicit PhysicsScene(World& world);
    ~PhysicsScene();

    // ---- registry (PhysicsRegistry.cpp) ----
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void ColliderChanged(Collider& collider);
    void AddBody(Rigidbody& rigidbody);
    void RemoveBody(Rigidbody& rigidbody);
    void AddJoint(CharacterJoint& joint);
    void RemoveJoint(CharacterJoint& joint);
    void BuildShape(ColliderRecord& record);
    /// True when the shape's sizes no longer match the collider's geometry.
    bool ShapeOutdated(const ColliderRecord& record, const ShapeGeometry& geometry) const;
    void Attach(ColliderRecord& record, BodyRecord* body, bool rebuild);
    void Detach(ColliderRecord& record, bool rebuild);
    void CreateObject(ColliderRecord& record);
    void DestroyObject(ColliderRecord& record);
    /// Rebuilds a body's compound, mass and flags from its colliders and Rigidbody settings.
    void RebuildBody(BodyRecord& body);
    void ApplyBodySettings(BodyRecord& body);
    void ApplyMaterial(ColliderRecord& record);
    void RemoveConstraints(BodyRecord& body);
    void DestroyConstraint(JointRecord& joint);
    BodyRecord* FindBody(const Collider& collider) const;

    // ---- sync and step (PhysicsStep.cpp) ----
    /// Brings Bullet to the Transforms. `forQuery`: skipped when no transform changed since the last sync.
    void Sync(bool forQuery);
    void SyncBody(BodyRecord& body);
    void SyncCollider(ColliderRecord& record);
    void SyncJoints();
    void CreateConstraint(JointRecord& joint, BodyRecord& a, BodyRecord* b);
    btTransform BodyFrame(const BodyRecord& body) const;
    btTransform ChildFrame(const BodyRecord& body, const ShapeGeometry& geometry) const;
    void Step(float deltaTime);
    void WriteBack();

    // ---- rules ----
    bool LayersCollide(int a, int b) const { return (layerMasks[unsigned(a) & 31u] >> (unsigned(b) & 31u)) & 1u; }
    bool PairIgnored(uint64_t a, uint64_t b) const;
    /// Whether a collider's side takes part in contacts and triggers at all.
    bool DetectsCollisions(const ColliderRecord& record) const;
    /// Simulated contacts between two Bullet objects (per collider pair; any allowed pair allows the objects).
    bool SimulatedPairAllowed(const SimObject& a, const SimObject& b) const;
    bool TriggerPairAllowed(const ColliderRecord& trigger, const ColliderRecord& other) const;
    bool BlocksController(const ColliderRecord& controller, const ColliderRecord& other) const;
    bool Accepts(const ColliderRecord& record, const QueryFilter& filter) const;
    QueryFilter MakeFilter(int layerMask, QueryTriggerInteraction triggers) const;
    /// The collider behind a Bullet object (for a body: the compound child `index`).
    ColliderRecord* RecordOf(const btCollisionObject* object, int index) const;

    // ---- messages (PhysicsEvents.cpp) ----
    void CollectTriggers(std::map<PairKey, PairState>& out);
    void CollectContacts(std::map<PairKey, PairState>& out);
    void DiffAndQueue(std::map<PairKey, PairState>& current, std::map<PairKey, PairState>& previous,
                      PhysicsEventKind enter, PhysicsEventKind stay, PhysicsEventKind exit);
    /// Exits first, then enters, then stays (each group in pair order, triggers before collisions).
    void OrderQueue();
    /// Queues Exit for every pair of the collider and drops the pairs.
    void QueueExits(uint64_t colliderId);
    void Dispatch();
    void Deliver(const PhysicsEvent& event);
    PairState MakePair(const ColliderRecord& x, const ColliderRecord& y) const;
    Vector3 VelocityOf(const ColliderRecord& record) const;

    World& world;
    PhysicsConfig config;
    std::unique_ptr<btDefaultCollisionConfiguration> collisionConfiguration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    std::unique_ptr<btOverlapFilterCallback> overlapFilter;

    std::vector<std::unique_ptr<ColliderRecord>> colliders;
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    std::vector<std::unique_ptr<JointRecord>> joints;

    std::array<uint32_t, 32> layerMasks; // bit b of entry a: layers a and b collide
    std::set<PairKey> ignoredPairs;
    std::unordered_map<uint64_t, int> ignoreCounts; // ignored pairs per collider id

    std::map<PairKey, PairState> triggerPairs;
    std::map<PairKey, PairState> contactPairs;
    std::vector<PhysicsEvent> queue;
    bool dispatching = false;
    bool needsSync = true;   // something changed that a query sync must not skip
    bool jointsDirty = true;
    uint64_t lastClock = 0;
    uint64_t nextOrder = 1;
    int64_t steps = 0;
};

} // namespace engine
