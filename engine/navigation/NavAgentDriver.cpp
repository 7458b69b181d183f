/*
 * Moves NavMeshAgents by giving each a slot in a Detour crowd and copying positions between that
 * crowd and the scene transforms. Enrolling, or entering a mesh, places agents; SetDestination
 * then finds a path and hands it to the crowd as a corridor. Step first takes in outside moves and
 * sets speeds, then updates the crowd, then reads the results back, detects arrival and writes
 * transforms. m_crowdIndex ties an agent to its slot and has to be reset to -1 whenever that crowd
 * goes away. The crowd's scratch lists are shared, so their contents last only until the next call
 * that fills them.
 */
#include "engine/navigation/NavAgentDriver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <DetourCrowd.h>

#include "engine/core/Debug.h"
#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshStore.h"
#include "engine/navigation/NavVectors.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {

constexpr int CorridorMaxPolys = 255;      // a crowd corridor holds fewer than 256 polygons
constexpr int ArrivalCorners = 8;          // corners summed before the whole path is walked for a distance
constexpr float BrakingShare = 0.8f;       // share of the acceleration planned for braking to the stop
constexpr float TurnSpeed = 0.1f;          // m/s; slower agents keep their facing
// The square of 0.0001 m, compared with a squared distance.
constexpr float MovedEpsilonSqr = 1e-8f;   // m^2; transform moves smaller than this are our own rounding
constexpr float NextLegDistance = 5.0f;    // m before the end of a leg where the next leg is searched
constexpr float AdjustMatch = 0.01f;       // m; a moved path end must land this close to the new target
constexpr float MinCrowdSlowdown = 0.05f;  // smallest crowd slow-down factor compensated

}  // namespace

NavAgentDriver::NavAgentDriver(NavMeshStore& store) : m_store(store) {}

// Agents can outlive the driver, so none may keep an index into the crowd that is destroyed with
// it.
NavAgentDriver::~NavAgentDriver() {
    for (const Ref<NavMeshAgent>& ref : m_agents)
        if (NavMeshAgent* agent = ref.get()) agent->m_crowdIndex = -1;
}

// Agents leave before the crowd is reset, because TakeOffMesh needs it to free their slots.
void NavAgentDriver::LeaveMesh() {
    for (const Ref<NavMeshAgent>& ref : m_agents)
        if (NavMeshAgent* agent = ref.get()) TakeOffMesh(*agent);
    m_crowd.reset();
}

// Leaving first clears every index into the old crowd, which would otherwise address foreign slots
// in the new one. If Init fails, m_crowd stays null and TryPlace does nothing.
void NavAgentDriver::EnterMesh() {
    LeaveMesh();
    if (!m_store.loaded()) return;
    auto crowd = std::make_unique<NavCrowd>();
    if (crowd->Init(m_store, MaxAgents, MaxAgentRadius)) m_crowd = std::move(crowd);
    for (const Ref<NavMeshAgent>& ref : m_agents)
        if (NavMeshAgent* agent = ref.get()) TryPlace(*agent, true);
}

void NavAgentDriver::ClearMesh() {
    for (const Ref<NavMeshAgent>& ref : m_agents)
        if (NavMeshAgent* agent = ref.get()) {
            TakeOffMesh(*agent);
            // Lets the next unforced TryPlace search again even if the transform has not moved
            // since the last attempt.
            agent->m_placementTried = false;
        }
    m_crowd.reset();
}

void NavAgentDriver::RefreshFilters() {
    if (m_crowd) m_crowd->RefreshFilters();
}

int NavAgentDriver::agentCount() const {
    int count = 0;
    for (const Ref<NavMeshAgent>& ref : m_agents)
        if (const NavMeshAgent* agent = ref.get(); agent && agent->isOnNavMesh()) ++count;
    return count;
}

