#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace realtime {

/// Deadlines by key in a binary heap: at most one per key, fired in time order (ties in the order they were
/// set), so a poll looks at the earliest one instead of walking every key. Setting a key again moves its
/// deadline; a cancelled or moved one never fires. Cancelling leaves the old entry in the heap until it
/// comes to the top or the heap is rebuilt (once it holds more than twice the live deadlines), so every
/// operation stays O(log n). Times are seconds on the owner's clock.
template <class Key>
class DeadlineQueue {
public:
    /// Sets (or moves) the deadline of key to when.
    void Schedule(const Key& key, double when) {
        const uint64_t ticket = ++m_lastTicket;
        m_live[key] = Live{when, ticket};
        m_heap.push_back(Entry{when, ticket, key});
        std::push_heap(m_heap.begin(), m_heap.end(), Later{});
        if (m_heap.size() > 2 * m_live.size() + 64) Rebuild();
    }
    /// Removes the key's deadline; false when it had none.
    bool Cancel(const Key& key) { return m_live.erase(key) > 0; }
    bool contains(const Key& key) const { return m_live.count(key) > 0; }
    /// The key's deadline; +infinity when it has none.
    double deadlineOf(const Key& key) const {
        auto it = m_live.find(key);
        return it == m_live.end() ? std::numeric_limits<double>::infinity() : it->second.when;
    }
    /// Live deadlines.
    size_t size() const { return m_live.size(); }
    bool empty() const { return m_live.empty(); }
    void Clear() {
        m_live.clear();
        m_heap.clear();
    }

    /// The earliest live deadline; +infinity when none.
    double next() const {
        DropStaleTop();
        return m_heap.empty() ? std::numeric_limits<double>::infinity() : m_heap.front().when;
    }

    /// Fires every deadline at or before now, earliest first: each is removed, then onDue(key) runs (it may set
    /// new deadlines; one due by now fires in this call too).
    template <class OnDue>
    void PopDue(double now, OnDue&& onDue) {
        for (;;) {
            DropStaleTop();
            if (m_heap.empty() || m_heap.front().when > now) return;
            std::pop_heap(m_heap.begin(), m_heap.end(), Later{});
            const Key key = m_heap.back().key;
            m_heap.pop_back();
            m_live.erase(key);
            onDue(key);
        }
    }

private:
    struct Entry {
        double when = 0.0;
        uint64_t ticket = 0;  // the entry is live while the key's current ticket is this one
        Key key{};
    };
    struct Live {
        double when = 0.0;
        uint64_t ticket = 0;
    };
    // A min-heap: the entry that fires first on top.
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            return a.when != b.when ? a.when > b.when : a.ticket > b.ticket;
        }
    };

    bool IsLive(const Entry& entry) const {
        auto it = m_live.find(entry.key);
        return it != m_live.end() && it->second.ticket == entry.ticket;
    }
    // Dropping entries that no longer count changes no deadline, so const callers may do it.
    void DropStaleTop() const {
        while (!m_heap.empty() && !IsLive(m_heap.front())) {
            std::pop_heap(m_heap.begin(), m_heap.end(), Later{});
            m_heap.pop_back();
        }
    }
    void Rebuild() {
        m_heap.clear();
        for (const auto& [key, live] : m_live) m_heap.push_back(Entry{live.when, live.ticket, key});
        std::make_heap(m_heap.begin(), m_heap.end(), Later{});
    }

    mutable std::vector<Entry> m_heap;
    std::unordered_map<Key, Live> m_live;
    uint64_t m_lastTicket = 0;
};

}  // namespace realtime
