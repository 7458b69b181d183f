/*
 * Ties a view to the NetworkSystem of its world, which holds the id registry and carries out the
 * calls. Ids arrive either through setViewID or through Bind, both ending in RegisterView, and
 * OnDestroy takes the view out again. Remote calls pass through to the system with the view as
 * their address.
 */
#include "realtime/scene/NetworkView.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "realtime/scene/NetworkSystem.h"

namespace realtime {

NetworkView* NetworkView::Find(int32_t viewID) {
    engine::World* world = engine::World::currentOrNull();
    if (!world) return nullptr;
    NetworkSystem* system = world->FindSystem<NetworkSystem>();
    return system ? system->FindView(viewID) : nullptr;
}

NetworkSystem& NetworkView::system() const { return world().System<NetworkSystem>(); }

bool NetworkView::setViewID(int32_t viewID) {
    // A matching id is not enough: the registry must also resolve it to this view, otherwise
    // registration runs again.
    if (viewID == m_viewID && system().FindView(viewID) == this) return true;
    return system().RegisterView(*this, viewID);
}

bool NetworkView::Bind(int32_t viewID, int32_t ownerActor, int32_t creatorActor, int32_t instantiationKey,
                       uint8_t group, const ValueArray& data) {
    // Filled in before registering, so anyone who finds the view by its id sees its owner and data
    // complete.
    m_ownerActor = ownerActor;
    m_creatorActor = creatorActor;
    m_instantiationKey = instantiationKey;
    m_group = group;
    m_instantiationData = data;
    return system().RegisterView(*this, viewID);
}

bool NetworkView::isMine() const { return system().IsControlledLocally(m_ownerActor); }

void NetworkView::AddObserved(engine::Component& component) {
    for (const auto& ref : m_observed)
        if (ref.get() == &component) return;
    m_observed.emplace_back(component);
}

void NetworkView::RemoveObserved(engine::Component& component) {
    // Keeps the order of the remaining components, which decides the layout of stream records.
    m_observed.erase(std::remove_if(m_observed.begin(), m_observed.end(),
                                    [&](const engine::Ref<engine::Component>& ref) { return ref.get() == &component; }),
                     m_observed.end());
}

void NetworkView::SendRpc(std::string_view methodName, RpcTarget target, ValueArray args) {
    system().SendRpc(*this, methodName, target, NetworkPlayer(), std::move(args));
}

void NetworkView::SendRpc(std::string_view methodName, NetworkPlayer target, ValueArray args) {
    // An empty player is refused here because the call below passes no RpcTarget, leaving nobody
    // to address.
    if (target.isNone()) {
        engine::Debug::LogError(fmt::format("RPC '{}' on view {} refused: no target player", methodName, m_viewID));
        return;
    }
    system().SendRpc(*this, methodName, std::nullopt, target, std::move(args));
}

std::string NetworkView::ToString() const {
    return fmt::format("view {} ('{}', owner {})", m_viewID, gameObject().name(), m_ownerActor);
}

void NetworkView::OnDestroy() {
    // Uses the lookup that may return null, since the world may have no NetworkSystem at this
    // point.
    if (NetworkSystem* found = world().FindSystem<NetworkSystem>()) found->UnregisterView(*this);
}

// Ids already taken are stepped over: from firstId 1 with id 2 in use, three views without an id
// get 1, 3 and 4, and 5 is returned. Taken ids are looked up in the current world, so the roots
// should belong to it.
int32_t AssignSceneViewIds(const std::vector<engine::GameObject*>& roots, int32_t firstId) {
    int32_t next = firstId;
    for (engine::GameObject* root : roots) {
        if (!root) continue;
        for (NetworkView* view : root->GetComponentsInChildren<NetworkView>(true)) {
            if (view->viewID() != 0) continue;
            while (next < ViewIdsPerActor && NetworkView::Find(next)) ++next;
            if (next >= ViewIdsPerActor) {
                engine::Debug::LogError(fmt::format("AssignSceneViewIds: no scene id left for '{}' (ids end at {})",
                                                    view->gameObject().name(), ViewIdsPerActor - 1));
                // Views numbered so far keep their ids; the remaining ones stay without.
                return next;
            }
            if (view->setViewID(next)) ++next;
        }
    }
    return next;
}

}  // namespace realtime
