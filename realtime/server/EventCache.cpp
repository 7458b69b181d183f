#include "realtime/server/EventCache.h"

#include <algorithm>

namespace realtime {

bool EventCache::Add(CachedEvent event, size_t maxEvents, size_t maxBytes) {
    if (m_events.size() >= maxEvents || m_bytes + event.bytes > maxBytes) return false;
    m_bytes += event.bytes;
    m_events.push_back(std::move(event));
    return true;
}

bool EventCache::Matches(const CachedEvent& event, const CacheFilter& filter) {
    if (filter.code && *filter.code != event.code) return false;
    if (filter.senderActor != 0 && filter.senderActor != event.ownerActor) return false;
    if (!filter.contentMatch.empty()) {
        const Hashtable* table = event.content.TryGet<Hashtable>();
        if (!table || !table->Matches(filter.contentMatch)) return false;
    }
    return true;
}

size_t EventCache::Remove(const CacheFilter& filter) {
    return RemoveIf([&](const CachedEvent& e) { return Matches(e, filter); });
}

size_t EventCache::RemoveOwnedBy(int32_t actor) {
    if (actor == 0) return 0;
    return RemoveIf([&](const CachedEvent& e) { return e.ownerActor == actor; });
}

size_t EventCache::RemoveOwnersWhere(const std::function<bool(int32_t actor)>& gone) {
    return RemoveIf([&](const CachedEvent& e) { return e.ownerActor != 0 && gone(e.ownerActor); });
}

size_t EventCache::RemoveIf(const std::function<bool(const CachedEvent&)>& drop) {
    const size_t before = m_events.size();
    auto end = std::remove_if(m_events.begin(), m_events.end(), [&](const CachedEvent& e) {
        if (!drop(e)) return false;
        m_bytes -= e.bytes;
        return true;
    });
    m_events.erase(end, m_events.end());
    return before - m_events.size();
}

} // namespace realtime
