#pragma once
// Internal to engine/physics: the state behind PhysicsWorld, one Bullet world and the parts that work on it.
#include <memory>

#include "engine/physics/BodyRegistry.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/PhysicsConfig.h"
#include "engine/physics/PhysicsRules.h"
#include "engine/physics/PhysicsStepper.h"
#include "engine/physics/QueryEngine.h"

class btDiscreteDynamicsWorld;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
struct btOverlapFilterCallback;

namespace engine {

class World;

/// One world's Bullet dynamics world with its settings, and the parts that share it: the rules (who meets
/// whom), the registry (what is in Bullet), the contact tracker (messages), the queries and the stepper.
struct PhysicsScene {
    explicit PhysicsScene(World& world);
    ~PhysicsScene();
    PhysicsScene(const PhysicsScene&) = delete;
    PhysicsScene& operator=(const PhysicsScene&) = delete;

    World& world;
    PhysicsConfig config;
    std::unique_ptr<btDefaultCollisionConfiguration> collisionConfiguration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    std::unique_ptr<btOverlapFilterCallback> overlapFilter;

    PhysicsRules rules;
    BodyRegistry registry;
    ContactTracker contacts;
    QueryEngine queries;
    PhysicsStepper stepper;
};

}  // namespace engine
