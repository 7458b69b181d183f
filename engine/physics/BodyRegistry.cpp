/*
 * Mirrors colliders, rigidbodies and joints as Bullet objects and keeps them in step with their
 * transforms. A collider becomes either a child of its body's compound shape (a solid part) or a
 * collision object of its own. Sync compares transform versions and handles bodies, then
 * colliders, then joints. RebuildBody takes a body and its constraints out of the world, renews
 * shape, mass and settings and puts the body back; SyncJoints makes the constraints again. Bullet
 * keeps raw pointers to shapes and bodies, so each must be out of use there before its record
 * frees it.
 */
#include "engine/physics/BodyRegistry.h"

#include <algorithm>
#include <cmath>

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/Debug.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {

constexpr float MinSize = 1e-4f;    // m; smaller shapes are grown to this
constexpr float BoxMargin = 0.04f;  // m; Bullet's rounding of box corners (inside the box)
constexpr float PlaceholderRadius = 0.05f;

// Keeps the order of the rest but shifts them down, so the childIndex of later solids is out of
// date until RebuildBody numbers them again.
template <class T>
void EraseValue(std::vector<T*>& list, T* value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// Removes a record from one of the scene's owning vectors by swapping the last one into its slot.
template <class T>
std::unique_ptr<T> TakeFromSlot(std::vector<std::unique_ptr<T>>& list, T& record) {
    const size_t slot = record.slot;
    std::unique_ptr<T> taken = std::move(list[slot]);
    // With slots 0 to 3, taking slot 1 moves record 3 there and sets its slot to 1. The last
    // record must skip this: its slot was just emptied, and list[slot]->slot would go through
    // null.
    if (slot != list.size() - 1) {
        list[slot] = std::move(list.back());
        list[slot]->slot = slot;
    }
    list.pop_back();
    return taken;
}

// Half the thinnest dimension: a box with half extents 0.5, 0.1, 0.3 gives 0.1. A capsule is
// thinnest across its radius whatever its segment length. 0 means no motion sweep.
float SmallestExtent(const ShapeGeometry& g) {
    switch (g.kind) {
    case ShapeKind::Box: return std::min({g.halfExtents.x, g.halfExtents.y, g.halfExtents.z});
    case ShapeKind::Sphere:
    case ShapeKind::Capsule: return g.radius;
    case ShapeKind::Mesh: return 0.0f;
    }
    return 0.0f;
}

// Tiny rounding differences between two computed geometries must not count as a change, since a
// change costs a shape rebuild.
bool Near(float a, float b) { return std::fabs(a - b) <= 1e-6f; }

// Compares kind and size only. Centre and rotation are left out because a moved shape needs a new
// transform, not a new shape.
bool ShapeDiffers(const ColliderRecord& r, const ShapeGeometry& a, const ShapeGeometry& b) {
    if (a.kind != b.kind) return true;
    switch (a.kind) {
    case ShapeKind::Box:
        return !(Near(a.halfExtents.x, b.halfExtents.x) && Near(a.halfExtents.y, b.halfExtents.y) &&
                 Near(a.halfExtents.z, b.halfExtents.z));
    case ShapeKind::Sphere: return !Near(a.radius, b.radius);
    case ShapeKind::Capsule:
        return a.axis != b.axis || !Near(a.radius, b.radius) || !Near(a.halfSegment, b.halfSegment);
    case ShapeKind::Mesh:
        return !ExactlyEqual(a.meshScale, b.meshScale) ||
               r.meshVersion != static_cast<const MeshCollider*>(r.collider)->meshVersion();
    }
    return false;
}

// Stored parents are only compared as pointers, never followed. The count check at the end catches
// a chain that got shorter: stored A, B against a current A stops at 1, not 2.
bool ChainChanged(const ColliderRecord& r) {
    size_t i = 0;
    for (const Transform* t = r.collider->transform().parent(); t; t = t->parent(), ++i)
        if (i >= r.chain.size() || r.chain[i] != t) return true;
    return i != r.chain.size();
}

}  // namespace

BodyRegistry::BodyRegistry(PhysicsScene& scene) : m_scene(scene) {}

BodyRegistry::~BodyRegistry() = default;

// Constraints go first because they refer to bodies, then the objects and bodies leave the world,
// and only then are the records that own them freed.
void BodyRegistry::ReleaseAll() {
    for (auto& joint : joints)
        if (joint->constraint) m_scene.dynamics->removeConstraint(joint->constraint.get());
    joints.clear();
    for (auto& record : colliders)
        if (record->object && record->object->getBroadphaseHandle())
            m_scene.dynamics->removeCollisionObject(record->object.get());
    for (auto& body : bodies)
        if (body->inWorld) m_scene.dynamics->removeRigidBody(body->body.get());
    colliders.clear();
    bodies.clear();
}

// Only sets flags; the next SyncJoints drops the old constraint and makes one with the new values.
void BodyRegistry::JointChanged(CharacterJoint& joint) {
    if (!joint.m_record) return;
    JointRecord& j = *joint.m_record;
    j.dirty = true;
    m_jointsDirty = true;
    m_needsSync = true;
}

void BodyRegistry::PlaceController(const CharacterController& controller) {
    ColliderRecord* self = controller.m_record;
    if (!self) return;
    // The largest 64-bit value serves as "not synced", so SyncCollider does not return early. The
    // controller's object is then moved at once instead of at the next Sync.
    self->syncedVersion = ~uint64_t(0);
    SyncCollider(*self);
}

// Moves only the clock, so transform writes before this call no longer count as news to a query's
// Sync. Pending flags and the records' own versions stay.
void BodyRegistry::MarkSynced() { m_lastClock = m_scene.world.NextTransformVersion(); }

// The nearest Rigidbody with a record wins, starting at the collider's own object. One without a
// record is passed over and the search goes on upwards. Controllers never belong to a body.
BodyRecord* BodyRegistry::FindBody(const Collider& collider) const {
    if (collider.isController()) return nullptr;
    for (const GameObject* o = &collider.gameObject(); o; o = o->ParentObject())
        if (const Rigidbody* rb = o->GetComponent<Rigidbody>())
            if (rb->m_record) return rb->m_record;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------- shapes

void BodyRegistry::BuildShape(ColliderRecord& record) {
    const ShapeGeometry& g = record.geometry;
    // Remembers what the shape was made from; ShapeOutdated compares later geometry with this
    // copy.
    record.built = g;
    // The mesh shape reads the interface, and the interface reads the vertex and index arrays, so
    // they are dropped in that order. A shape still used by Bullet must be taken out, or moved
    // elsewhere, before this call.
    record.shape.reset();
    record.meshInterface.reset();
    record.meshVertices.clear();
    record.meshIndices.clear();
    switch (g.kind) {
    case ShapeKind::Box: {
        const Vector3 half = Vector3::Max(g.halfExtents, Vector3::one() * MinSize);
        auto box = std::make_unique<btBoxShape>(ToBt(half));
        // Thin boxes get a smaller margin so that it stays inside them: with a smallest half
        // extent of 0.05 it is 0.0125 instead of 0.04.
        box->setMargin(std::min(BoxMargin, 0.25f * std::min({half.x, half.y, half.z})));
        record.shape = std::move(box);
        break;
    }
    case ShapeKind::Sphere: record.shape = std::make_unique<btSphereShape>(std::max(g.radius, MinSize)); break;
    case ShapeKind::Capsule: {
        const float radius = std::max(g.radius, MinSize);
        // Bullet's capsule height runs between the centres of the two caps. A half segment of 0.5
        // and radius 0.3 give height 1 and a total length of 1.6.
        const float height = 2.0f * g.halfSegment;
        if (g.axis == 0)
            record.shape = std::make_unique<btCapsuleShapeX>(radius, height);
        else if (g.axis == 2)
            record.shape = std::make_unique<btCapsuleShapeZ>(radius, height);
        else
            record.shape = std::make_unique<btCapsuleShape>(radius, height);
        break;
    }
    case ShapeKind::Mesh: {
        const auto* mesh = static_cast<const MeshCollider*>(record.collider);
        record.meshVersion = mesh->meshVersion();
        // The shape stays null, and CreateObject then makes no object for this collider.
        if (mesh->triangleCount() == 0) break;  // nothing to collide with
        record.meshVertices.reserve(mesh->vertices().size());
        for (const Vector3& v : mesh->vertices()) record.meshVertices.push_back(Vector3::Scale(v, g.meshScale));
        record.meshIndices = mesh->indices();
        // Bullet reads both arrays in place, so the record keeps them and they must not grow or
        // move while the shape exists. The scale is already in the vertices, which is why a new
        // scale needs a rebuild.
        record.meshInterface = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(record.meshIndices.size() / 3), record.meshIndices.data(), int(3 * sizeof(int)),
                static_cast<int>(record.meshVertices.size()), &record.meshVertices[0].x, int(sizeof(Vector3)));
        record.shape = std::make_unique<btBvhTriangleMeshShape>(record.meshInterface.get(), true, true);
        break;
    }
    }
}

void BodyRegistry::ApplyMaterial(ColliderRecord& record) {
    const PhysicsMaterial& m = record.collider->material();
    if (record.object) {
        record.object->setFriction(m.friction);
        record.object->setRestitution(m.bounciness);
    }
    // The compound has one friction and one bounciness for the whole body, so its solids are
    // averaged: frictions 0.2 and 0.6 give 0.4. A change to one part therefore sums over all of
    // them again.
    if (record.isSolidPart()) {
        BodyRecord& b = *record.body;
        float friction = 0.0f, bounciness = 0.0f;
        for (const ColliderRecord* c : b.solids) {
            friction += c->collider->material().friction;
            bounciness += c->collider->material().bounciness;
        }
        const float n = static_cast<float>(b.solids.size());
        b.body->setFriction(friction / n);
        b.body->setRestitution(bounciness / n);
    }
}

// Makes the stand-alone object for a collider that is not part of a compound. The material is set
// before the object enters the world.
void BodyRegistry::CreateObject(ColliderRecord& record) {
    if (!record.shape) return;
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(record.shape.get());
    object->setUserPointer(&record.sim);
    object->setWorldTransform(MakeTransform(record.geometry.center, record.geometry.rotation));
    int flags = record.moves() ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    // Overlaps are still detected with this flag, but nothing is pushed apart.
    if (record.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    // A kinematic object is moved from outside, so it must not fall asleep and miss contacts.
    if (record.moves()) object->forceActivationState(DISABLE_DEACTIVATION);
    record.object = std::move(object);
    ApplyMaterial(record);
    m_scene.dynamics->addCollisionObject(record.object.get(), btBroadphaseProxy::DefaultFilter,
                                         btBroadphaseProxy::AllFilter);
}

void BodyRegistry::DestroyObject(ColliderRecord& record) {
    if (!record.object) return;
    // The broadphase handle is set only while the object is in the world; removal has to come
    // before the object is freed.
    if (record.object->getBroadphaseHandle()) m_scene.dynamics->removeCollisionObject(record.object.get());
    record.object.reset();
}

// Chooses the collider's role. A shape with a body goes into the compound unless it is a trigger,
// a mesh or a controller; the others get an object of their own. Passing rebuild as false leaves
// RebuildBody to the caller, who can then attach several colliders for one rebuild.
void BodyRegistry::Attach(ColliderRecord& record, BodyRecord* body, bool rebuild) {
    record.body = body;
    record.childIndex = -1;
    const bool solid =
            body && !record.isTrigger && record.kind != ShapeKind::Mesh && !record.isController && record.shape;
    DestroyObject(record);
    if (solid) {
        body->solids.push_back(&record);
        if (rebuild) RebuildBody(*body);
        return;
    }
    // Followers are listed so that RemoveBody can find them and give them a new owner.
    if (body) body->followers.push_back(&record);
    CreateObject(record);
}

void BodyRegistry::Detach(ColliderRecord& record, bool rebuild) {
    BodyRecord* body = record.body;
    // Read before the fields below are cleared, since they tell the collider's role.
    const bool wasSolid = record.isSolidPart();
    record.body = nullptr;
    record.childIndex = -1;
    DestroyObject(record);
    if (!body) return;
    if (wasSolid) {
        EraseValue(body->solids, &record);
        // Until this runs the compound still points to the removed collider's shape, so a caller
        // that skips it must rebuild before freeing the shape.
        if (rebuild) RebuildBody(*body);
    } else {
        EraseValue(body->followers, &record);
    }
}

// ---------------------------------------------------------------------------------------------- colliders

void BodyRegistry::AddCollider(Collider& collider) {
    if (collider.m_record) return;
    auto record = std::make_unique<ColliderRecord>();
    ColliderRecord& r = *record;
    r.collider = &collider;
    r.id = Ref<Collider>(collider).id();
    r.order = m_nextOrder++;
    r.kind = collider.shapeKind();
    r.isController = collider.isController();
    r.isTrigger = collider.isTrigger() && !r.isController;
    r.sim.scene = &m_scene;
    r.sim.collider = &r;
    r.geometry = collider.geometry();
    // Must come before Attach, which makes a collider a solid part only if it has a shape.
    BuildShape(r);
    r.dirty = false;
    for (const Transform* t = collider.transform().parent(); t; t = t->parent()) r.chain.push_back(t);
    r.syncedVersion = collider.transform().version();
    r.slot = colliders.size();
    collider.m_record = &r;
    // The record lives on the heap, so r and collider.m_record stay valid when the pointer moves
    // or the vector grows.
    colliders.push_back(std::move(record));
    Attach(r, FindBody(collider), true);
    m_needsSync = true;
}

void BodyRegistry::RemoveCollider(Collider& collider) {
    ColliderRecord* r = collider.m_record;
    if (!r) return;
    // Takes the shape out of Bullet while the record still owns it.
    Detach(*r, true);
    collider.m_record = nullptr;
    // Copied because the record is gone by the time its contact exits are queued.
    const uint64_t id = r->id;
    std::unique_ptr<ColliderRecord> owned = TakeFromSlot(colliders, *r);
    owned.reset();
    m_needsSync = true;
    m_scene.contacts.QueueExits(id);
    m_scene.contacts.Dispatch();
}

void BodyRegistry::ColliderChanged(Collider& collider) {
    ColliderRecord* r = collider.m_record;
    if (!r) return;
    const bool trigger = collider.isTrigger() && !r->isController;
    // A changed trigger flag changes the role, so the collider is taken out under the old flag and
    // put back under the new one. The body is saved first because Detach clears it. Size changes
    // wait for SyncCollider through the dirty flag.
    if (trigger != r->isTrigger) {
        BodyRecord* body = r->body;
        Detach(*r, true);
        r->isTrigger = trigger;
        Attach(*r, body, true);
    }
    ApplyMaterial(*r);
    r->dirty = true;
    m_needsSync = true;
}

// ---------------------------------------------------------------------------------------------- bodies

void BodyRegistry::AddBody(Rigidbody& rigidbody) {
    if (rigidbody.m_record) return;
    auto record = std::make_unique<BodyRecord>();
    BodyRecord& b = *record;
    b.rigidbody = &rigidbody;
    b.id = Ref<Rigidbody>(rigidbody).id();
    b.order = m_nextOrder++;
    b.sim.scene = &m_scene;
    b.sim.body = &b;
    // Bullet needs a shape for every rigid body; this small sphere serves while the body has no
    // solid colliders.
    b.placeholder = std::make_unique<btSphereShape>(PlaceholderRadius);
    // No motion state is given, because the registry sets the body's transform itself. The zero
    // inertia is replaced in ApplyBodySettings.
    btRigidBody::btRigidBodyConstructionInfo info(rigidbody.mass(), nullptr, b.placeholder.get(), btVector3(0, 0, 0));
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b.sim);
    b.slot = bodies.size();
    // Set before the loop below, since FindBody accepts only rigidbodies that have a record.
    rigidbody.m_record = &b;
    bodies.push_back(std::move(record));
    // Take over the colliders below that now belong to this body.
    for (Collider* c : rigidbody.gameObject().GetComponentsInChildren<Collider>(false)) {
        ColliderRecord* r = c->m_record;
        if (!r || r->isController) continue;
        BodyRecord* owner = FindBody(*c);
        if (owner == r->body) continue;
        // The old owner goes on without this collider and is rebuilt at once. The new body is
        // rebuilt a single time after the loop, however many colliders it takes over.
        Detach(*r, true);
        Attach(*r, owner, false);
    }
    RebuildBody(b);
    m_needsSync = true;
}

void BodyRegistry::RemoveBody(Rigidbody& rigidbody) {
    BodyRecord* b = rigidbody.m_record;
    if (!b) return;
    if (b->inWorld) {
        // The velocities go back to the component, from where RebuildBody takes them if the body
        // is added again.
        rigidbody.m_velocity = FromBt(b->body->getLinearVelocity());
        rigidbody.m_angularVelocity = FromBt(b->body->getAngularVelocity());
        RemoveConstraints(*b);
        m_scene.dynamics->removeRigidBody(b->body.get());
        b->inWorld = false;
    }
    // Cleared before the members look for a new owner, or FindBody would return this same body.
    rigidbody.m_record = nullptr;
    // Works on a copy because both lists are emptied before Attach runs. Each member then joins
    // the next body above or, without one, gets an object of its own.
    std::vector<ColliderRecord*> members = b->solids;
    members.insert(members.end(), b->followers.begin(), b->followers.end());
    b->solids.clear();
    b->followers.clear();
    for (ColliderRecord* r : members) {
        r->body = nullptr;
        r->childIndex = -1;
        Attach(*r, FindBody(*r->collider), true);
    }
    // Catches joints that still name this body, so none keeps a pointer to the record freed below.
    for (auto& joint : joints)
        if (joint->a == b || joint->b == b) DestroyConstraint(*joint);
    std::unique_ptr<BodyRecord> owned = TakeFromSlot(bodies, *b);
    owned.reset();
    m_jointsDirty = true;
    m_needsSync = true;
}

void BodyRegistry::ApplyBodySettings(BodyRecord& b) {
    const Rigidbody& rb = *b.rigidbody;
    btRigidBody& body = *b.body;
    b.kinematic = rb.isKinematic();
    int flags =
            body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.kinematic) {
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet treats mass 0 as infinite: forces and contacts do not move the body, only its
        // transform does.
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body.setCollisionFlags(flags);
        btVector3 inertia(0, 0, 0);
        // The inertia comes from the current collision shape, so the new shape must be set before
        // this method is called.
        body.getCollisionShape()->calculateLocalInertia(rb.mass(), inertia);
        body.setMassProps(rb.mass(), inertia);
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0.0f);
    }
    body.updateInertiaTensor();
    body.setDamping(0.0f, 0.0f);
    body.setSleepingThresholds(m_scene.config.sleepLinearVelocity, m_scene.config.sleepAngularVelocity);
    const RigidbodyConstraints c = rb.constraints();
    // A frozen axis gets factor 0, which cancels motion along or about it; a free one gets 1.
    auto free = [&](RigidbodyConstraints bit) { return HasAny(c, bit) ? 0.0f : 1.0f; };
    body.setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX),
                                   free(RigidbodyConstraints::FreezePositionY),
                                   free(RigidbodyConstraints::FreezePositionZ)));
    body.setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX),
                                    free(RigidbodyConstraints::FreezeRotationY),
                                    free(RigidbodyConstraints::FreezeRotationZ)));
    // Fast small bodies (grenades) sweep their motion so they do not pass through thin walls.
    float smallest = Mathf::Infinity;
    for (const ColliderRecord* r : b.solids) smallest = std::min(smallest, SmallestExtent(r->geometry));
    // Without solids the smallest extent stays infinite and the sweep is off. A sphere of radius
    // 0.05 is swept once it moves more than 0.05 in a step, with a sphere of 0.04 that stays
    // inside the shape.
    if (!b.kinematic && std::isfinite(smallest) && smallest > 0.0f) {
        body.setCcdMotionThreshold(smallest);
        body.setCcdSweptSphereRadius(0.8f * smallest);
    } else {
        body.setCcdMotionThreshold(0.0f);
    }
}

