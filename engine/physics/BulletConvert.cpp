// Conversions between engine maths and Bullet, a proxy's SimObject, and the records' out-of-line members
// (they own Bullet objects).
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/physics/PhysicsRecords.h"

namespace engine {

btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

const SimObject* SimOf(const btBroadphaseProxy* proxy) {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return object ? static_cast<const SimObject*>(object->getUserPointer()) : nullptr;
}
btTransform MakeTransform(const Vector3& position, const Quaternion& rotation) {
    return btTransform(ToBt(rotation.normalized()), ToBt(position));
}
Vector3 PositionOf(const btTransform& t) { return FromBt(t.getOrigin()); }
Quaternion RotationOf(const btTransform& t) { return FromBt(t.getRotation()).normalized(); }

ColliderRecord::ColliderRecord() = default;
ColliderRecord::~ColliderRecord() {
    // The object refers to the shape, the mesh shape to its interface: release in that order.
    object.reset();
    shape.reset();
    meshInterface.reset();
}
BodyRecord::BodyRecord() = default;
BodyRecord::~BodyRecord() {
    body.reset();
    compound.reset();
    placeholder.reset();
}
JointRecord::JointRecord() = default;
JointRecord::~JointRecord() = default;

}  // namespace engine
