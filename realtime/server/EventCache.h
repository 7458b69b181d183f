#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "realtime/protocol/MessagesEvents.h"
#include "realtime/protocol/Value.h"

namespace realtime {

/// One event kept for joiners.
struct CachedEvent {
    uint8_t code = 0;
    Value content;
    int32_t senderActor = 0;  // who raised and cached it (stamped on the replay; may remove it besides the master)
    int32_t ownerActor = 0;   // whose cache entry it is: the sender, or 0 for the room's (global) entries
    double serverTime = 0.0;  // seconds since server start when it was accepted
    uint8_t channel = 0;
    size_t bytes = 0;  // encoded size of the content, for the room's cache budget
};

/// A room's event cache: entries in the order they were accepted, replayed to every joiner in that order.
class EventCache {
public:
    /// Appends an entry; false (nothing added) when it would pass maxEvents or maxBytes.
    bool Add(CachedEvent event, size_t maxEvents, size_t maxBytes);
    /// Removes every entry matching the filter (all set conditions hold) that `mayRemove` allows; the number
    /// removed, and how many matching entries it kept because `mayRemove` refused them.
    struct Removal {
        size_t removed = 0;
        size_t kept = 0;
    };
    Removal Remove(const CacheFilter& filter, const std::function<bool(const CachedEvent&)>& mayRemove);
    /// Removes the entries owned by one actor (its own, not the room's); the number removed.
    size_t RemoveOwnedBy(int32_t actor);
    /// Removes the entries of owners for which `gone` is true (the room's entries stay).
    size_t RemoveOwnersWhere(const std::function<bool(int32_t actor)>& gone);
    /// Entries and encoded bytes that one actor raised (its own and global ones).
    size_t CountRaisedBy(int32_t actor) const;
    size_t BytesRaisedBy(int32_t actor) const;

    const std::vector<CachedEvent>& events() const { return m_events; }
    size_t size() const { return m_events.size(); }
    size_t bytes() const { return m_bytes; }

    /// True when the entry passes the filter.
    static bool Matches(const CachedEvent& event, const CacheFilter& filter);

private:
    size_t RemoveIf(const std::function<bool(const CachedEvent&)>& drop);

    std::vector<CachedEvent> m_events;
    size_t m_bytes = 0;
};

}  // namespace realtime