// Bullet caches mass, inertia and bounds, so the body leaves the world before they change and
// enters again after. The order inside matters: centre of mass, child frames, shape, settings,
// pose, then gravity and velocity.
void BodyRegistry::RebuildBody(BodyRecord& b) {
    Rigidbody& rb = *b.rigidbody;
    btRigidBody& body = *b.body;
    // The component's velocities hold for a body entering the world or leaving kinematic mode.
    // Otherwise Bullet's are newer; b.kinematic is still the old mode here, as ApplyBodySettings
    // updates it further down.
    Vector3 linear = rb.m_velocity;
    Vector3 angular = rb.m_angularVelocity;
    if (b.inWorld) {
        // A body leaving kinematic mode takes the velocity set on it meanwhile.
        if (!b.kinematic) {
            linear = FromBt(body.getLinearVelocity());
            angular = FromBt(body.getAngularVelocity());
        }
        RemoveConstraints(b);
        m_scene.dynamics->removeRigidBody(&body);
        b.inWorld = false;
    }
    const Transform& t = rb.transform();
    // Centre of mass: as set, else the volume-weighted centre of the solid colliders.
    if (rb.m_centerOfMass) {
        b.com = *rb.m_centerOfMass;
    } else {
        Vector3 sum;
        float volume = 0.0f;
        for (ColliderRecord* r : b.solids) {
            r->geometry = r->collider->geometry();
            // The floor keeps the division valid when a shape has no volume. Volumes 1 at x = 0
            // and 3 at x = 2 put the centre at 6 / 4 = 1.5.
            const float v = std::max(shapemath::Volume(r->geometry), 1e-9f);
            sum += t.InverseTransformPoint(r->geometry.center) * v;
            volume += v;
        }
        b.com = volume > 0.0f ? sum / volume : Vector3::zero();
    }
    // Shapes replaced here stay alive until the body no longer refers to them.
    std::vector<std::unique_ptr<btCollisionShape>> replaced;
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
    for (size_t i = 0; i < b.solids.size(); ++i) {
        ColliderRecord* r = b.solids[i];
        // Must match the order of addChildShape, because SyncCollider moves the child by this
        // index.
        r->childIndex = static_cast<int>(i);
        r->geometry = r->collider->geometry();
        if (ShapeOutdated(*r, r->geometry)) {
            replaced.push_back(std::move(r->shape));
            BuildShape(*r);
        }
        compound->addChildShape(ChildFrame(b, r->geometry), r->shape.get());
        r->syncedVersion = r->collider->transform().version();
    }
    // The body is pointed at the new shape before the assignment below frees the old compound.
    body.setCollisionShape(b.solids.empty() ? b.placeholder.get() : static_cast<btCollisionShape*>(compound.get()));
    b.compound = std::move(compound);
    ApplyBodySettings(b);
    if (!b.solids.empty()) ApplyMaterial(*b.solids.front());
    body.setCenterOfMassTransform(BodyFrame(b));
    // Keeps Bullet from blending between the old pose and the new one.
    body.setInterpolationWorldTransform(body.getWorldTransform());
    m_scene.dynamics->addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.inWorld = true;
    // Done after addRigidBody, which itself gives a dynamic body the world's gravity. The flag
    // stops later world gravity changes from reaching the body, and the zero removes what was
    // already set.
    if (rb.useGravity()) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(m_scene.dynamics->getGravity());
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    if (b.kinematic) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        // Cleared so that a later return to dynamic mode starts only with velocity set in the
        // meantime.
        rb.m_velocity = rb.m_angularVelocity = Vector3::zero();
    } else {
        body.setLinearVelocity(ToBt(linear));
        body.setAngularVelocity(ToBt(angular));
        body.activate(true);
    }
    // Marks the pose as taken over, so the next SyncBody does not teleport the body again.
    b.syncedVersion = t.version();
    m_jointsDirty = true;
    m_needsSync = true;
}

