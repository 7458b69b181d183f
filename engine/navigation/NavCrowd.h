#pragma once
// Internal to engine/navigation: the mesh library's crowd (steering, avoidance, movement on the mesh) and
// the query filters its agents use. Its types are only forward-declared here.
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/navigation/NavMeshStore.h"

class dtCrowd;

namespace engine {

/// The crowd on one loaded mesh.
class NavCrowd {
public:
    NavCrowd() = default;
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    /// Sets up the crowd on the store's mesh; false (with an error logged) when that fails.
    bool Init(const NavMeshStore& store, int maxAgents, float maxAgentRadius);
    dtCrowd& crowd() const { return *m_crowd; }

    /// The filter slot letting through the areas of `areaMask` (slot 0, all areas, when every slot is taken).
    int FilterSlot(int areaMask);
    /// Copies the store's area costs into every filter.
    void RefreshFilters();

    /// Hands an agent a ready path ending at `end`: the crowd follows it without searching itself.
    void SetCorridor(int index, Vector3 end, const std::vector<NavPolyRef>& polys);
    /// Zeroes the agent's velocities now.
    void Halt(int index);
    /// Ends path following: the agent slows to a stop at its acceleration.
    void StopSteering(int index);

    std::vector<NavPolyRef> scratchPolys;
    std::vector<Vector3> scratchCorners;

private:
    dtCrowd* m_crowd = nullptr;
    const NavMeshStore* m_store = nullptr;
    std::vector<int> m_filterMasks;  // filter slot -> area mask bits
    bool m_warnedFilters = false;
};

}  // namespace engine
