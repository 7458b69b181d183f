#pragma once
#include <cstddef>
#include <utility>

#include "base/CallbackList.h"
#include "engine/core/Ref.h"
#include "engine/scene/GameObject.h"

namespace game {

/// Identifies one subscription of a Multicast; 0 is never handed out.
using SubscriptionId = base::CallbackId;

/// The game's hub events: a base::CallbackList whose owners are components. A subscription made for an owner
/// component goes once that component is destroyed or being destroyed, so a callback never reaches a dead
/// listener, and RemoveAll(owner) removes what a component subscribed.
template <class... Args>
class Multicast : public base::CallbackList<Args...> {
    using List = base::CallbackList<Args...>;

public:
    using Callback = typename List::Callback;
    using List::Add;

    /// Subscribes a callback of `owner`; the id removes it. Empty callbacks are ignored (id 0).
    SubscriptionId Add(engine::Component& owner, Callback callback) {
        engine::Ref<engine::Component> ref(owner);
        const base::OwnerToken token = ref.id();
        return List::Add(token, std::move(callback), [ref] {
            const engine::Component* component = ref.get();
            return component && !component->isDestroying() && !component->gameObject().isDestroying();
        });
    }
    /// Removes every subscription of `owner`; returns how many.
    size_t RemoveAll(const engine::Component& owner) {
        return List::RemoveOwner(engine::Ref<engine::Component>(const_cast<engine::Component&>(owner)).id());
    }
};

}  // namespace game