// ---------------------------------------------------------------------------------------------- joints

void BodyRegistry::AddJoint(CharacterJoint& joint) {
    if (joint.m_record) return;
    auto record = std::make_unique<JointRecord>();
    record->joint = &joint;
    record->slot = joints.size();
    joint.m_record = record.get();
    joints.push_back(std::move(record));
    // The constraint is left to SyncJoints, since the bodies it links may not be in the world yet.
    m_jointsDirty = true;
    m_needsSync = true;
}

void BodyRegistry::RemoveJoint(CharacterJoint& joint) {
    JointRecord* j = joint.m_record;
    if (!j) return;
    // Takes the constraint out of the world before the record that owns it is freed.
    DestroyConstraint(*j);
    joint.m_record = nullptr;
    std::unique_ptr<JointRecord> owned = TakeFromSlot(joints, *j);
}

void BodyRegistry::DestroyConstraint(JointRecord& joint) {
    if (joint.constraint) {
        m_scene.dynamics->removeConstraint(joint.constraint.get());
        joint.constraint.reset();
    }
    // Only the links to the bodies are dropped. The stored connected frame stays, so a constraint
    // made again for the same body keeps its rest pose.
    joint.a = joint.b = nullptr;
    m_jointsDirty = true;
    m_needsSync = true;
}

