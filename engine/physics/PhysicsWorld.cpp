#include "engine/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/Debug.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsScene.h"

namespace engine {

namespace {

const SimObject* SimOf(const btBroadphaseProxy* proxy) {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return object ? static_cast<const SimObject*>(object->getUserPointer()) : nullptr;
}

bool IsDynamic(const SimObject& s) { return s.body && !s.body->kinematic && !s.body->solids.empty(); }
bool IsTrigger(const SimObject& s) { return s.collider && s.collider->isTrigger; }

// Decides which broadphase pairs get simulated contacts: pairs with a dynamic body and no trigger. The
// finer rules (layers, ignored pairs, detectCollisions) change at run time, so the near callback checks them
// every step instead (a cached pair would otherwise keep an outdated answer).
struct OverlapFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
        const SimObject* a = SimOf(proxy0);
        const SimObject* b = SimOf(proxy1);
        if (!a || !b || IsTrigger(*a) || IsTrigger(*b)) return false;
        if (a->body && a->body == b->body) return false;
        return IsDynamic(*a) || IsDynamic(*b);
    }
};

void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const SimObject* a = SimOf(pair.m_pProxy0);
    const SimObject* b = SimOf(pair.m_pProxy1);
    if (!a || !b || !a->scene->SimulatedPairAllowed(*a, *b)) {
        // Drop the pair's cached contacts so the solver does not keep pushing.
        if (pair.m_algorithm) {
            pair.m_algorithm->~btCollisionAlgorithm();
            dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
            pair.m_algorithm = nullptr;
        }
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

} // namespace

PhysicsScene::PhysicsScene(World& w) : world(w) {
    collisionConfiguration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(collisionConfiguration.get());
    dispatcher->setNearCallback(&NearCallback);
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                         collisionConfiguration.get());
    overlapFilter = std::make_unique<OverlapFilter>();
    dynamics->getPairCache()->setOverlapFilterCallback(overlapFilter.get());
    // Only moved objects get new bounds (static map geometry is updated when it moves).
    dynamics->setForceUpdateAllAabbs(false);
    dynamics->setGravity(ToBt(config.gravity));
    dynamics->getSolverInfo().m_numIterations = config.solverIterations;
    layerMasks.fill(~0u);
}

PhysicsScene::~PhysicsScene() {
    // Components normally unregister before the world's systems go; release whatever is left in order.
    for (auto& joint : joints)
        if (joint->constraint) dynamics->removeConstraint(joint->constraint.get());
    joints.clear();
    for (auto& record : colliders)
        if (record->object && record->object->getBroadphaseHandle())
            dynamics->removeCollisionObject(record->object.get());
    for (auto& body : bodies)
        if (body->inWorld) dynamics->removeRigidBody(body->body.get());
    colliders.clear();
    bodies.clear();
    dynamics.reset();
    overlapFilter.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    collisionConfiguration.reset();
}

// ---------------------------------------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld(World& world) : m_world(world), m_scene(std::make_unique<PhysicsScene>(world)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::OnPhase(FramePhase phase, float deltaTime) {
    if (phase == FramePhase::FixedStep) Simulate(deltaTime);
}

const PhysicsConfig& PhysicsWorld::config() const { return m_scene->config; }

std::vector<std::string> PhysicsWorld::Configure(const PhysicsConfig& config) {
    std::vector<std::string> problems = config.Validate();
    if (!problems.empty()) {
        for (const std::string& problem : problems) Debug::LogError("Physics config: " + problem);
        return problems;
    }
    const bool sleepChanged = config.sleepLinearVelocity != m_scene->config.sleepLinearVelocity ||
                              config.sleepAngularVelocity != m_scene->config.sleepAngularVelocity;
    m_scene->config = config;
    m_scene->dynamics->getSolverInfo().m_numIterations = config.solverIterations;
    setGravity(config.gravity);
    if (sleepChanged)
        for (auto& body : m_scene->bodies)
            body->body->setSleepingThresholds(config.sleepLinearVelocity, config.sleepAngularVelocity);
    return problems;
}

Vector3 PhysicsWorld::gravity() const { return m_scene->config.gravity; }

