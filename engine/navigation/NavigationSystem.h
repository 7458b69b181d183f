#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/math/Vector3.h"
#include "engine/navigation/NavAgentDriver.h"
#include "engine/navigation/NavMeshBuildSettings.h"
#include "engine/navigation/NavMeshBuildSource.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/navigation/NavMeshTypes.h"

namespace engine {

class NavMeshAgent;
class NavMeshData;
class NavMeshStore;

/// What a navigation mesh build did.
struct NavMeshBuildResult {
    bool ok = false;
    std::string error;         // why it failed (names the source, triangle or setting)
    uint64_t contentHash = 0;  // of the sources and settings (see NavigationSystem::ContentHash)
    int tileCount = 0;
    int polygonCount = 0;
    bool reused = false;  // the mesh came from the cache (memory or disk) instead of a build
    NavMeshCache::Origin origin = NavMeshCache::Origin::Built;
};

/// The navigation of one world: its mesh (shared with other worlds through the NavMeshCache of
/// WorldConfig::navMeshCache, else a cache of its own), the queries on it and the agents (NavAgentDriver).
/// Agents move at the PreLateUpdate phase (frame step 6), before LateUpdate hooks.
class NavigationSystem final : public WorldSystem {
public:
    static constexpr int MaxAgents = NavAgentDriver::MaxAgents;
    static constexpr float MaxAgentRadius = NavAgentDriver::MaxAgentRadius;

    explicit NavigationSystem(World& world);
    ~NavigationSystem() override;

    int order() const override { return 100; }
    void OnPhase(FramePhase phase, float deltaTime) override;
    /// The mesh belongs to the map: it goes with the scene.
    void OnSceneUnloaded() override;

    /// Builds the mesh from world-space triangles and replaces the current one (which stays when the build
    /// fails). Agents are put on the new mesh again, without paths. An input the cache knows (same content
    /// hash) takes the cached mesh instead of building.
    NavMeshBuildResult Build(const std::vector<NavMeshBuildSource>& sources, const NavMeshBuildSettings& settings = {});
    /// Removes the mesh; agents stay enrolled and go back on the next mesh.
    void Clear();
    bool hasNavMesh() const;
    /// Content hash of the current mesh's input (0 without a mesh): the key of a stored build.
    uint64_t contentHash() const { return m_contentHash; }
    const NavMeshBuildSettings& buildSettings() const { return m_settings; }
    int tileCount() const;
    int polygonCount() const;
    /// The current mesh (null without one); worlds loading the same input share it.
    std::shared_ptr<const NavMeshData> sharedMesh() const;
    NavMeshCache& meshCache() { return *m_meshCache; }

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
    int64_t pathAdjustCount() const { return m_agents.pathAdjustCount(); }
    /// Agents on the mesh (in the crowd).
    int agentCount() const { return m_agents.agentCount(); }
    /// Agents enrolled (enabled and active), on the mesh or not.
    int enrolledAgentCount() const { return m_agents.enrolledAgentCount(); }

    /// Engine internal: NavMeshAgent hands its calls to the driver.
    NavAgentDriver& agents() { return m_agents; }
    const NavAgentDriver& agents() const { return m_agents; }

private:
    std::shared_ptr<NavMeshCache> m_meshCache;
    std::unique_ptr<NavMeshStore> m_store;
    NavAgentDriver m_agents;  // after the store it drives on
    NavMeshBuildSettings m_settings;
    uint64_t m_contentHash = 0;
};

}  // namespace engine
