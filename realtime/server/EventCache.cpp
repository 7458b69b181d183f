/*
 * Stores events in arrival order within limits the caller gives on each Add, and removes them by
 * filter or by owner. Every removal goes through RemoveIf, which keeps the byte total equal to the
 * sum over the stored entries.
 */
#include "realtime/server/EventCache.h"

#include <algorithm>

namespace realtime {

bool EventCache::Add(CachedEvent event, size_t maxEvents, size_t maxBytes) {
    // An entry that exactly reaches maxBytes still fits: 90 stored plus 10 passes a limit of 100.
    if (m_events.size() >= maxEvents || m_bytes + event.bytes > maxBytes) return false;
    m_bytes += event.bytes;
    m_events.push_back(std::move(event));
    return true;
}

bool EventCache::Matches(const CachedEvent& event, const CacheFilter& filter) {
    if (filter.code && *filter.code != event.code) return false;
    // The filter's sender is compared with the owner, so the room's entries (owner 0) never match
    // a filter that names an actor.
    if (filter.senderActor != 0 && filter.senderActor != event.ownerActor) return false;
    if (!filter.contentMatch.empty()) {
        const Hashtable* table = event.content.TryGet<Hashtable>();
        if (!table || !table->Matches(filter.contentMatch)) return false;
    }
    return true;
}

EventCache::Removal EventCache::Remove(const CacheFilter& filter,
                                       const std::function<bool(const CachedEvent&)>& mayRemove) {
    Removal removal;
    removal.removed = RemoveIf([&](const CachedEvent& e) {
        if (!Matches(e, filter)) return false;
        // Asked only about matching entries, so kept counts refusals and not mere mismatches.
        if (mayRemove(e)) return true;
        ++removal.kept;
        return false;
    });
    return removal;
}

size_t EventCache::CountRaisedBy(int32_t actor) const {
    return static_cast<size_t>(std::count_if(m_events.begin(), m_events.end(),
                                             [&](const CachedEvent& e) { return e.senderActor == actor; }));
}

size_t EventCache::BytesRaisedBy(int32_t actor) const {
    size_t bytes = 0;
    for (const CachedEvent& e : m_events)
        if (e.senderActor == actor) bytes += e.bytes;
    return bytes;
}

size_t EventCache::RemoveOwnedBy(int32_t actor) {
    // Owner 0 marks the room's entries, which must not go as if an actor owned them.
    if (actor == 0) return 0;
    return RemoveIf([&](const CachedEvent& e) { return e.ownerActor == actor; });
}

size_t EventCache::RemoveOwnersWhere(const std::function<bool(int32_t actor)>& gone) {
    return RemoveIf([&](const CachedEvent& e) { return e.ownerActor != 0 && gone(e.ownerActor); });
}

size_t EventCache::RemoveIf(const std::function<bool(const CachedEvent&)>& drop) {
    const size_t before = m_events.size();
    // remove_if keeps the order of the remaining entries and tests each one exactly once, so the
    // byte total and the kept count stay right.
    auto end = std::remove_if(m_events.begin(), m_events.end(), [&](const CachedEvent& e) {
        if (!drop(e)) return false;
        m_bytes -= e.bytes;
        return true;
    });
    m_events.erase(end, m_events.end());
    return before - m_events.size();
}

}  // namespace realtime