void PhysicsWorld::setGravity(const Vector3& value) {
    if (!value.isFinite()) {
        Debug::LogError("Physics gravity must be finite; got " + value.ToString());
        return;
    }
    m_scene->config.gravity = value;
    m_scene->dynamics->setGravity(ToBt(value));
    for (auto& body : m_scene->bodies)
        if (body->inWorld && !body->kinematic) body->body->activate(true);
}

bool PhysicsWorld::queriesHitTriggers() const { return m_scene->config.queriesHitTriggers; }
void PhysicsWorld::setQueriesHitTriggers(bool value) { m_scene->config.queriesHitTriggers = value; }

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) {
        Debug::LogErrorFormat("IgnoreLayerCollision: layers {} and {} must be in 0..31", layerA, layerB);
        return;
    }
    auto set = [&](int x, int y) {
        if (ignore)
            m_scene->layerMasks[size_t(x)] &= ~(1u << y);
        else
            m_scene->layerMasks[size_t(x)] |= 1u << y;
    };
    set(layerA, layerB);
    set(layerB, layerA);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
    return !m_scene->LayersCollide(layerA, layerB);
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a == &b) return;
    const PairKey key(Ref<Collider>(a).id(), Ref<Collider>(b).id());
    const bool present = m_scene->ignoredPairs.count(key) > 0;
    if (ignore == present) return;
    if (ignore) {
        m_scene->ignoredPairs.insert(key);
        ++m_scene->ignoreCounts[key.a];
        ++m_scene->ignoreCounts[key.b];
    } else {
        m_scene->ignoredPairs.erase(key);
        for (uint64_t id : {key.a, key.b})
            if (--m_scene->ignoreCounts[id] <= 0) m_scene->ignoreCounts.erase(id);
    }
}

bool PhysicsWorld::GetIgnoreCollision(const Collider& a, const Collider& b) const {
    return m_scene->PairIgnored(Ref<Collider>(const_cast<Collider&>(a)).id(),
                                Ref<Collider>(const_cast<Collider&>(b)).id());
}

void PhysicsWorld::Simulate(float deltaTime) {
    if (!(deltaTime > 0.0f)) return;
    m_scene->Step(deltaTime);
}

void PhysicsWorld::SyncTransforms() { m_scene->Sync(false); }

PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s;
    s.colliders = static_cast<int>(m_scene->colliders.size());
    s.bodies = static_cast<int>(m_scene->bodies.size());
    for (const auto& joint : m_scene->joints)
        if (joint->constraint) ++s.joints;
    s.triggerPairs = static_cast<int>(m_scene->triggerPairs.size());
    s.collisionPairs = static_cast<int>(m_scene->contactPairs.size());
    s.ignoredPairs = static_cast<int>(m_scene->ignoredPairs.size());
    s.steps = m_scene->steps;
    return s;
}

void PhysicsWorld::AddCollider(Collider& collider) { m_scene->AddCollider(collider); }
void PhysicsWorld::RemoveCollider(Collider& collider) { m_scene->RemoveCollider(collider); }
void PhysicsWorld::ColliderChanged(Collider& collider) { m_scene->ColliderChanged(collider); }
void PhysicsWorld::ColliderDestroyed(Collider& collider) {
    const uint64_t id = Ref<Collider>(collider).id();
    if (m_scene->ignoreCounts.erase(id) == 0) return;
    for (auto it = m_scene->ignoredPairs.begin(); it != m_scene->ignoredPairs.end();) {
        if (!it->Involves(id)) {
            ++it;
            continue;
        }
        const uint64_t other = it->a == id ? it->b : it->a;
        if (--m_scene->ignoreCounts[other] <= 0) m_scene->ignoreCounts.erase(other);
        it = m_scene->ignoredPairs.erase(it);
    }
}
void PhysicsWorld::AddBody(Rigidbody& body) { m_scene->AddBody(body); }
void PhysicsWorld::RemoveBody(Rigidbody& body) { m_scene->RemoveBody(body); }
void PhysicsWorld::AddJoint(CharacterJoint& joint) { m_scene->AddJoint(joint); }
void PhysicsWorld::RemoveJoint(CharacterJoint& joint) { m_scene->RemoveJoint(joint); }

} // namespace engine