int NavAgentDriver::enrolledAgentCount() const {
    int count = 0;
    for (const Ref<NavMeshAgent>& ref : m_agents)
        if (ref) ++count;
    return count;
}

// Needs a live m_crowd for the filter slot. maxSpeed is separate from the agent's own speed so
// that PreStep can pass a braking speed, or 0 for a stopped agent.
void NavAgentDriver::FillParams(const NavMeshAgent& agent, float maxSpeed, dtCrowdAgentParams& params) {
    std::memset(&params, 0, sizeof(params));
    params.radius = agent.m_radius;
    params.height = agent.m_height;
    params.maxAcceleration = agent.m_acceleration;
    params.maxSpeed = maxSpeed;
    // Ranges scale with the agent: a radius of 0.5 m looks 6 m around for neighbours and optimizes
    // the path over 15 m.
    params.collisionQueryRange = agent.m_radius * 12.0f;
    params.pathOptimizationRange = agent.m_radius * 30.0f;
    params.separationWeight = 2.0f;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (agent.m_avoidanceType != ObstacleAvoidanceType::None && !agent.m_isStopped)
        params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    // The crowd's avoidance presets count from 0, so type value 3 selects preset 2. The max keeps
    // a value of 0 from wrapping to 255 in the unsigned char.
    params.obstacleAvoidanceType = static_cast<unsigned char>(std::max(0, static_cast<int>(agent.m_avoidanceType) - 1));
    params.queryFilterType = static_cast<unsigned char>(m_crowd->FilterSlot(agent.m_areaMask));
    params.userData = nullptr;
}

// Enrolling twice is harmless. The path flags and warning flags start fresh, so an agent enabled
// again can warn again.
void NavAgentDriver::Enroll(NavMeshAgent& agent) {
    for (const Ref<NavMeshAgent>& ref : m_agents)
        if (ref.get() == &agent) return;
    m_agents.emplace_back(&agent);
    ClearPathState(agent);
    agent.m_placementTried = false;
    agent.m_warnedOffMesh = false;
    agent.m_warnedDestination = false;
    TryPlace(agent, true);
}

// Frees the crowd slot before dropping the entry, and sweeps out references to destroyed agents in
// the same pass.
void NavAgentDriver::Withdraw(NavMeshAgent& agent) {
    TakeOffMesh(agent);
    m_agents.erase(std::remove_if(m_agents.begin(), m_agents.end(),
                                  [&](const Ref<NavMeshAgent>& ref) { return !ref || ref.get() == &agent; }),
                   m_agents.end());
}

void NavAgentDriver::ClearPathState(NavMeshAgent& agent) {
    agent.m_hasPath = false;
    agent.m_hasTarget = false;
    agent.m_arrived = false;
    agent.m_legTruncated = false;
}

// Also works for an agent that is already off the mesh. It leaves m_requested and m_destination
// alone, which Relocate relies on to plan again.
void NavAgentDriver::TakeOffMesh(NavMeshAgent& agent) {
    if (agent.m_crowdIndex >= 0 && m_crowd) m_crowd->crowd().removeAgent(agent.m_crowdIndex);
    agent.m_crowdIndex = -1;
    ClearPathState(agent);
    agent.m_velocity = Vector3::zero();
    agent.m_desiredVelocity = Vector3::zero();
}

// Puts an agent on the mesh near its transform. Without force, a failed attempt is repeated only
// after the transform's version changes, so an agent far from any mesh does not cost a search
// every frame.
void NavAgentDriver::TryPlace(NavMeshAgent& agent, bool force) {
    if (!m_crowd || agent.isOnNavMesh()) return;
    Transform& transform = agent.transform();
    const uint64_t version = transform.version();
    if (!force && agent.m_placementTried && version == agent.m_placementVersion) return;
    agent.m_placementTried = true;
    agent.m_placementVersion = version;
    // The transform sits m_baseOffset above the mesh surface, and searches work with surface
    // points.
    const Vector3 surface = transform.position() - Vector3::up() * agent.m_baseOffset;
    NavPolyRef ref = 0;
    Vector3 nearest;
    if (!m_store.FindNearest(surface, NavMeshStore::PlacementHalfExtents, agent.m_areaMask, ref, nearest)) {
        if (!agent.m_warnedOffMesh)
            Debug::LogWarningFormat("NavMeshAgent on '{}': no navigation mesh within reach of {}", agent.name(),
                                    surface.ToString());
        agent.m_warnedOffMesh = true;
        return;
    }
    if (PutOnMesh(agent, nearest)) WriteTransform(agent);
}

