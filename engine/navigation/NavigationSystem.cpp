#include "engine/navigation/NavigationSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <DetourCrowd.h>

#include "engine/core/Debug.h"
#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshBuilder.h"
#include "engine/navigation/NavMeshStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {

void ToArray(Vector3 v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

} // namespace

/// Tiles of the last successful build, reloaded when the same input comes again.
struct NavigationSystem::Cache {
    uint64_t hash = 0;
    NavMeshTileSet tiles;
};

NavigationSystem::NavigationSystem(World& world) : m_world(world), m_store(std::make_unique<NavMeshStore>()) {}

NavigationSystem::~NavigationSystem() {
    for (const Ref<NavMeshAgent>& ref : m_agents)
        if (NavMeshAgent* agent = ref.get()) agent->m_crowdIndex = -1;
    m_crowd.reset();
    m_store.reset();
}

void NavigationSystem::OnPhase(FramePhase phase, float deltaTime) {
    if (phase == FramePhase::PreLateUpdate) StepAgents(deltaTime);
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
    result.contentHash = NavMeshContentHash(sources, settings);
    NavMeshBuildOutput built;
    const NavMeshTileSet* tiles = nullptr;
    if (m_cache && m_cache->hash == result.contentHash) {
        tiles = &m_cache->tiles;
        result.reused = true;
    } else {
        built = BuildNavMeshTiles(sources, settings);
        if (!built.ok) {
            result.error = built.error;
            Debug::LogError("Navigation mesh build failed: " + result.error);
            return result;
        }
        tiles = &built.tileSet;
    }

    for (const Ref<NavMeshAgent>& ref : m_agents)
        if (NavMeshAgent* agent = ref.get()) TakeOffMesh(*agent);
    m_crowd.reset();
    m_contentHash = 0;
    std::string error;
    if (!m_store->Load(*tiles, error)) {
        result.error = error;
        Debug::LogError("Navigation mesh build failed: " + result.error);
        return result;
    }
    m_settings = settings;
    m_contentHash = result.contentHash;
    if (!result.reused) {
        m_cache = std::make_unique<Cache>();
        m_cache->hash = result.contentHash;
        m_cache->tiles = std::move(built.tileSet);
    }
    RebuildCrowd();
    for (const Ref<NavMeshAgent>& ref : m_agents)
        if (NavMeshAgent* agent = ref.get()) TryPlace(*agent, true);

    result.ok = true;
    result.tileCount = m_store->tileCount();
    result.polygonCount = m_store->polygonCount();
    Debug::LogFormat("Navigation mesh ready: {} tiles, {} polygons{}", result.tileCount, result.polygonCount,
                     result.reused ? " (same input as the last build)" : "");
    return result;
}

void NavigationSystem::RebuildCrowd() {
    m_crowd.reset();
    if (!m_store->loaded()) return;
    auto crowd = std::make_unique<NavCrowd>();
    if (crowd->Init(*m_store, MaxAgents, MaxAgentRadius)) m_crowd = std::move(crowd);
}

void NavigationSystem::Clear() {
    for (const Ref<NavMeshAgent>& ref : m_agents)
        if (NavMeshAgent* agent = ref.get()) {
            TakeOffMesh(*agent);
            agent->m_placementTried = false;
        }
    m_crowd.reset();
    m_store->Clear();
    m_contentHash = 0;
}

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
    if (area < 0 || area >= NavMeshAreas::MaxAreas || !(cost >= 1.0f) || !std::isfinite(cost)) {
        Debug::LogWarningFormat("Navigation: area cost {} for area {} refused (area in [0, {}), cost >= 1)", cost, area,
                                NavMeshAreas::MaxAreas);
        return;
    }
    m_store->SetAreaCost(area, cost);
    if (m_crowd) m_crowd->RefreshFilters();
}

float NavigationSystem::GetAreaCost(int area) const { return m_store->GetAreaCost(area); }

int64_t NavigationSystem::pathSearchCount() const { return m_store->pathSearchCount(); }

int NavigationSystem::agentCount() const {
    int count = 0;
    for (const Ref<NavMeshAgent>& ref : m_agents)
        if (const NavMeshAgent* agent = ref.get(); agent && agent->isOnNavMesh()) ++count;
    return count;
}

int NavigationSystem::enrolledAgentCount() const {
    int count = 0;
    for (const Ref<NavMeshAgent>& ref : m_agents)
        if (ref) ++count;
    return count;
}

// ------------------------------------------------------------------------------------------ agents

void NavigationSystem::FillParams(const NavMeshAgent& agent, float maxSpeed, dtCrowdAgentParams& params) {
    std::memset(&params, 0, sizeof(params));
    params.radius = agent.m_radius;
    params.height = agent.m_height;
    params.maxAcceleration = agent.m_acceleration;
    params.maxSpeed = maxSpeed;
    params.collisionQueryRange = agent.m_radius * 12.0f;
    params.pathOptimizationRange = agent.m_radius * 30.0f;
    params.separationWeight = 2.0f;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (agent.m_avoidanceType != ObstacleAvoidanceType::None && !agent.m_isStopped)
        params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    params.obstacleAvoidanceType = static_cast<unsigned char>(std::max(0, static_cast<int>(agent.m_avoidanceType) - 1));
    params.queryFilterType = static_cast<unsigned char>(m_crowd->FilterSlot(agent.m_areaMask));
    params.userData = nullptr;
}

