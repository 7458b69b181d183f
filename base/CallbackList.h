#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <utility>

namespace base {

/// Identifies one callback of a CallbackList; 0 is never handed out.
using CallbackId = uint64_t;
/// Identifies the owner of callbacks (a component's handle id, an object's address); 0 is no owner.
using OwnerToken = uint64_t;

/// Callbacks called in the order they were added. An invocation calls the callbacks present when it began:
/// one added during it is first called by the next invocation, one removed during it (by any callback, itself
/// included) is not called any more; every other callback is called exactly once, nested invocations
/// included. A callback added for an owner goes with RemoveOwner(owner), and also as soon as its liveness
/// check reports the owner dead, so it never reaches a destroyed listener.
template <class... Args>
class CallbackList {
public:
    using Callback = std::function<void(Args...)>;
    using Alive = std::function<bool()>;

    CallbackList() = default;
    CallbackList(const CallbackList&) = delete;
    CallbackList& operator=(const CallbackList&) = delete;

    /// Adds a callback that belongs to no owner; the id removes it. Empty callbacks are ignored (id 0).
    CallbackId Add(Callback callback) { return Insert(0, {}, std::move(callback)); }
    /// Adds a callback of `owner`; `alive` (optional) says whether the owner still lives.
    CallbackId Add(OwnerToken owner, Callback callback, Alive alive = {}) {
        return Insert(owner, std::move(alive), std::move(callback));
    }
    /// Removes one callback; false when there is none with that id.
    bool Remove(CallbackId id) {
        if (id == 0) return false;
        for (Entry& e : m_entries)
            if (e.id == id && !e.removed) {
                Drop(e);
                Compact();
                return true;
            }
        return false;
    }
    /// Removes every callback of `owner` (none for token 0); returns how many.
    size_t RemoveOwner(OwnerToken owner) {
        if (owner == 0) return 0;
        size_t removed = 0;
        for (Entry& e : m_entries)
            if (!e.removed && e.owner == owner) {
                Drop(e);
                ++removed;
            }
        Compact();
        return removed;
    }
    /// Removes every callback.
    void Clear() {
        for (Entry& e : m_entries)
            if (!e.removed) Drop(e);
        Compact();
    }
    /// Callbacks present (a dead owner's ones until an invocation finds them dead).
    size_t count() const { return m_count; }
    bool empty() const { return m_count == 0; }

    /// Calls every callback present when the call began, in the order they were added.
    void Invoke(Args... args) {
        if (m_count == 0) return;
        const size_t end = m_entries.size();
        ++m_depth;
        struct DepthGuard {
            CallbackList* self;
            ~DepthGuard() {
                --self->m_depth;
                self->Compact();
            }
        } guard{this};
        // A deque keeps the entry being called in place when callbacks add more; removed entries are erased
        // only once no invocation runs, so the indexes of running loops stay valid.
        for (size_t i = 0; i < end && i < m_entries.size(); ++i) {
            Entry& e = m_entries[i];
            if (e.removed) continue;
            if (e.alive && !e.alive()) {
                Drop(e);
                continue;
            }
            e.callback(args...);
        }
    }

private:
    struct Entry {
        CallbackId id = 0;
        OwnerToken owner = 0;
        bool removed = false;
        Alive alive;
        Callback callback;
    };

    CallbackId Insert(OwnerToken owner, Alive alive, Callback callback) {
        if (!callback) return 0;
        Entry entry;
        entry.id = ++m_lastId;
        entry.owner = owner;
        entry.alive = std::move(alive);
        entry.callback = std::move(callback);
        m_entries.push_back(std::move(entry));
        ++m_count;
        return m_lastId;
    }
    void Drop(Entry& e) {
        e.removed = true;
        --m_count;
    }
    void Compact() {
        if (m_depth > 0) return;
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = it->removed ? m_entries.erase(it) : std::next(it);
    }

    std::deque<Entry> m_entries;
    CallbackId m_lastId = 0;
    size_t m_count = 0;
    int m_depth = 0;
};

}  // namespace base
