#pragma once
#include <cstddef>
#include <utility>

#include "base/CallbackList.h"

namespace engine {

/// Identifies one listener of an Event; 0 is never handed out.
using ListenerId = base::CallbackId;

/// A list of callbacks a widget notifies (clicks, value changes), with the widget model's names for the
/// operations of base::CallbackList (whose rules for adding and removing during an invocation hold).
template <class... Args>
class Event : public base::CallbackList<Args...> {
    using List = base::CallbackList<Args...>;

public:
    using Listener = typename List::Callback;

    /// Adds a listener; the returned id removes it. Empty functions are ignored (id 0).
    ListenerId AddListener(Listener listener) { return List::Add(std::move(listener)); }
    /// Removes the listener with this id; false when there is none.
    bool RemoveListener(ListenerId id) { return List::Remove(id); }
    void RemoveAllListeners() { List::Clear(); }
    /// Listeners currently registered.
    size_t listenerCount() const { return List::count(); }
};

}  // namespace engine
