/*
 * Puts one public face on the physics scene, which it owns, and forwards work to the scene's
 * parts. The fixed-step phase drives the stepper, components report their arrival, change and
 * removal to the registry, and ignore settings go to the collision rules. Configuration lives in
 * the scene, and changes that Bullet must know about are pushed to it at the same time.
 */
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include "engine/core/Debug.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsScene.h"

namespace engine {

PhysicsWorld::PhysicsWorld(World& world) : m_scene(std::make_unique<PhysicsScene>(world)) {}

// Defaulted here, where PhysicsScene is a complete type, as unique_ptr needs that to delete it.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::OnPhase(FramePhase phase, float deltaTime) {
    if (phase == FramePhase::FixedStep) Simulate(deltaTime);
}

const PhysicsConfig& PhysicsWorld::config() const { return m_scene->config; }

// All or nothing: if validation finds any problem, each is logged and returned and the old
// settings stay in force. An empty list means the new ones were applied.
std::vector<std::string> PhysicsWorld::Configure(const PhysicsConfig& config) {
    std::vector<std::string> problems = config.Validate();
    if (!problems.empty()) {
        for (const std::string& problem : problems) Debug::LogError("Physics config: " + problem);
        return problems;
    }
    // Must be compared before the assignment below, after which old and new would always match.
    const bool sleepChanged = config.sleepLinearVelocity != m_scene->config.sleepLinearVelocity ||
                              config.sleepAngularVelocity != m_scene->config.sleepAngularVelocity;
    m_scene->config = config;
    m_scene->dynamics->getSolverInfo().m_numIterations = config.solverIterations;
    // Also wakes the dynamic bodies in the world, even when the gravity value is unchanged.
    setGravity(config.gravity);
    if (sleepChanged)
        for (auto& body : m_scene->registry.bodies)
            body->body->setSleepingThresholds(config.sleepLinearVelocity, config.sleepAngularVelocity);
    return problems;
}

Vector3 PhysicsWorld::gravity() const { return m_scene->config.gravity; }

void PhysicsWorld::setGravity(const Vector3& value) {
    // A NaN or infinite component is refused and the previous gravity stays, since it would spread
    // into body velocities and poses.
    if (!value.isFinite()) {
        Debug::LogError("Physics gravity must be finite; got " + value.ToString());
        return;
    }
    m_scene->config.gravity = value;
    m_scene->dynamics->setGravity(ToBt(value));
    for (auto& body : m_scene->registry.bodies)
        if (body->inWorld && !body->kinematic) body->body->activate(true);
}

bool PhysicsWorld::queriesHitTriggers() const { return m_scene->config.queriesHitTriggers; }
void PhysicsWorld::setQueriesHitTriggers(bool value) { m_scene->config.queriesHitTriggers = value; }

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) {
        Debug::LogErrorFormat("IgnoreLayerCollision: layers {} and {} must be in 0..31", layerA, layerB);
        return;
    }
    m_scene->rules.IgnoreLayerCollision(layerA, layerB, ignore);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
    // Out-of-range layers read as not ignored, without the error the setter logs.
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
    return !m_scene->rules.LayersCollide(layerA, layerB);
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    // A collider paired with itself is skipped, so no rule is stored for it.
    if (&a == &b) return;
    // Rules are keyed by Ref ids rather than pointers; ColliderDestroyed hands the same id back to
    // clear them.
    m_scene->rules.IgnorePair(Ref<Collider>(a).id(), Ref<Collider>(b).id(), ignore);
}

bool PhysicsWorld::GetIgnoreCollision(const Collider& a, const Collider& b) const {
    // The casts are there only to build a Ref, from which just the id is read.
    return m_scene->rules.PairIgnored(Ref<Collider>(const_cast<Collider&>(a)).id(),
                                      Ref<Collider>(const_cast<Collider&>(b)).id());
}

void PhysicsWorld::Simulate(float deltaTime) {
    // Written as a negated test so NaN is rejected too; dt <= 0 would let it through. A rejected
    // call leaves the step count, pending moves and contacts untouched.
    if (!(deltaTime > 0.0f)) return;
    m_scene->stepper.Step(deltaTime);
}

// Runs the same sync as the stepper, but without advancing time or calling MarkSynced.
void PhysicsWorld::SyncTransforms() { m_scene->registry.Sync(false); }

PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s;
    const BodyRegistry& registry = m_scene->registry;
    s.colliders = static_cast<int>(registry.colliders.size());
    s.bodies = static_cast<int>(registry.bodies.size());
    // Counts only joints that currently have a Bullet constraint, whereas the body total includes
    // bodies outside the world.
    for (const auto& joint : registry.joints)
        if (joint->constraint) ++s.joints;
    s.triggerPairs = m_scene->contacts.triggerPairCount();
    s.collisionPairs = m_scene->contacts.collisionPairCount();
    s.ignoredPairs = m_scene->rules.ignoredPairCount();
    s.steps = m_scene->stepper.steps();
    return s;
}

void PhysicsWorld::AddCollider(Collider& collider) { m_scene->registry.AddCollider(collider); }
void PhysicsWorld::RemoveCollider(Collider& collider) { m_scene->registry.RemoveCollider(collider); }
void PhysicsWorld::ColliderChanged(Collider& collider) { m_scene->registry.ColliderChanged(collider); }
// Separate from RemoveCollider, which goes to the registry: this one clears the ignore rules tied
// to the collider's id.
void PhysicsWorld::ColliderDestroyed(Collider& collider) {
    m_scene->rules.ForgetCollider(Ref<Collider>(collider).id());
}
void PhysicsWorld::AddBody(Rigidbody& body) { m_scene->registry.AddBody(body); }
void PhysicsWorld::RemoveBody(Rigidbody& body) { m_scene->registry.RemoveBody(body); }
void PhysicsWorld::AddJoint(CharacterJoint& joint) { m_scene->registry.AddJoint(joint); }
void PhysicsWorld::RemoveJoint(CharacterJoint& joint) { m_scene->registry.RemoveJoint(joint); }
void PhysicsWorld::JointChanged(CharacterJoint& joint) { m_scene->registry.JointChanged(joint); }
void PhysicsWorld::PlaceController(const CharacterController& controller) {
    m_scene->registry.PlaceController(controller);
}

// The engine belongs to the owned scene, so the reference must not be kept beyond this world's
// lifetime.
QueryEngine& PhysicsWorld::queries() { return m_scene->queries; }

}  // namespace engine
