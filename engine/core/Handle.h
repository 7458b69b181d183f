#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Object;

/// Slot table behind Ref<T>: a slot index plus a generation, so a stale handle reads null instead of dangling.
class HandleTable {
public:
    struct Handle {
        uint32_t index = 0;       // 1-based; 0 is null
        uint32_t generation = 0;
    };

    Handle Add(Object* object);
    void Remove(Handle handle);
    Object* Resolve(uint32_t index, uint32_t generation) const {
        if (index == 0 || index > m_slots.size()) return nullptr;
        const Slot& slot = m_slots[index - 1];
        return slot.generation == generation ? slot.object : nullptr;
    }
    size_t liveCount() const { return m_live; }

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_free;
    size_t m_live = 0;
};

} // namespace engine