// Takes a point already found on the mesh and claims a crowd slot there. Callers must have taken
// the agent off first, or its old slot would be lost; on failure the index stays -1.
bool NavAgentDriver::PutOnMesh(NavMeshAgent& agent, Vector3 surfacePosition) {
    dtCrowdAgentParams params;
    FillParams(agent, agent.m_isStopped ? 0.0f : agent.m_speed, params);
    float pos[3];
    ToArray(surfacePosition, pos);
    const int index = m_crowd->crowd().addAgent(pos, &params);
    // Detour returns -1 when no slot is free.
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
    // Without a target, the destination reads as the agent's own spot.
    if (!agent.m_hasTarget) agent.m_destination = surfacePosition;
    return true;
}

// Follows a transform moved from outside. The agent gets a new slot at the new place, and a path
// it was following is searched again from there to the same requested target.
void NavAgentDriver::Relocate(NavMeshAgent& agent, Vector3 surfacePosition) {
    // Read before TakeOffMesh, which clears the flag.
    const bool hadPath = agent.m_hasPath;
    const Vector3 target = agent.m_requested;
    NavPolyRef ref = 0;
    Vector3 nearest;
    TakeOffMesh(agent);
    if (!m_store.FindNearest(surfacePosition, NavMeshStore::PlacementHalfExtents, agent.m_areaMask, ref, nearest)) {
        // Records this position as tried, so TryPlace waits for the transform to move again.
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

// Stores the position and version it leaves behind; PreStep compares against them to tell the
// driver's own writes from outside moves.
void NavAgentDriver::WriteTransform(NavMeshAgent& agent) {
    if (!agent.m_updatePosition) return;
    Transform& transform = agent.transform();
    const Vector3 position = agent.m_surfacePosition + Vector3::up() * agent.m_baseOffset;
    // Skipping an identical write avoids touching the transform of an agent that stands still.
    if (!ExactlyEqual(transform.position(), position)) transform.setPosition(position);
    // Read back rather than reusing the computed value, because the transform may return a
    // slightly rounded position.
    agent.m_writtenPosition = transform.position();
    agent.m_writtenVersion = transform.version();
}

// Tries the cheapest way first: keep the current path, then shift its end, then search anew. This
// keeps a target that is set every frame from causing a search every frame.
bool NavAgentDriver::SetDestination(NavMeshAgent& agent, Vector3 target) {
    if (!target.isFinite()) {
        Debug::LogWarningFormat("NavMeshAgent on '{}': destination {} is not finite", agent.name(), target.ToString());
        return false;
    }
    if (!m_crowd || !agent.isOnNavMesh()) {
        if (!agent.m_warnedDestination)
            Debug::LogWarningFormat("NavMeshAgent on '{}' is not on a navigation mesh: SetDestination ignored",
                                    agent.name());
        agent.m_warnedDestination = true;
        return false;
    }
    if (agent.m_hasTarget) {
        const float arrival = std::max(agent.m_stoppingDistance, NavMeshAgent::ArrivalTolerance);
        // An arrived agent still serves its target unless it has since been pushed away from the
        // path end by more than the arrival distance plus the tolerance.
        const bool serves =
                agent.m_hasPath || (agent.m_arrived && Vector3::Distance(agent.m_surfacePosition, agent.m_pathEnd) <=
                                                               arrival + NavMeshAgent::ReplanTolerance);
        // m_requested is not updated here, so small steps of a creeping target add up until they
        // exceed the tolerance.
        if (serves && Vector3::Distance(target, agent.m_requested) <= NavMeshAgent::ReplanTolerance) return true;
        // Measured from the last searched target, not the last adjusted one, so repeated
        // adjustments cannot stretch an old path without limit.
        if (agent.m_hasPath &&
            Vector3::Distance(target, agent.m_searchedTarget) <= NavMeshAgent::TargetAdjustDistance &&
            AdjustPathEnd(agent, target))
            return true;
    }
    return PlanPath(agent, target);
}

// Searches from the agent's place in the crowd, so it must be on the mesh. Agent state and
// corridor change only after the search succeeds; a failure leaves the previous path in place.
bool NavAgentDriver::PlanPath(NavMeshAgent& agent, Vector3 target) {
    NavPolyRef endRef = 0;
    Vector3 end;
    if (!m_store.FindNearest(target, NavMeshStore::TargetHalfExtents, agent.m_areaMask, endRef, end)) return false;
    const dtCrowdAgent* ag = m_crowd->crowd().getAgent(agent.m_crowdIndex);
    const NavPolyRef startRef = ag->corridor.getFirstPoly();
    if (!startRef) return false;
    std::vector<NavPolyRef>& polys = m_crowd->scratchPolys;
    Vector3 reached;
    bool partial = false;
    if (!m_store.FindPath(startRef, FromArray(ag->npos), endRef, end, agent.m_areaMask, polys, reached, partial))
        return false;
    // A path of 300 polygons keeps its first 255. The leg then ends at the point of the last kept
    // polygon closest to the destination, while m_destination still holds the real end, and
    // PostStep plans the next leg.
    const bool truncated = polys.size() > static_cast<size_t>(CorridorMaxPolys);
    if (truncated) {
        polys.resize(static_cast<size_t>(CorridorMaxPolys));
        reached = m_store.ClosestPointOn(polys.back(), end);
    }
    m_crowd->SetCorridor(agent.m_crowdIndex, reached, polys);
    agent.m_hasTarget = true;
    agent.m_hasPath = true;
    agent.m_arrived = false;
    agent.m_legTruncated = truncated;
    agent.m_pathStatus = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    agent.m_requested = target;
    agent.m_searchedTarget = target;
    agent.m_destination = end;
    agent.m_pathEnd = reached;
    return true;
}

// Moves the end of the current path to a nearby target without a search. Returns false with the
// old corridor restored if the result does not match, so the caller can fall back to PlanPath.
bool NavAgentDriver::AdjustPathEnd(NavMeshAgent& agent, Vector3 target) {
    // A truncated or partial path does not end at its destination, so shifting that end would not
    // lead to the target.
    if (agent.m_legTruncated || agent.m_pathStatus != NavMeshPathStatus::PathComplete) return false;
    NavPolyRef endRef = 0;
    Vector3 end;
    if (!m_store.FindNearest(target, NavMeshStore::TargetHalfExtents, agent.m_areaMask, endRef, end)) return false;
    dtCrowdAgent* ag = m_crowd->crowd().getEditableAgent(agent.m_crowdIndex);
    dtQueryFilter* filter = m_crowd->crowd().getEditableFilter(ag->params.queryFilterType);
    float e[3];
    ToArray(end, e);
    std::vector<NavPolyRef>& polys = m_crowd->scratchPolys;
    // moveTargetPosition edits the corridor in place, so the old polygons and end are copied first
    // to allow the restore below.
    polys.assign(ag->corridor.getPath(), ag->corridor.getPath() + ag->corridor.getPathCount());
    const Vector3 oldEnd = FromArray(ag->corridor.getTarget());
    // Slides the end along the surface and extends the corridor over the polygons it crossed.
    const bool moved = ag->corridor.moveTargetPosition(e, m_store.query(), filter);
    const float* got = ag->corridor.getTarget();
    const float dx = got[0] - end.x, dz = got[2] - end.z;
    // The slide can stop at a wall or end on another polygon. Height is left out because only the
    // horizontal match matters here; the exact end is set afterwards.
    if (!moved || ag->corridor.getLastPoly() != endRef || dx * dx + dz * dz > AdjustMatch * AdjustMatch) {
        m_crowd->SetCorridor(agent.m_crowdIndex, oldEnd, polys);  // as it was; a search takes over
        return false;
    }
    // Keep the exact end point (height included).
    polys.assign(ag->corridor.getPath(), ag->corridor.getPath() + ag->corridor.getPathCount());
    m_crowd->SetCorridor(agent.m_crowdIndex, end, polys);
    agent.m_requested = target;
    agent.m_destination = end;
    agent.m_pathEnd = end;
    ++m_pathAdjusts;
    return true;
}

// The path flags are cleared even when the agent is off the mesh and has no steering to stop.
void NavAgentDriver::ResetPath(NavMeshAgent& agent) {
    if (m_crowd && agent.isOnNavMesh()) m_crowd->StopSteering(agent.m_crowdIndex);
    ClearPathState(agent);
}

// Unlike Relocate, drops the current path. The mesh search comes before TakeOffMesh, so a position
// without mesh nearby leaves the agent and its path untouched.
bool NavAgentDriver::Warp(NavMeshAgent& agent, Vector3 position) {
    if (!m_crowd || !position.isFinite()) return false;
    const Vector3 surface = position - Vector3::up() * agent.m_baseOffset;
    NavPolyRef ref = 0;
    Vector3 nearest;
    if (!m_store.FindNearest(surface, NavMeshStore::PlacementHalfExtents, agent.m_areaMask, ref, nearest)) return false;
    TakeOffMesh(agent);
    if (!PutOnMesh(agent, nearest)) return false;
    WriteTransform(agent);
    return true;
}

// Keeps the path flags, unlike ResetPath.
void NavAgentDriver::Halt(NavMeshAgent& agent) {
    if (m_crowd && agent.isOnNavMesh()) m_crowd->Halt(agent.m_crowdIndex);
    agent.m_velocity = Vector3::zero();
    agent.m_desiredVelocity = Vector3::zero();
}

// The infinite limit rules out an early stop at the first corners. After arrival the result is the
// straight distance to the path end, and without a path it is 0.
float NavAgentDriver::RemainingDistance(const NavMeshAgent& agent) const {
    if (agent.m_hasPath && agent.isOnNavMesh() && m_crowd) {
        bool exact = false;
        float distance = CorridorDistance(agent, Mathf::Infinity, exact);
        // The part beyond a truncated leg is unsearched and counted as a straight line: 20 m of
        // leg plus 30 m to the destination gives 50 m.
        if (agent.m_legTruncated) distance += Vector3::Distance(agent.m_pathEnd, agent.m_destination);
        return distance;
    }
    if (agent.m_arrived) return Vector3::Distance(agent.m_surfacePosition, agent.m_pathEnd);
    return 0.0f;
}

float NavAgentDriver::CorridorDistance(const NavMeshAgent& agent, float enough, bool& exact) const {
    exact = true;
    std::vector<Vector3>& corners = m_crowd->scratchCorners;
    corners.clear();
    const dtCrowdAgent* ag = m_crowd->crowd().getAgent(agent.m_crowdIndex);
    const dtPathCorridor& corridor = ag->corridor;
    if (corridor.getPathCount() <= 0) return 0.0f;
    const Vector3 start = FromArray(ag->npos);
    const Vector3 end = FromArray(corridor.getTarget());
    // A short first pass usually settles the question. The second pass, with MaxCorners, runs only
    // if the end was not reached and the sum is still within `enough`.
    for (int maxCorners = ArrivalCorners;; maxCorners = NavMeshStore::MaxCorners) {
        bool reachesEnd = false;
        if (!m_store.StraightPath(start, end, corridor.getPath(), corridor.getPathCount(), corners, maxCorners,
                                  reachesEnd))
            return Vector3::Distance(start, end);
        float sum = Vector3::Distance(start, corners.front());
        for (size_t i = 1; i < corners.size(); ++i) sum += Vector3::Distance(corners[i - 1], corners[i]);
        if (reachesEnd || sum > enough || maxCorners == NavMeshStore::MaxCorners) {
            // Still false when even MaxCorners did not reach the end; the sum is then only a lower
            // bound.
            exact = reachesEnd;
            return sum;
        }
    }
}

// ------------------------------------------------------------------------------------------ stepping

void NavAgentDriver::Step(float deltaTime) {
    m_agents.erase(std::remove_if(m_agents.begin(), m_agents.end(), [](const Ref<NavMeshAgent>& ref) { return !ref; }),
                   m_agents.end());
    if (!m_crowd) return;
    // Indices stay valid if m_agents grows inside the loop, where iterators would not.
    for (size_t i = 0; i < m_agents.size(); ++i) {
        NavMeshAgent* agent = m_agents[i].get();
        if (!agent) continue;
        if (agent->isOnNavMesh())
            PreStep(*agent);
        else
            TryPlace(*agent, false);
    }
    // A step of zero time still refreshes parameters and transforms but moves nobody. Agents
    // placed in the loop above already take part in this update.
    if (deltaTime > 0.0f) m_crowd->crowd().update(deltaTime, nullptr);
    for (size_t i = 0; i < m_agents.size(); ++i) {
        NavMeshAgent* agent = m_agents[i].get();
        if (agent && agent->isOnNavMesh()) PostStep(*agent, deltaTime);
    }
}

// Runs before the crowd update: takes in outside moves first, since they can change slot and path,
// then computes this frame's speed limit.
void NavAgentDriver::PreStep(NavMeshAgent& agent) {
    if (agent.m_updatePosition) {
        Transform& transform = agent.transform();
        if (transform.version() != agent.m_writtenVersion) {
            const Vector3 now = transform.position();
            agent.m_writtenVersion = transform.version();
            // The version can change without a real move, for instance through a rotation, so the
            // distance decides.
            if ((now - agent.m_writtenPosition).sqrMagnitude() > MovedEpsilonSqr) {
                // Moved from elsewhere: the agent follows, keeping its destination.
                Relocate(agent, now - Vector3::up() * agent.m_baseOffset);
                // The agent no longer has a slot, and the code below would index the crowd with
                // -1.
                if (!agent.isOnNavMesh()) return;
            }
        }
    }
    float maxSpeed = agent.m_isStopped ? 0.0f : agent.m_speed;
    if (agent.m_hasPath && !agent.m_isStopped) {
        const bool braking = agent.m_autoBraking && agent.m_acceleration > 0.0f;
        const float deceleration = agent.m_acceleration * BrakingShare;
        // Stopping from speed v at deceleration a takes v * v / (2 * a). Speed 4 and acceleration
        // 8 give a = 6.4 and 16 / 12.8 = 1.25 m.
        const float brakingDistance = braking ? agent.m_speed * agent.m_speed / (2.0f * deceleration) : 0.0f;
        const float arrival = std::max(agent.m_stoppingDistance, NavMeshAgent::ArrivalTolerance);
        bool exact = false;
        // Beyond this distance no braking is due, so the exact length does not matter and the
        // first corners are enough.
        const float remaining = CorridorDistance(agent, arrival + brakingDistance, exact);
        // Slow down so that the stop lands at the stopping distance.
        const float left = remaining - arrival;
        // The same formula solved for speed: with a = 6.4 and 0.45 m left, the limit is sqrt(5.76)
        // = 2.4 m/s. It falls to 0 at the arrival distance.
        if (braking && left < brakingDistance)
            maxSpeed = std::min(maxSpeed, std::sqrt(2.0f * deceleration * std::max(left, 0.0f)));
        // When the end is among its next four corners the crowd scales speed by (straight distance to the end) /
        // (2 radius); undo that, so the speed above rules (full speed without autoBraking, the curve with it).
        const std::vector<Vector3>& corners = m_crowd->scratchCorners;
        const float slowRadius = agent.m_radius * 2.0f;
        if (exact && !corners.empty() && corners.size() <= 5 && maxSpeed > 0.0f) {
            const Vector3 at = agent.m_surfacePosition;
            const float goal = std::hypot(corners.back().x - at.x, corners.back().z - at.z);
            // With a radius of 0.5 m and the goal 0.25 m away, the crowd would scale by 0.25, so
            // the limit is multiplied by 4. The lower bound of 0.05 caps this at 20 times and
            // avoids dividing by 0.
            if (goal < slowRadius) maxSpeed /= std::max(goal / slowRadius, MinCrowdSlowdown);
        }
    }
    dtCrowdAgentParams params;
    FillParams(agent, maxSpeed, params);
    m_crowd->crowd().updateAgentParameters(agent.m_crowdIndex, &params);
    if (agent.m_isStopped) m_crowd->Halt(agent.m_crowdIndex);
}

// Runs after the crowd update. The surface position is refreshed first, then arrival is decided,
// then the transform is written.
void NavAgentDriver::PostStep(NavMeshAgent& agent, float deltaTime) {
    const dtCrowdAgent* ag = m_crowd->crowd().getAgent(agent.m_crowdIndex);
    agent.m_surfacePosition = FromArray(ag->npos);
    agent.m_velocity = FromArray(ag->vel);
    agent.m_desiredVelocity = FromArray(ag->dvel);

    if (agent.m_hasPath && !agent.m_isStopped) {
        const float arrival = std::max(agent.m_stoppingDistance, NavMeshAgent::ArrivalTolerance);
        bool exact = false;
        if (agent.m_legTruncated) {
            const float remaining = CorridorDistance(agent, NextLegDistance, exact);
            // Planning before the leg runs out keeps the agent moving across the join. If no path
            // is found, the path ends here without counting as arrived.
            if (remaining <= NextLegDistance && !PlanPath(agent, agent.m_requested)) {
                agent.m_hasPath = false;
                m_crowd->StopSteering(agent.m_crowdIndex);
            }
        } else {
            const float remaining = CorridorDistance(agent, arrival, exact);
            // Needs `exact`, because a sum that stops short of the path end says nothing about
            // arrival.
            if (exact && remaining <= arrival) {
                agent.m_hasPath = false;
                agent.m_arrived = true;
                m_crowd->StopSteering(agent.m_crowdIndex);
            }
        }
    }

    WriteTransform(agent);
    if (agent.m_updateRotation && deltaTime > 0.0f) {
        const Vector3 flat(agent.m_velocity.x, 0.0f, agent.m_velocity.z);
        // Only horizontal motion counts, so slopes do not tilt the agent, and a nearly still agent
        // does not turn with the jitter of its velocity.
        if (flat.sqrMagnitude() > TurnSpeed * TurnSpeed) {
            Transform& transform = agent.transform();
            const Quaternion facing = Quaternion::LookRotation(flat);
            transform.setRotation(
                    Quaternion::RotateTowards(transform.rotation(), facing, agent.m_angularSpeed * deltaTime));
            // Turning may change the version after WriteTransform stored it; without this, PreStep
            // would examine the driver's own rotation as an outside change.
            if (agent.m_updatePosition) agent.m_writtenVersion = transform.version();
        }
    }
}

}  // namespace engine
