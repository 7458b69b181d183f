#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "engine/core/Ref.h"
#include "engine/scene/GameObject.h"

namespace game {

/// Identifies one subscription of a hv_Multicast; 0 is never handed out.
using SubscriptionId = uint64_t;

/// A list of callbacks called in subscription order. A raise calls the subscriptions present when it began:
/// one added during the raise is first called by the next raise; one removed during the raise (its owner
/// disabled it) is not called any more. A subscription made for an owner component is also skipped once that
/// component is destroyed or being destroyed, so a callback never reaches a dead listener.
template <class... Args>
class hv_Multicast {
public:
    using Callback = std::function<void(Args...)>;

    hv_Multicast() = default;
    hv_Multicast(const hv_Multicast&) = delete;
    hv_Multicast& operator=(const hv_Multicast&) = delete;

    /// Subscribes a callback of `owner`; the id removes it. Empty callbacks are ignored (id 0).
    SubscriptionId Add(engine::Component& owner, Callback callback) {
        return Insert(engine::Ref<engine::Component>(owner), true, std::move(callback));
    }
    /// Subscribes a callback that belongs to no component.
    SubscriptionId Add(Callback callback) { return Insert({}, false, std::move(callback)); }
    /// Removes one subscription; false when there is none with that id.
    bool Remove(SubscriptionId id) {
        for (Entry& e : m_entries)
            if (e.id == id && !e.removed) {
                Drop(e);
                return true;
            }
        return false;
    }
    /// Removes every subscription of `owner`; returns how many.
    size_t RemoveAll(const engine::Component& owner) {
        const uint64_t ownerId = engine::Ref<engine::Component>(const_cast<engine::Component&>(owner)).id();
        size_t removed = 0;
        for (Entry& e : m_entries)
            if (!e.removed && e.hasOwner && e.ownerId == ownerId) {
                e.removed = true;
                --m_count;
                ++removed;
            }
        Compact();
        return removed;
    }
    void Clear() {
        for (Entry& e : m_entries)
            if (!e.removed) {
                e.removed = true;
                --m_count;
            }
        Compact();
    }
    /// Subscriptions present (including ones whose owner died without unsubscribing).
    size_t count() const { return m_count; }
    bool empty() const { return m_count == 0; }

    /// Calls every subscription present when the call began, in subscription order.
    void Invoke(Args... args) {
        if (m_count == 0) return;
        const size_t end = m_entries.size();
        ++m_depth;
        struct DepthGuard {
            hv_Multicast* self;
            ~DepthGuard() {
                --self->m_depth;
                self->Compact();
            }
        } guard{this};
        // A deque keeps the entry being called in place when callbacks subscribe more.
        for (size_t i = 0; i < end && i < m_entries.size(); ++i) {
            Entry& e = m_entries[i];
            if (e.removed) continue;
            if (e.hasOwner) {
                engine::Component* owner = e.owner.get();
                if (!owner || owner->isDestroying() || owner->gameObject().isDestroying()) continue;
            }
            e.callback(args...);
        }
    }

private:
    struct Entry {
        SubscriptionId id = 0;
        engine::Ref<engine::Component> owner;
        uint64_t ownerId = 0;
        bool hasOwner = false;
        bool removed = false;
        Callback callback;
    };

    SubscriptionId Insert(engine::Ref<engine::Component> owner, bool hasOwner, Callback callback) {
        if (!callback) return 0;
        Entry entry;
        entry.id = ++m_lastId;
        entry.ownerId = owner.id();
        entry.owner = std::move(owner);
        entry.hasOwner = hasOwner;
        entry.callback = std::move(callback);
        m_entries.push_back(std::move(entry));
        ++m_count;
        return m_lastId;
    }
    void Drop(Entry& e) {
        e.removed = true;
        --m_count;
        Compact();
    }
    // Removed entries are erased only when no raise runs, so the running loop's indexes stay valid.
    void Compact() {
        if (m_depth > 0) return;
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = it->removed ? m_entries.erase(it) : std::next(it);
    }

    std::deque<Entry> m_entries;
    SubscriptionId m_lastId = 0;
    size_t m_count = 0;
    int m_depth = 0;
};

} // namespace game