void NavigationSystem::Enroll(NavMeshAgent& agent) {
    for (const Ref<NavMeshAgent>& ref : m_agents)
        if (ref.get() == &agent) return;
    m_agents.emplace_back(&agent);
    ClearPathState(agent);
    agent.m_placementTried = false;
    agent.m_warnedOffMesh = false;
    agent.m_warnedDestination = false;
    TryPlace(agent, true);
}

void NavigationSystem::Withdraw(NavMeshAgent& agent) {
    TakeOffMesh(agent);
    m_agents.erase(std::remove_if(m_agents.begin(), m_agents.end(),
                                  [&](const Ref<NavMeshAgent>& ref) { return !ref || ref.get() == &agent; }),
                   m_agents.end());
}

void NavigationSystem::ClearPathState(NavMeshAgent& agent) {
    agent.m_hasPath = false;
    agent.m_hasTarget = false;
    agent.m_arrived = false;
    agent.m_legTruncated = false;
}

void NavigationSystem::TakeOffMesh(NavMeshAgent& agent) {
    if (agent.m_crowdIndex >= 0 && m_crowd) m_crowd->crowd().removeAgent(agent.m_crowdIndex);
    agent.m_crowdIndex = -1;
    ClearPathState(agent);
    agent.m_velocity = Vector3::zero();
    agent.m_desiredVelocity = Vector3::zero();
}

void NavigationSystem::TryPlace(NavMeshAgent& agent, bool force) {
    if (!m_crowd || agent.isOnNavMesh()) return;
    Transform& transform = agent.transform();
    const uint64_t version = transform.version();
    if (!force && agent.m_placementTried && version == agent.m_placementVersion) return;
    agent.m_placementTried = true;
    agent.m_placementVersion = version;
    const Vector3 surface = transform.position() - Vector3::up() * agent.m_baseOffset;
    NavPolyRef ref = 0;
    Vector3 nearest;
    if (!m_store->FindNearest(surface, NavMeshStore::PlacementHalfExtents, agent.m_areaMask, ref, nearest)) {
        if (!agent.m_warnedOffMesh)
            Debug::LogWarningFormat("NavMeshAgent on '{}': no navigation mesh within reach of {}", agent.name(),
                                    surface.ToString());
        agent.m_warnedOffMesh = true;
        return;
    }
    if (PutOnMesh(agent, nearest)) WriteTransform(agent);
}

bool NavigationSystem::PutOnMesh(NavMeshAgent& agent, Vector3 surfacePosition) {
    dtCrowdAgentParams params;
    FillParams(agent, agent.m_isStopped ? 0.0f : agent.m_speed, params);
    float pos[3];
    ToArray(surfacePosition, pos);
    const int index = m_crowd->crowd().addAgent(pos, &params);
    if (index < 0) {
        Debug::LogWarningFormat("NavMeshAgent on '{}': the crowd is full ({} agents)", agent.name(), MaxAgents);
        return false;
    }
    agent.m_crowdIndex = index;
    agent.m_surfacePosition = surfacePosition;
    agent.m_velocity = Vector3::zero();
    agent.m_desiredVelocity = Vector3::zero();
    agent.m_warnedOffMesh = false;
    agent.m_warnedDestination = false;
    if (!agent.m_hasTarget) agent.m_destination = surfacePosition;
    return true;
}

void NavigationSystem::Relocate(NavMeshAgent& agent, Vector3 surfacePosition) {
    const bool hadPath = agent.m_hasPath;
    const Vector3 target = agent.m_requested;
    NavPolyRef ref = 0;
    Vector3 nearest;
    TakeOffMesh(agent);
    if (!m_store->FindNearest(surfacePosition, NavMeshStore::PlacementHalfExtents, agent.m_areaMask, ref, nearest)) {
        agent.m_placementTried = true;
        agent.m_placementVersion = agent.transform().version();
        if (!agent.m_warnedOffMesh)
            Debug::LogWarningFormat("NavMeshAgent on '{}' was moved off the navigation mesh, to {}", agent.name(),
                                    surfacePosition.ToString());
        agent.m_warnedOffMesh = true;
        return;
    }
    if (!PutOnMesh(agent, nearest)) return;
    WriteTransform(agent);
    if (hadPath) PlanPath(agent, target);
}

void NavigationSystem::WriteTransform(NavMeshAgent& agent) {
    if (!agent.m_updatePosition) return;
    Transform& transform = agent.transform();
    const Vector3 position = agent.m_surfacePosition + Vector3::up() * agent.m_baseOffset;
    if (!ExactlyEqual(transform.position(), position)) transform.setPosition(position);
    agent.m_writtenPosition = transform.position();
    agent.m_writtenVersion = transform.version();
}

} // namespace engine
