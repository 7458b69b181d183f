#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

namespace realtime {

/// The listeners a client calls back. Safe to change while a callback runs: a listener removed during a
/// dispatch is not called again, one added during a dispatch is called from the next callback on.
template <class Listener>
class ListenerListOf {
public:
    /// Adds a listener once (a second Add of the same one does nothing); null is ignored.
    void Add(Listener* listener) {
        if (listener && !Contains(listener)) m_items.push_back(listener);
    }
    void Remove(Listener* listener) {
        m_items.erase(std::remove(m_items.begin(), m_items.end(), listener), m_items.end());
    }
    bool Contains(const Listener* listener) const {
        return std::find(m_items.begin(), m_items.end(), listener) != m_items.end();
    }
    size_t size() const { return m_items.size(); }

    /// Calls f(listener) for each listener registered now that is still registered when its turn comes.
    template <class F>
    void ForEach(F&& f) const {
        const std::vector<Listener*> snapshot = m_items;
        for (Listener* listener : snapshot)
            if (Contains(listener)) f(*listener);
    }

private:
    std::vector<Listener*> m_items;
};

}  // namespace realtime
