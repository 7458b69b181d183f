#include "engine/physics/PhysicsScene.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/physics/Collider.h"

namespace engine {

namespace {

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
    if (!a || !b || !a->scene->rules.SimulatedPairAllowed(*a, *b)) {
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

}  // namespace

PhysicsScene::PhysicsScene(World& w)
        : world(w), rules(*this), registry(*this), contacts(*this), queries(*this), stepper(*this) {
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
}

PhysicsScene::~PhysicsScene() {
    registry.ReleaseAll();
    dynamics.reset();
    overlapFilter.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    collisionConfiguration.reset();
}

}  // namespace engine
