/*
 * Checks and stores an agent's settings and passes its movement requests to the agent driver
 * inside the world's NavigationSystem. Enabling the component enrols it there and disabling
 * withdraws it; SetDestination and Warp are refused while it is not live. The setters just store
 * values, which the driver reads as a friend of the class, and the driver in turn keeps the path
 * and position state that the getters report.
 */
#include "engine/navigation/NavMeshAgent.h"

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/scene/GameObject.h"

namespace engine {

bool NavMeshAgent::SetIfValid(float value, float minimum, const char* what, float& field) {
    // The negated comparison also catches NaN, for which every comparison is false; infinity
    // passes it and is stopped by isfinite. A refused value leaves the field as it was.
    if (!(value >= minimum) || !std::isfinite(value)) {
        Debug::LogWarningFormat("NavMeshAgent on '{}': {} {} refused (must be a finite number >= {})", name(), what,
                                value, minimum);
        return false;
    }
    field = value;
    return true;
}

void NavMeshAgent::setStoppingDistance(float metres) {
    SetIfValid(metres, 0.0f, "stoppingDistance", m_stoppingDistance);
}
void NavMeshAgent::setSpeed(float metresPerSecond) { SetIfValid(metresPerSecond, 0.0f, "speed", m_speed); }
void NavMeshAgent::setAngularSpeed(float degreesPerSecond) {
    SetIfValid(degreesPerSecond, 0.0f, "angularSpeed", m_angularSpeed);
}
void NavMeshAgent::setAcceleration(float metresPerSecondSquared) {
    SetIfValid(metresPerSecondSquared, 0.0f, "acceleration", m_acceleration);
}
void NavMeshAgent::setRadius(float metres) { SetIfValid(metres, 0.01f, "radius", m_radius); }
void NavMeshAgent::setHeight(float metres) { SetIfValid(metres, 0.01f, "height", m_height); }
void NavMeshAgent::setBaseOffset(float metres) {
    if (!std::isfinite(metres)) {
        Debug::LogWarningFormat("NavMeshAgent on '{}': baseOffset {} refused (must be finite)", name(), metres);
        return;
    }
    m_baseOffset = metres;
}
void NavMeshAgent::setAvoidancePriority(int priority) {
    // Out-of-range priorities are clamped, not refused: 120 becomes 99 and -5 becomes 0.
    m_avoidancePriority = priority < 0 ? 0 : (priority > 99 ? 99 : priority);
}

void NavMeshAgent::setUpdatePosition(bool value) {
    // Only a change from off to on records the transform; repeating true must not hide a move made
    // from elsewhere.
    if (value && !m_updatePosition) {
        // The transform catches up with the agent on the next step (it is not taken as moved from elsewhere).
        m_writtenPosition = transform().position();
        m_writtenVersion = transform().version();
    }
    m_updatePosition = value;
}

Vector3 NavMeshAgent::nextPosition() const {
    // Off the mesh there is no simulated position, so the transform stands in.
    if (!isOnNavMesh()) return transform().position();
    // With the surface at height 1.0 and an offset of 0.5, the result is at 1.5.
    return m_surfacePosition + Vector3::up() * m_baseOffset;
}

bool NavMeshAgent::SetDestination(Vector3 target) {
    if (!isLive()) {
        // The flag limits this warning to the first refused call, while Warp logs each refusal.
        if (!m_warnedDestination)
            Debug::LogWarningFormat("NavMeshAgent on '{}' is not enabled: SetDestination ignored", name());
        m_warnedDestination = true;
        return false;
    }
    return world().System<NavigationSystem>().agents().SetDestination(*this, target);
}

float NavMeshAgent::remainingDistance() const {
    const NavigationSystem* system = world().FindSystem<NavigationSystem>();
    return system ? system->agents().RemainingDistance(*this) : 0.0f;
}

void NavMeshAgent::ResetPath() {
    if (NavigationSystem* system = world().FindSystem<NavigationSystem>()) system->agents().ResetPath(*this);
}

bool NavMeshAgent::Warp(Vector3 position) {
    if (!isLive()) {
        Debug::LogWarningFormat("NavMeshAgent on '{}' is not enabled: Warp ignored", name());
        return false;
    }
    return world().System<NavigationSystem>().agents().Warp(*this, position);
}

void NavMeshAgent::setIsStopped(bool stopped) {
    // The latch is stored even without a system; releasing it calls nothing.
    m_isStopped = stopped;
    if (stopped)
        if (NavigationSystem* system = world().FindSystem<NavigationSystem>()) system->agents().Halt(*this);
}

void NavMeshAgent::OnEnable() { world().System<NavigationSystem>().agents().Enroll(*this); }

void NavMeshAgent::OnDisable() {
    // The lookup may find no system, in which case there is nothing to withdraw from.
    if (NavigationSystem* system = world().FindSystem<NavigationSystem>()) system->agents().Withdraw(*this);
}

}  // namespace engine
