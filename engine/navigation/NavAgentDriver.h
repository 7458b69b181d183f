#pragma once
// Internal to engine/navigation: moves a world's NavMeshAgents over its mesh.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"

struct dtCrowdAgentParams;

namespace engine {

class NavCrowd;
class NavMeshAgent;
class NavMeshStore;

/// Every enrolled (enabled, active) NavMeshAgent of one world and the crowd that moves them: placement on the
/// mesh, destinations and path searches, path following, arrival and the per-frame step.
class NavAgentDriver {
public:
    /// Upper bound of agents in the crowd at once; more are refused with a warning.
    static constexpr int MaxAgents = 128;
    /// Agent radius the crowd plans its neighbour searches for, m.
    static constexpr float MaxAgentRadius = 2.0f;

    explicit NavAgentDriver(NavMeshStore& store);
    ~NavAgentDriver();
    NavAgentDriver(const NavAgentDriver&) = delete;
    NavAgentDriver& operator=(const NavAgentDriver&) = delete;

    /// The mesh is about to be replaced: agents leave the crowd (they stay enrolled).
    void LeaveMesh();
    /// A mesh is loaded: a new crowd is made on it and every agent is put on it again, without a path.
    void EnterMesh();
    /// The mesh is gone: agents leave the crowd and try again on the next mesh.
    void ClearMesh();
    /// Area costs changed: the crowd's filters take them over.
    void RefreshFilters();

    void Enroll(NavMeshAgent& agent);
    void Withdraw(NavMeshAgent& agent);
    bool SetDestination(NavMeshAgent& agent, Vector3 target);
    void ResetPath(NavMeshAgent& agent);
    bool Warp(NavMeshAgent& agent, Vector3 position);
    void Halt(NavMeshAgent& agent);
    float RemainingDistance(const NavMeshAgent& agent) const;

    /// Moves every agent by `deltaTime` seconds (agents off the mesh try to get on it).
    void Step(float deltaTime);

    /// Destination changes that moved the end of an agent's path without a search.
    int64_t pathAdjustCount() const { return m_pathAdjusts; }
    /// Agents on the mesh (in the crowd).
    int agentCount() const;
    /// Agents enrolled, on the mesh or not.
    int enrolledAgentCount() const;

private:
    void TryPlace(NavMeshAgent& agent, bool force);
    bool PutOnMesh(NavMeshAgent& agent, Vector3 surfacePosition);
    void TakeOffMesh(NavMeshAgent& agent);
    bool PlanPath(NavMeshAgent& agent, Vector3 target);
    bool AdjustPathEnd(NavMeshAgent& agent, Vector3 target);
    void PreStep(NavMeshAgent& agent);
    void PostStep(NavMeshAgent& agent, float deltaTime);
    void Relocate(NavMeshAgent& agent, Vector3 surfacePosition);
    void WriteTransform(NavMeshAgent& agent);
    void ClearPathState(NavMeshAgent& agent);
    void FillParams(const NavMeshAgent& agent, float maxSpeed, dtCrowdAgentParams& params);
    /// Length of the straight path left along the agent's corridor; `exact` is false when only the first
    /// corners were summed because the sum already exceeds `enough`. Leaves the corners in the crowd's scratch.
    float CorridorDistance(const NavMeshAgent& agent, float enough, bool& exact) const;

    NavMeshStore& m_store;
    std::unique_ptr<NavCrowd> m_crowd;
    std::vector<Ref<NavMeshAgent>> m_agents;
    int64_t m_pathAdjusts = 0;
};

}  // namespace engine