// Needed before a body leaves the world, because a constraint there would go on using it.
void BodyRegistry::RemoveConstraints(BodyRecord& body) {
    for (auto& joint : joints)
        if (joint->constraint && (joint->a == &body || joint->b == &body)) DestroyConstraint(*joint);
}

bool BodyRegistry::ShapeOutdated(const ColliderRecord& record, const ShapeGeometry& geometry) const {
    // Compared with the geometry the shape was built from, not record.geometry, which callers may
    // have refreshed already.
    return ShapeDiffers(record, record.built, geometry);
}

// ---------------------------------------------------------------------------------------------- frames

btTransform BodyRegistry::BodyFrame(const BodyRecord& body) const {
    const Transform& t = body.rigidbody->transform();
    return MakeTransform(t.TransformPoint(body.com), t.rotation());
}

// The collider's pose as seen from the body frame. For an unrotated body with its centre of mass
// at (10,0,0), a collider at (10,1,0) gets (0,1,0). Depends on com, which must be set first.
btTransform BodyRegistry::ChildFrame(const BodyRecord& body, const ShapeGeometry& geometry) const {
    const Transform& t = body.rigidbody->transform();
    const Vector3 framePosition = t.TransformPoint(body.com);
    const Quaternion inverse = Quaternion::Inverse(t.rotation());
    return MakeTransform(inverse * (geometry.center - framePosition), inverse * geometry.rotation);
}

