#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/Ref.h"

namespace realtime {

class NetworkView;

/// The views of one world by id, and the allocation of instantiated views' ids from the local actor's range.
class ViewRegistry {
public:
    /// The live view with this id (not being destroyed), or null.
    NetworkView* Find(int32_t viewID) const;
    /// Live views in ascending id.
    std::vector<NetworkView*> views() const;
    /// Registers a view under an id; false (logged) when another live view holds it.
    bool Register(NetworkView& view, int32_t viewID);
    void Unregister(const NetworkView& view);
    /// Forgets entries whose view is gone (after a scene unload).
    void PruneDead();

    /// A free id of the actor's range (actor * 1000 + 1..999), 0 (logged) when none is left.
    int32_t AllocateId(int32_t actor);
    /// Allocation starts again at actor * 1000 + 1 (a new room).
    void ResetAllocation() { m_nextViewNumber = 1; }

private:
    std::map<int32_t, engine::Ref<NetworkView>> m_views;
    int32_t m_nextViewNumber = 1;
};

}  // namespace realtime
