#pragma once
#include <string>
#include <vector>

#include "engine/math/Vector3.h"

namespace engine {

/// Settings of a world's physics. Every field has a usable default; apply with PhysicsWorld::Configure.
struct PhysicsConfig {
    Vector3 gravity{0.0f, -9.81f, 0.0f};     // m/s^2
    bool queriesHitTriggers = true;          // what QueryTriggerInteraction::UseGlobal means
    int solverIterations = 10;               // constraint solver passes per step (1..255)
    float sleepLinearVelocity = 0.15f;       // m/s; slower bodies may fall asleep after 2 s
    float sleepAngularVelocity = 0.2f;       // rad/s; same for turning
    float defaultMaxAngularVelocity = 7.0f;  // rad/s; Rigidbody::maxAngularVelocity of new bodies
    float contactReportDistance = 0.01f;     // m; contact points closer than this count as touching
    float maxQueryDistance = 100000.0f;      // m; rays and casts with an infinite length stop here

    /// Each problem as "field: value (rule)"; empty when valid.
    std::vector<std::string> Validate() const;
};

}  // namespace engine
