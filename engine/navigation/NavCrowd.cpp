/*
 * Wraps one Detour crowd that moves agents over the mesh of a store. Init allocates the crowd,
 * fills its avoidance presets and opens filter slot 0, so it must succeed before the other methods
 * run, since they use the crowd and the store without a null check. Area masks map to filter slots
 * through a shared list whose position is the slot number. Paths are searched elsewhere and handed
 * in as finished corridors; the crowd then steers along them until it is given a zero velocity
 * request.
 */
#include "engine/navigation/NavCrowd.h"

#include <cstring>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourPathQueue.h>

#include "engine/core/Debug.h"

namespace engine {

NavCrowd::~NavCrowd() { dtFreeCrowd(m_crowd); }

bool NavCrowd::Init(const NavMeshStore& store, int maxAgents, float maxAgentRadius) {
    m_store = &store;
    m_crowd = dtAllocCrowd();
    // The crowd only reads the mesh (through its own query object); its set-up just takes a mutable pointer.
    if (!m_crowd || !m_crowd->init(maxAgents, maxAgentRadius, const_cast<dtNavMesh*>(store.navMesh()))) {
        Debug::LogError("Navigation: could not set up the agent crowd");
        return false;
    }
    // Avoidance qualities, lowest to highest: more sampled directions and refinement steps.
    dtObstacleAvoidanceParams params;
    // Starting from the library's own preset 0 keeps its values for the fields the loop does not
    // set.
    std::memcpy(&params, m_crowd->getObstacleAvoidanceParams(0), sizeof(params));
    const unsigned char presets[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i) {
        params.velBias = 0.5f;
        params.adaptiveDivs = presets[i][0];
        params.adaptiveRings = presets[i][1];
        params.adaptiveDepth = presets[i][2];
        m_crowd->setObstacleAvoidanceParams(i, &params);
    }
    // Slot 0 must hold all areas, because FilterSlot falls back to it when the slots run out.
    m_filterMasks.assign(1, AreaMaskBits(NavMeshAreas::AllAreas));
    RefreshFilters();
    return true;
}

void NavCrowd::RefreshFilters() {
    for (size_t i = 0; i < m_filterMasks.size(); ++i)
        m_store->MakeFilter(m_filterMasks[i], *m_crowd->getEditableFilter(static_cast<int>(i)));
}

// Masks with the same bits share a slot. Slots are not given back: after Init the first new mask
// takes slot 1, the next slot 2.
int NavCrowd::FilterSlot(int areaMask) {
    const int bits = AreaMaskBits(areaMask);
    for (size_t i = 0; i < m_filterMasks.size(); ++i)
        if (m_filterMasks[i] == bits) return static_cast<int>(i);
    if (m_filterMasks.size() >= static_cast<size_t>(DT_CROWD_MAX_QUERY_FILTER_TYPE)) {
        if (!m_warnedFilters)
            Debug::LogWarningFormat("Navigation: more than {} different agent area masks; the others walk all areas",
                                    DT_CROWD_MAX_QUERY_FILTER_TYPE);
        m_warnedFilters = true;
        return 0;
    }
    m_filterMasks.push_back(bits);
    const int slot = static_cast<int>(m_filterMasks.size() - 1);
    m_store->MakeFilter(bits, *m_crowd->getEditableFilter(slot));
    return slot;
}

// The list must hold at least one polygon, since its last entry becomes the target.
void NavCrowd::SetCorridor(int index, Vector3 end, const std::vector<NavPolyRef>& polys) {
    dtCrowdAgent* ag = m_crowd->getEditableAgent(index);
    const float e[3] = {end.x, end.y, end.z};
    ag->corridor.setCorridor(e, polys.data(), static_cast<int>(polys.size()));
    // Drops the wall segments cached around the old position, so that avoidance gathers them
    // afresh for the new corridor.
    ag->boundary.reset();
    ag->partial = false;
    // The move target is the corridor's own end, so the crowd never finds a reason to search again.
    ag->targetRef = polys.back();
    dtVcopy(ag->targetPos, e);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0.0f;
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
}

// The move target stays set, so the next crowd update speeds the agent up again unless something
// else holds it.
void NavCrowd::Halt(int index) {
    dtCrowdAgent* ag = m_crowd->getEditableAgent(index);
    dtVset(ag->vel, 0.0f, 0.0f, 0.0f);
    dtVset(ag->nvel, 0.0f, 0.0f, 0.0f);
    dtVset(ag->dvel, 0.0f, 0.0f, 0.0f);
}

void NavCrowd::StopSteering(int index) {
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    // A velocity request replaces the corridor target; the crowd then brakes within the agent's
    // acceleration limit, unlike Halt.
    m_crowd->requestMoveVelocity(index, zero);
}

}  // namespace engine
