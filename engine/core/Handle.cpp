#include "engine/core/Handle.h"

namespace engine {

HandleTable::Handle HandleTable::Add(Object* object) {
    uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        m_slots.push_back({});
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
    if (slot.generation != handle.generation) return;
    slot.object = nullptr;
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    m_free.push_back(handle.index);
    --m_live;
}

} // namespace engine
