#pragma once
#include <cstdint>

#include "engine/math/Vector3.h"
#include "engine/navigation/NavMeshTypes.h"
#include "engine/scene/Behaviour.h"

namespace engine {

/// Moves its object over the world's navigation mesh, steered and kept apart from other agents by the
/// world's NavigationSystem (at frame step 6, before LateUpdate hooks).
///
/// Semantics:
/// - Enabled and active, the agent is put on the mesh at the nearest point within 1 m sideways and 2 m up or
///   down of its position (minus baseOffset); failing that `isOnNavMesh` is false, a warning is logged and it
///   tries again whenever its transform moves. Disabled, it leaves the mesh and loses its path.
/// - SetDestination computes the path at once (never pending): `hasPath`, `pathStatus` and
///   `remainingDistance` are valid on return. A target within ReplanTolerance of the current one changes
///   nothing; one within TargetAdjustDistance of the last searched target moves the end of the path along the
///   mesh without a new search; anything else searches again.
/// - Arrival: once `remainingDistance` <= max(stoppingDistance, ArrivalTolerance) the agent stops (it slows
///   down beforehand when autoBraking), `hasPath` turns false, `pathStatus` and `destination` keep their
///   values, and `remainingDistance` reads the distance to the end of the finished path.
/// - `isStopped` is a latch: true halts the agent at once (velocity zero) and keeps the path; false resumes
///   it. SetDestination and ResetPath do not change it.
/// - ResetPath and Warp drop the path (`hasPath` false, `remainingDistance` 0).
/// - `updatePosition` false: the agent still simulates (`nextPosition`, `velocity`) but leaves the transform
///   alone. True: the transform follows the agent, and moving the transform from elsewhere moves the agent
///   there (keeping its destination).
class NavMeshAgent : public Behaviour {
public:
    /// m; a new target this close to the current one is ignored.
    static constexpr float ReplanTolerance = 0.1f;
    /// m; a new target this close to the last searched one only moves the path's end.
    static constexpr float TargetAdjustDistance = 1.0f;
    /// m; arrival distance when stoppingDistance is smaller.
    static constexpr float ArrivalTolerance = 0.05f;

    NavMeshAgent() = default;

    /// Sets a new destination; false (and no change) when the agent is not on the mesh or no point of the
    /// mesh lies within 2 m sideways and 4 m up or down of the target.
    bool SetDestination(Vector3 target);
    /// The point of the mesh the last successful SetDestination went to (the agent's position before any).
    Vector3 destination() const { return m_destination; }
    void setDestination(Vector3 target) { SetDestination(target); }
    bool hasPath() const { return m_hasPath; }
    /// Always false: paths are computed synchronously.
    bool pathPending() const { return false; }
    NavMeshPathStatus pathStatus() const { return m_pathStatus; }
    /// m along the path's corners to its end (see the class comment for after arrival and without a path).
    float remainingDistance() const;
    /// Drops the path; the agent slows to a stop.
    void ResetPath();
    /// Moves the agent (and its transform) to the mesh point nearest `position`; false when none is in reach.
    bool Warp(Vector3 position);

    float stoppingDistance() const { return m_stoppingDistance; }
    void setStoppingDistance(float metres);
    /// Top speed, m/s.
    float speed() const { return m_speed; }
    void setSpeed(float metresPerSecond);
    /// Turning rate of the transform toward the velocity, degrees/s.
    float angularSpeed() const { return m_angularSpeed; }
    void setAngularSpeed(float degreesPerSecond);
    /// m/s^2.
    float acceleration() const { return m_acceleration; }
    void setAcceleration(float metresPerSecondSquared);

    /// Actual velocity this frame, m/s.
    Vector3 velocity() const { return m_velocity; }
    /// Velocity the steering asked for before avoidance and acceleration limits, m/s.
    Vector3 desiredVelocity() const { return m_desiredVelocity; }
    bool isStopped() const { return m_isStopped; }
    void setIsStopped(bool stopped);
    bool isOnNavMesh() const { return m_crowdIndex >= 0; }
    /// Where the simulation has the agent (its transform position when updatePosition is on).
    Vector3 nextPosition() const;

    bool updatePosition() const { return m_updatePosition; }
    void setUpdatePosition(bool value);
    bool updateRotation() const { return m_updateRotation; }
    void setUpdateRotation(bool value) { m_updateRotation = value; }

    float radius() const { return m_radius; }
    void setRadius(float metres);
    float height() const { return m_height; }
    void setHeight(float metres);
    /// Height of the transform above the mesh surface, m.
    float baseOffset() const { return m_baseOffset; }
    void setBaseOffset(float metres);
    bool autoBraking() const { return m_autoBraking; }
    void setAutoBraking(bool value) { m_autoBraking = value; }
    ObstacleAvoidanceType obstacleAvoidanceType() const { return m_avoidanceType; }
    void setObstacleAvoidanceType(ObstacleAvoidanceType type) { m_avoidanceType = type; }
    /// 0 (most important) .. 99. Kept for callers; the crowd's avoidance treats every agent alike.
    int avoidancePriority() const { return m_avoidancePriority; }
    void setAvoidancePriority(int priority);
    /// Areas the agent may walk (bit per area); applies from the next path on.
    int areaMask() const { return m_areaMask; }
    void setAreaMask(int mask) { m_areaMask = mask; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavAgentDriver;
    bool SetIfValid(float value, float minimum, const char* what, float& field);

    // Settings.
    float m_speed = 3.5f;
    float m_angularSpeed = 120.0f;
    float m_acceleration = 8.0f;
    float m_stoppingDistance = 0.0f;
    float m_radius = 0.4f;
    float m_height = 2.0f;
    float m_baseOffset = 0.0f;
    bool m_autoBraking = true;
    bool m_updatePosition = true;
    bool m_updateRotation = true;
    bool m_isStopped = false;
    ObstacleAvoidanceType m_avoidanceType = ObstacleAvoidanceType::HighQuality;
    int m_avoidancePriority = 50;
    int m_areaMask = NavMeshAreas::AllAreas;

    // State kept by the NavAgentDriver.
    int m_crowdIndex = -1;
    bool m_hasPath = false;
    bool m_hasTarget = false;  // a destination is set and the path to it still stands (or was finished)
    bool m_arrived = false;
    bool m_legTruncated = false;  // the path was longer than the crowd holds: this is its first leg
    NavMeshPathStatus m_pathStatus = NavMeshPathStatus::PathInvalid;
    Vector3 m_requested;        // target of the last SetDestination that took effect
    Vector3 m_searchedTarget;   // target of the last path search
    Vector3 m_destination;      // requested target snapped to the mesh
    Vector3 m_pathEnd;          // end of the current path (leg)
    Vector3 m_surfacePosition;  // agent position on the mesh
    Vector3 m_velocity;
    Vector3 m_desiredVelocity;
    Vector3 m_writtenPosition;  // transform position the system last wrote
    uint64_t m_writtenVersion = 0;
    uint64_t m_placementVersion = 0;
    bool m_placementTried = false;
    bool m_warnedOffMesh = false;
    bool m_warnedDestination = false;
};

}  // namespace engine