// ---------------------------------------------------------------------------------------------- sync

void BodyRegistry::Sync(bool forQuery) {
    const uint64_t now = m_scene.world.NextTransformVersion();
    // Reading the clock uses up one number, so a difference of exactly 1 means no transform took
    // one in between. After 40, a 41 means nothing moved, while a 43 means two changes.
    const bool unchanged = now == m_lastClock + 1 && !m_needsSync;
    m_lastClock = now;
    if (forQuery && unchanged) return;
    // Cleared before the work, so a rebuild or dropped constraint during it can ask for another
    // Sync.
    m_needsSync = false;
    // Bodies come first so that joints, handled last, find them at their new poses when their
    // frames are computed.
    for (size_t i = 0; i < bodies.size(); ++i) SyncBody(*bodies[i]);
    for (size_t i = 0; i < colliders.size(); ++i) SyncCollider(*colliders[i]);
    SyncJoints();
}

void BodyRegistry::SyncBody(BodyRecord& b) {
    const uint64_t version = b.rigidbody->transform().version();
    if (version == b.syncedVersion) return;
    const btTransform frame = BodyFrame(b);
    btRigidBody& body = *b.body;
    body.setWorldTransform(frame);
    // A kinematic body keeps its old interpolation pose: Bullet derives its velocity from the
    // difference between the two.
    if (!b.kinematic) {
        // A dynamic body moved by code is teleported (its velocity is kept).
        body.setInterpolationWorldTransform(frame);
        body.activate(true);
    }
    // Refreshes the bounds at once, so queries before the next step find the body at its new
    // place.
    if (b.inWorld) m_scene.dynamics->updateSingleAabb(&body);
    b.syncedVersion = version;
}

