#pragma once
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "realtime/scene/NetworkView.h"
#include "realtime/scene/RpcRegistry.h"

namespace realtime {

/// Base of networked components: finds its object's view and registers remote-call handlers.
class NetworkBehaviour : public engine::Behaviour {
public:
    /// The view on this object, else on the nearest ancestor; null when there is none. Cached once found.
    NetworkView* networkView() const;
    /// The view's isMine(); true when the object has no view (a local-only object is its client's own).
    bool isMine() const;

protected:
    /// Registers a member function as the handler of remote calls named `name` (once per class and name; safe
    /// to call from every instance's constructor or Awake), in the current world. See RpcRegistry.h.
    template <class C, class R, class... A>
    void RegisterRpc(std::string_view name, R (C::*method)(A...)) {
        realtime::RegisterRpc(engine::World::current(), name, method);
    }
    template <class C, class R, class... A>
    void RegisterRpc(std::string_view name, R (C::*method)(A...) const) {
        realtime::RegisterRpc(engine::World::current(), name, method);
    }

private:
    mutable engine::Ref<NetworkView> m_view;
};

}  // namespace realtime
