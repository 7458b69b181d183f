/*
 * Keeps a map from id to view reference and hands out ids from an actor's range. Lookups go
 * through Find, which hides stale entries, so dead views may stay in the map until they are
 * overwritten, unregistered or pruned. AllocateId reserves nothing: an id counts as taken only
 * once Register has stored a view under it.
 */
#include "realtime/scene/ViewRegistry.h"

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "realtime/scene/NetworkView.h"

namespace realtime {

NetworkView* ViewRegistry::Find(int32_t viewID) const {
    auto it = m_views.find(viewID);
    if (it == m_views.end()) return nullptr;
    NetworkView* view = it->second.get();
    // A view whose own id has since changed no longer counts as the holder of this entry.
    if (!view || view->isDestroying() || view->gameObject().isDestroying() || view->m_viewID != viewID) return nullptr;
    return view;
}

std::vector<NetworkView*> ViewRegistry::views() const {
    std::vector<NetworkView*> out;
    for (const auto& [id, ref] : m_views)
        if (NetworkView* view = Find(id)) out.push_back(view);
    return out;
}

bool ViewRegistry::Register(NetworkView& view, int32_t viewID) {
    if (viewID <= 0) {
        engine::Debug::LogError(fmt::format("NetworkView on '{}': view id {} is not valid (ids start at 1)",
                                            view.gameObject().name(), viewID));
        return false;
    }
    if (NetworkView* holder = Find(viewID); holder && holder != &view) {
        engine::Debug::LogError(fmt::format("NetworkView on '{}': view id {} is already used by '{}'",
                                            view.gameObject().name(), viewID, holder->gameObject().name()));
        return false;
    }
    // Drops the entry under the old id while m_viewID still names it; after the assignment below
    // it could not be found.
    Unregister(view);
    view.m_viewID = viewID;
    m_views[viewID] = engine::Ref<NetworkView>(view);
    return true;
}

void ViewRegistry::Unregister(const NetworkView& view) {
    if (view.m_viewID == 0) return;
    auto it = m_views.find(view.m_viewID);
    // The entry may already belong to a newer view that took over the id from a dying one, and
    // must then stay.
    if (it != m_views.end() && (it->second.get() == &view || !it->second)) m_views.erase(it);
}

void ViewRegistry::PruneDead() {
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (!it->second)
            it = m_views.erase(it);
        else
            ++it;
    }
}

int32_t ViewRegistry::AllocateId(int32_t actor) {
    if (actor <= 0 || actor > MaxViewActor) {
        engine::Debug::LogError(fmt::format("Network: no view ids for actor {}", actor));
        return 0;
    }
    for (int attempt = 0; attempt < ViewIdsPerActor - 1; ++attempt) {
        const int32_t number = m_nextViewNumber;
        // The counter wraps to 1, skipping 0: for actor 2, number 999 gives 2999 and the next try
        // is 2001.
        m_nextViewNumber = number >= ViewIdsPerActor - 1 ? 1 : number + 1;
        const int32_t id = actor * ViewIdsPerActor + number;
        if (!Find(id)) return id;
    }
    engine::Debug::LogError(fmt::format("Network: actor {} has no free view id left (999 in use)", actor));
    return 0;
}

}  // namespace realtime