void BodyRegistry::SyncCollider(ColliderRecord& r) {
    Collider& collider = *r.collider;
    const uint64_t version = collider.transform().version();
    if (version == r.syncedVersion && !r.dirty) return;
    // A new parent can mean a new body. The chain is compared first, so the search for the owner
    // runs only after a change in the hierarchy.
    if (!r.isController && ChainChanged(r)) {
        r.chain.clear();
        for (const Transform* t = collider.transform().parent(); t; t = t->parent()) r.chain.push_back(t);
        BodyRecord* owner = FindBody(collider);
        if (owner != r.body) {
            Detach(r, true);
            // Refreshed before Attach, because CreateObject places the object from the record's
            // geometry.
            r.geometry = collider.geometry();
            Attach(r, owner, true);
        }
    }
    const ShapeGeometry geometry = collider.geometry();
    const bool rebuild = ShapeOutdated(r, geometry);
    r.geometry = geometry;
    r.dirty = false;
    r.syncedVersion = version;
    if (rebuild) {
        if (r.isSolidPart()) {
            // The body's compound still points to the old shape, so shape and mesh interface are
            // held here until RebuildBody has replaced the compound.
            std::unique_ptr<btCollisionShape> old = std::move(r.shape);
            std::unique_ptr<btTriangleIndexVertexArray> oldMesh = std::move(r.meshInterface);
            BuildShape(r);
            RebuildBody(*r.body);
        } else {
            DestroyObject(r);
            BuildShape(r);
            // A body's solid part may now exist (a mesh never is one).
            CreateObject(r);
        }
        return;
    }
    if (r.object) {
        r.object->setWorldTransform(MakeTransform(geometry.center, geometry.rotation));
        if (r.object->getBroadphaseHandle()) m_scene.dynamics->updateSingleAabb(r.object.get());
    } else if (r.isSolidPart()) {
        BodyRecord& b = *r.body;
        // The last argument makes the compound recompute its bounds, which updateSingleAabb then
        // passes on to the broadphase.
        b.compound->updateChildTransform(r.childIndex, ChildFrame(b, geometry), true);
        if (b.inWorld) m_scene.dynamics->updateSingleAabb(b.body.get());
    }
}

