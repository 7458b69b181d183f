#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Object;

/// Slot table behind Ref<T>: a slot index plus a generation, so a stale handle reads null instead of dangling.
/// Shared by its world and every Ref into it (see SharedHandleTable): when the world goes, the table is closed
/// and resolves nothing, and its small remainder lives on until the last Ref lets go of it.
class HandleTable {
public:
    struct Handle {
        uint32_t index = 0;  // 1-based; 0 is null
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
    /// The world is gone: every handle resolves to null from now on.
    void Close();
    bool closed() const { return m_closed; }

private:
    friend class SharedHandleTable;
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_free;
    size_t m_live = 0;
    bool m_closed = false;
    // Owners: the world plus every Ref holding the table. Not atomic: a world and its Refs live on one thread.
    mutable uint32_t m_owners = 0;
};

/// A counted share of a HandleTable. The world holds one and closes the table when it goes; Refs hold the others.
class SharedHandleTable {
public:
    SharedHandleTable() = default;
    /// A new, empty table owned by this share.
    static SharedHandleTable Create();
    explicit SharedHandleTable(const HandleTable* table) : m_table(const_cast<HandleTable*>(table)) { Retain(); }
    SharedHandleTable(const SharedHandleTable& other) : m_table(other.m_table) { Retain(); }
    SharedHandleTable(SharedHandleTable&& other) noexcept : m_table(other.m_table) { other.m_table = nullptr; }
    SharedHandleTable& operator=(const SharedHandleTable& other) {
        HandleTable* previous = m_table;
        m_table = other.m_table;
        Retain();
        Release(previous);
        return *this;
    }
    SharedHandleTable& operator=(SharedHandleTable&& other) noexcept {
        if (this != &other) {
            HandleTable* previous = m_table;
            m_table = other.m_table;
            other.m_table = nullptr;
            Release(previous);
        }
        return *this;
    }
    ~SharedHandleTable() { Release(m_table); }

    HandleTable* get() const { return m_table; }
    HandleTable& operator*() const { return *m_table; }
    HandleTable* operator->() const { return m_table; }
    explicit operator bool() const { return m_table != nullptr; }
    void reset() {
        HandleTable* previous = m_table;
        m_table = nullptr;
        Release(previous);
    }

private:
    void Retain() const {
        if (m_table) ++m_table->m_owners;
    }
    // Out of line, which keeps Ref destructors small (and gives g++ no false use-after-free alarm).
    static void Release(HandleTable* table);

    HandleTable* m_table = nullptr;
};

}  // namespace engine
