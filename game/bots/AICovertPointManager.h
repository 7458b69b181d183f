#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

namespace game {

class hv_AICoverPoint;

/// The cover points of one scene and the bots' four questions about them. The list belongs to the registry
/// (one per map scene, on the bot manager's object), so it ends with its scene. Distances are straight-line
/// distances in three dimensions from the asking position.
class hv_AICovertPointManager : public engine::Behaviour {
public:
    /// Reach of the two queries limited to reach, m.
    float MaxDistance = 50.0f;
    bool ShowGizmos = true;

    /// The registry of the marker's own scene; null (logged once per marker) when that scene has none.
    static hv_AICovertPointManager* ForScene(const engine::GameObject& object);
    /// Appends the marker to the registry of its scene.
    static void Register(hv_AICoverPoint& co);

    /// The nearest live marker below MaxDistance (the first registered of equals); null for none.
    hv_AICoverPoint* GetCloseCover(const engine::Vector3& target) const;
    /// The same, never answering `overridePoint` (which does not lower the best distance either).
    hv_AICoverPoint* GetCloseCover(const engine::Vector3& target, const hv_AICoverPoint* overridePoint) const;
    /// The nearest live marker at any distance below 100000 m; null for none.
    hv_AICoverPoint* GetCloseCoverForced(const engine::Vector3& target) const;
    /// A random marker within `radius` (inclusive), else a random one of the whole registry; null for none.
    hv_AICoverPoint* GetCoverOnRadius(const engine::Vector3& target, float radius) const;

    /// The live markers, in registration order.
    std::vector<hv_AICoverPoint*> AllCovers() const;

private:
    hv_AICoverPoint* Nearest(const engine::Vector3& target, float reach, const hv_AICoverPoint* skip) const;

    std::vector<engine::Ref<hv_AICoverPoint>> m_covers;
};

}  // namespace game