void BodyRegistry::SyncJoints() {
    if (!m_jointsDirty) return;
    m_jointsDirty = false;
    for (size_t i = 0; i < joints.size(); ++i) {
        JointRecord& j = *joints[i];
        const CharacterJoint& cj = *j.joint;
        const Rigidbody* own = cj.gameObject().GetComponent<Rigidbody>();
        BodyRecord* a = own ? own->m_record : nullptr;
        const Rigidbody* other = cj.connectedBody();
        BodyRecord* b = other ? other->m_record : nullptr;
        // A constraint is tied to its two bodies and its limits, so a change in any of them means
        // a new one.
        if (j.constraint && (j.a != a || j.b != b || j.dirty)) DestroyConstraint(j);
        j.dirty = false;
        if (j.constraint) continue;
        // Tells a joint fixed to the world from one whose connected body is absent for now; the
        // latter has to wait instead of being pinned in place.
        const bool wantsBody = cj.m_hasConnectedBody;
        const bool ready = a && a->inWorld && (!wantsBody || (b && b->inWorld && b != a));
        // A joint waiting for a body is retried when a body enters the simulation (that sets the flag again).
        if (ready) CreateConstraint(j, *a, b);
    }
    // Cleared a second time because DestroyConstraint sets the flag inside the loop, and that
    // request has just been served.
    m_jointsDirty = false;
}

