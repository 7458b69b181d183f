/*
 * Finds the NetworkView that speaks for a component by walking up the object hierarchy, and
 * remembers the hit.
 */
#include "realtime/scene/NetworkBehaviour.h"

#include "engine/scene/GameObject.h"

namespace realtime {

NetworkView* NetworkBehaviour::networkView() const {
    // A cached view that is being destroyed is passed over and searched for afresh. Misses are not
    // cached, so a view added later is still found.
    if (NetworkView* cached = m_view.get(); cached && !cached->isDestroying()) return cached;
    for (const engine::GameObject* object = &gameObject(); object; object = object->ParentObject())
        if (NetworkView* view = object->GetComponent<NetworkView>()) {
            m_view = engine::Ref<NetworkView>(view);
            return view;
        }
    return nullptr;
}

bool NetworkBehaviour::isMine() const {
    const NetworkView* view = networkView();
    return view ? view->isMine() : true;
}

}  // namespace realtime
