#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/math/Vector3.h"
#include "engine/navigation/NavMeshBuildSettings.h"
#include "engine/navigation/NavMeshBuildSource.h"
#include "engine/navigation/NavMeshTypes.h"

struct dtCrowdAgentParams;

namespace engine {

class NavMeshAgent;
class NavMeshStore;
class NavCrowd;

/// What a navigation mesh build did.
struct NavMeshBuildResult {
    bool ok = false;
    std::string error;        // why it failed (names the source, triangle or setting)
    uint64_t contentHash = 0; // of the sources and settings (see NavigationSystem::ContentHash)
    int tileCount = 0;
    int polygonCount = 0;
    bool reused = false; // the input matched the last build, whose tiles were loaded again
};

/// The navigation of one world: its mesh, the queries on it and the crowd that moves every enabled
/// NavMeshAgent. Agents move at the PreLateUpdate phase (frame step 6), before LateUpdate hooks.
class NavigationSystem final : public WorldSystem {
public:
    /// Upper bound of agents in the crowd at once; more are refused with a warning.
    static constexpr int MaxAgents = 128;
    /// Agent radius the crowd plans its neighbour searches for, m.
    static constexpr float MaxAgentRadius = 2.0f;

    explicit NavigationSystem(World& world);
    ~NavigationSystem() override;

    int order() const override { return 100; }
    void OnPhase(FramePhase phase, float deltaTime) override;
    /// The mesh belongs to the map: it goes with the scene.
    void OnSceneUnloaded() override;

    /// Builds the mesh from world-space triangles and replaces the current one (which stays when the build
    /// fails). Agents are put on the new mesh again, without paths. An input equal to the last build's
    /// (same content hash) reloads its tiles instead of building.
    NavMeshBuildResult Build(const std::vector<NavMeshBuildSource>& sources, const NavMeshBuildSettings& settings = {});
    /// Removes the mesh; agents stay enrolled and go back on the next mesh.
    void Clear();
    bool hasNavMesh() const;
    /// Content hash of the current mesh's input (0 without a mesh): the key of a stored build.
    uint64_t contentHash() const { return m_contentHash; }
    const NavMeshBuildSettings& buildSettings() const { return m_settings; }
    int tileCount() const;
    int polygonCount() const;

    /// The hash Build would give for this input, without building.
    static uint64_t ContentHash(const std::vector<NavMeshBuildSource>& sources, const NavMeshBuildSettings& settings);

    // Queries (NavMesh's static functions forward here).
    bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) const;
    bool CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path);
    bool Raycast(Vector3 from, Vector3 to, NavMeshHit& hit, int areaMask) const;
    /// Travel cost per metre of an area (Walkable 1, NotWalkable 1, Jump 2, others 1 by default).
    void SetAreaCost(int area, float cost);
    float GetAreaCost(int area) const;

    /// Path searches so far: CalculatePath, and agents' destinations that needed a new path.
    int64_t pathSearchCount() const;
    /// Destination changes that moved the end of an agent's path without a search.
    int64_t pathAdjustCount() const { return m_pathAdjusts; }
    /// Agents on the mesh (in the crowd).
    int agentCount() const;
    /// Agents enrolled (enabled and active), on the mesh or not.
    int enrolledAgentCount() const;

private:
    friend class NavMeshAgent;

    // Called by NavMeshAgent.
    void Enroll(NavMeshAgent& agent);
    void Withdraw(NavMeshAgent& agent);
    bool AgentSetDestination(NavMeshAgent& agent, Vector3 target);
    void AgentResetPath(NavMeshAgent& agent);
    bool AgentWarp(NavMeshAgent& agent, Vector3 position);
    void AgentHalt(NavMeshAgent& agent);
    float AgentRemainingDistance(const NavMeshAgent& agent) const;

    void StepAgents(float deltaTime);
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
    void RebuildCrowd();

    World& m_world;
    std::unique_ptr<NavMeshStore> m_store;
    std::unique_ptr<NavCrowd> m_crowd;
    std::vector<Ref<NavMeshAgent>> m_agents;
    NavMeshBuildSettings m_settings;
    uint64_t m_contentHash = 0;
    int64_t m_pathAdjusts = 0;
    struct Cache;
    std::unique_ptr<Cache> m_cache; // tiles of the last successful build
};

} // namespace engine