void BodyRegistry::CreateConstraint(JointRecord& j, BodyRecord& a, BodyRecord* b) {
    const CharacterJoint& cj = *j.joint;
    const Transform& ta = cj.transform();
    Vector3 x = cj.axis().normalized();
    // The squared length of a normalized vector is about 1, or 0 when the input had no direction,
    // so 0.5 separates the two cases.
    if (x.sqrMagnitude() < 0.5f) x = Vector3::right();
    Vector3 y = Vector3::ProjectOnPlane(cj.swingAxis(), x).normalized();
    // A swing axis parallel to x projects to nothing. Up is tried next, and forward when x is
    // vertical itself, so y is always perpendicular to x.
    if (y.sqrMagnitude() < 0.5f) {
        y = Vector3::ProjectOnPlane(Vector3::up(), x).normalized();
        if (y.sqrMagnitude() < 0.5f) y = Vector3::ProjectOnPlane(Vector3::forward(), x).normalized();
    }
    const Vector3 z = Vector3::Cross(x, y);
    const Quaternion basis = Quaternion::FromAxes(x, y, z);
    const Vector3 worldAnchor = ta.TransformPoint(cj.anchor());
    const Quaternion worldRotation = ta.rotation() * basis;
    // Bullet wants the joint frame relative to the centre of mass, so the world frame is taken
    // back through the body's transform.
    const btTransform inA = a.body->getCenterOfMassTransform().inverse() * MakeTransform(worldAnchor, worldRotation);

    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    if (b) {
        const Transform& tb = b->rigidbody->transform();
        // The frame on the connected body is captured once per body. A constraint made again after
        // a rebuild uses the stored frame, so bodies that have moved meanwhile do not set a new
        // rest pose.
        if (!j.hasConnectedFrame || j.connectedId != b->id) {
            j.connectedAnchor = tb.InverseTransformPoint(worldAnchor);
            j.connectedRotation = Quaternion::Inverse(tb.rotation()) * worldRotation;
            j.connectedId = b->id;
            j.hasConnectedFrame = true;
        }
        const btTransform worldB =
                MakeTransform(tb.TransformPoint(j.connectedAnchor), tb.rotation() * j.connectedRotation);
        const btTransform inB = b->body->getCenterOfMassTransform().inverse() * worldB;
        constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*a.body, *b->body, inA, inB, RO_XYZ);
    } else {
        constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*a.body, inA, RO_XYZ);
    }
    // Limits come in degrees and Bullet takes radians. A swing1 limit of 120 is cut to 88 degrees,
    // about 1.536 rad, while swing2 is used uncut.
    constexpr float D2R = Mathf::Deg2Rad;
    // The middle axis of the XYZ order must stay within +-90 degrees.
    const float swing1 = std::min(cj.swing1Limit(), 88.0f) * D2R;
    const float swing2 = cj.swing2Limit() * D2R;
    // Equal lower and upper limits lock the three linear axes, so the anchors stay together and
    // only rotation is left.
    constraint->setLinearLowerLimit(btVector3(0, 0, 0));
    constraint->setLinearUpperLimit(btVector3(0, 0, 0));
    constraint->setAngularLowerLimit(btVector3(cj.lowTwistLimit() * D2R, -swing1, -swing2));
    constraint->setAngularUpperLimit(btVector3(cj.highTwistLimit() * D2R, swing1, swing2));
    // The second argument switches off collision between the linked bodies, hence the negation.
    m_scene.dynamics->addConstraint(constraint.get(), !cj.enableCollision());
    j.a = &a;
    j.b = b;
    // The move hands ownership to the record without changing the address that the world has just
    // stored.
    j.constraint = std::move(constraint);
}

}  // namespace engine
