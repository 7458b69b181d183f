/*
 * Hands out and recycles the slots behind Refs, and frees the table when its last share is
 * released.
 */
#include "engine/core/Handle.h"

namespace engine {

HandleTable::Handle HandleTable::Add(Object* object) {
    if (m_closed) return {};
    uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        m_slots.push_back({});
        // Taken after the push, so the first slot gets index 1 and 0 stays null.
        index = static_cast<uint32_t>(m_slots.size());
    }
    Slot& slot = m_slots[index - 1];
    slot.object = object;
    ++m_live;
    return {index, slot.generation};
}

void HandleTable::Remove(Handle handle) {
    if (handle.index == 0 || handle.index > m_slots.size()) return;
    Slot& slot = m_slots[handle.index - 1];
    // A second Remove stops here; otherwise the index would enter the free list twice and two
    // objects would share a slot.
    if (slot.generation != handle.generation) return;
    slot.object = nullptr;
    ++slot.generation;
    // Skips 0 when the counter wraps.
    if (slot.generation == 0) slot.generation = 1;
    m_free.push_back(handle.index);
    --m_live;
}

void HandleTable::Close() {
    m_closed = true;
    // Emptied, not just cleared: Refs may keep the table for a long time after its world.
    std::vector<Slot>().swap(m_slots);
    std::vector<uint32_t>().swap(m_free);
    m_live = 0;
}

void SharedHandleTable::Release(HandleTable* table) {
    if (table && --table->m_owners == 0) delete table;
}

SharedHandleTable SharedHandleTable::Create() { return SharedHandleTable(new HandleTable()); }

}  // namespace engine
