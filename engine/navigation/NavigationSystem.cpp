/*
 * Joins the mesh cache, the mesh store and the agents of one world. Build gets a mesh from the
 * cache, takes the agents off the old one, loads the new one into the store and puts the agents on
 * it; queries go straight to the store. The agents work on the store by reference, so they must
 * leave before its mesh is replaced or cleared.
 */
#include "engine/navigation/NavigationSystem.h"

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/navigation/NavMeshBuilder.h"
#include "engine/navigation/NavMeshData.h"
#include "engine/navigation/NavMeshStore.h"

namespace engine {

// Without a cache in the world's config the system makes one of its own. m_store is declared
// before m_agents, so it exists when the agents take their reference and outlives them on
// destruction.
NavigationSystem::NavigationSystem(World& world)
        : m_meshCache(world.config().navMeshCache ? world.config().navMeshCache : std::make_shared<NavMeshCache>()),
          m_store(std::make_unique<NavMeshStore>()), m_agents(*m_store) {}

// Defined here because destroying m_store needs the complete NavMeshStore, which the header only
// forward-declares.
NavigationSystem::~NavigationSystem() = default;

void NavigationSystem::OnPhase(FramePhase phase, float deltaTime) {
    if (phase == FramePhase::PreLateUpdate) m_agents.Step(deltaTime);
}

void NavigationSystem::OnSceneUnloaded() { Clear(); }

uint64_t NavigationSystem::ContentHash(const std::vector<NavMeshBuildSource>& sources,
                                       const NavMeshBuildSettings& settings) {
    return NavMeshContentHash(sources, settings);
}

// ------------------------------------------------------------------------------------------ building

NavMeshBuildResult NavigationSystem::Build(const std::vector<NavMeshBuildSource>& sources,
                                           const NavMeshBuildSettings& settings) {
    NavMeshBuildResult result;
    NavMeshCache::Lookup found = m_meshCache->Get(sources, settings);
    result.contentHash = found.contentHash;
    // Returning before the agents leave keeps the current mesh, its settings and its hash in use.
    if (!found.mesh) {
        result.error = found.error;
        Debug::LogError("Navigation mesh build failed: " + result.error);
        return result;
    }
    result.origin = found.origin;
    result.reused = found.origin != NavMeshCache::Origin::Built;

    m_agents.LeaveMesh();
    // Cleared before the load: a failed Load leaves the store empty, and the hash must then be 0.
    m_contentHash = 0;
    std::string error;
    if (!m_store->Load(std::move(found.mesh), error)) {
        result.error = error;
        Debug::LogError("Navigation mesh build failed: " + result.error);
        return result;
    }
    // Settings and hash change only once the mesh is loaded, so they describe the mesh in the
    // store.
    m_settings = settings;
    m_contentHash = result.contentHash;
    m_agents.EnterMesh();

    result.ok = true;
    result.tileCount = m_store->tileCount();
    result.polygonCount = m_store->polygonCount();
    Debug::LogFormat("Navigation mesh ready: {} tiles, {} polygons{}", result.tileCount, result.polygonCount,
                     result.origin == NavMeshCache::Origin::Memory ? " (built before in this process)"
                     : result.origin == NavMeshCache::Origin::Disk ? " (read from the cache folder)"
                                                                   : "");
    return result;
}

void NavigationSystem::Clear() {
    m_agents.ClearMesh();
    m_store->Clear();
    m_contentHash = 0;
}

std::shared_ptr<const NavMeshData> NavigationSystem::sharedMesh() const { return m_store->data(); }

bool NavigationSystem::hasNavMesh() const { return m_store->loaded(); }
int NavigationSystem::tileCount() const { return m_store->tileCount(); }
int NavigationSystem::polygonCount() const { return m_store->polygonCount(); }

// ------------------------------------------------------------------------------------------ queries

bool NavigationSystem::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) const {
    return m_store->SamplePosition(source, hit, maxDistance, areaMask);
}

bool NavigationSystem::CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path) {
    return m_store->CalculatePath(from, to, areaMask, path);
}

bool NavigationSystem::Raycast(Vector3 from, Vector3 to, NavMeshHit& hit, int areaMask) const {
    return m_store->Raycast(from, to, hit, areaMask);
}

void NavigationSystem::SetAreaCost(int area, float cost) {
    // The negated comparison refuses NaN as well as costs below 1. A cost under 1 could make a
    // route cheaper than the straight-line estimate that guides A*.
    if (area < 0 || area >= NavMeshAreas::MaxAreas || !(cost >= 1.0f) || !std::isfinite(cost)) {
        Debug::LogWarningFormat("Navigation: area cost {} for area {} refused (area in [0, {}), cost >= 1)", cost, area,
                                NavMeshAreas::MaxAreas);
        return;
    }
    m_store->SetAreaCost(area, cost);
    // Filters hold their own copies of the area costs, so the agents' ones must be filled again.
    m_agents.RefreshFilters();
}

float NavigationSystem::GetAreaCost(int area) const { return m_store->GetAreaCost(area); }

int64_t NavigationSystem::pathSearchCount() const { return m_store->pathSearchCount(); }

}  // namespace engine
