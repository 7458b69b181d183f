/*
 * Rebuilds the visible table from the confirmed values and the pending writes, since a merged
 * value cannot be taken out of it again. AddPending skips the rebuild because its write goes on
 * top anyway.
 */
#include "realtime/client/PropertyTable.h"

#include <algorithm>

namespace realtime {

void PropertyTable::ResetConfirmed(Hashtable values) {
    m_confirmed = std::move(values);
    Rebuild();
}

bool PropertyTable::ApplyConfirmed(const Hashtable& written, uint32_t ownRequestId) {
    // With a=1 confirmed and own write 5 of a=2 pending, another client's a=3 is confirmed here
    // while reads still give 2 until write 5 is answered.
    m_confirmed.MergeFrom(written);
    bool wasPending = false;
    if (ownRequestId != 0) {
        auto it = std::find_if(m_pending.begin(), m_pending.end(),
                               [&](const auto& entry) { return entry.first == ownRequestId; });
        if (it != m_pending.end()) {
            m_pending.erase(it);
            wasPending = true;
        }
    }
    Rebuild();
    return wasPending;
}

void PropertyTable::AddPending(uint32_t requestId, Hashtable written) {
    // Merged before the move below empties the argument.
    m_visible.MergeFrom(written);
    m_pending.emplace_back(requestId, std::move(written));
}

bool PropertyTable::DropPending(uint32_t requestId) {
    auto it = std::find_if(m_pending.begin(), m_pending.end(),
                           [&](const auto& entry) { return entry.first == requestId; });
    if (it == m_pending.end()) return false;
    m_pending.erase(it);
    Rebuild();
    return true;
}

void PropertyTable::ClearPending() {
    m_pending.clear();
    Rebuild();
}

void PropertyTable::Rebuild() {
    m_visible = m_confirmed;
    for (const auto& entry : m_pending) m_visible.MergeFrom(entry.second);
}

}  // namespace realtime
