#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace engine {

/// Identifies one listener of an Event; 0 is never handed out.
using ListenerId = uint64_t;

/// A list of callbacks a widget notifies (clicks, value changes). Listeners may add or remove listeners
/// (themselves included) while the event is being invoked: a removed listener is not called again, a
/// listener added during an invocation is first called by the next one.
template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    /// Adds a listener; the returned id removes it. Empty functions are ignored (id 0).
    ListenerId AddListener(Listener listener) {
        if (!listener) return 0;
        const ListenerId id = ++m_lastId;
        m_entries.push_back(Entry{id, std::move(listener), false});
        ++m_count;
        return id;
    }
    /// Removes the listener with this id; false when there is none.
    bool RemoveListener(ListenerId id) {
        for (Entry& e : m_entries) {
            if (e.id == id && !e.removed) {
                e.removed = true;
                --m_count;
                Compact();
                return true;
            }
        }
        return false;
    }
    void RemoveAllListeners() {
        for (Entry& e : m_entries) e.removed = true;
        m_count = 0;
        Compact();
    }
    /// Listeners currently registered.
    size_t listenerCount() const { return m_count; }

    /// Calls every listener registered when the call began, in the order they were added.
    void Invoke(Args... args) {
        const size_t end = m_entries.size();
        ++m_depth;
        struct DepthGuard {
            Event* self;
            ~DepthGuard() {
                --self->m_depth;
                self->Compact();
            }
        } guard{this};
        // Entries live in a deque: adding during the loop never moves the one being called.
        for (size_t i = 0; i < end && i < m_entries.size(); ++i) {
            Entry& e = m_entries[i];
            if (!e.removed) e.listener(args...);
        }
    }

private:
    struct Entry {
        ListenerId id;
        Listener listener;
        bool removed;
    };
    // Removed entries are dropped only when no invocation is running, so indexes stay valid.
    void Compact() {
        if (m_depth > 0) return;
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (it->removed)
                it = m_entries.erase(it);
            else
                ++it;
        }
    }

    std::deque<Entry> m_entries;
    ListenerId m_lastId = 0;
    size_t m_count = 0;
    int m_depth = 0;
};

} // namespace engine
