#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

/// A handle to an object or component you do not own. Reads as null once the target is destroyed, and once
/// the world it came from is gone (it shares that world's handle table, which the world closes as it goes).
/// It always resolves in its own world, whichever world is current.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Assign(target); }
    Ref(T& target) { Assign(&target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        Assign(other.get());
    }

    T* get() const {
        if (!m_table) return nullptr;
        Object* object = m_table->Resolve(m_index, m_generation);
        return object ? static_cast<T*>(object) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        m_table.reset();
        m_index = m_generation = 0;
    }

    /// A ref to the same target as another type, null when the target is not one.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

    template <class U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const void*>(get()) == static_cast<const void*>(other.get());
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* other) const { return get() == other; }

    /// Identity of the target at the time the ref was made; stays the same after the target dies.
    uint64_t id() const { return (uint64_t(m_index) << 32) | m_generation; }

private:
    void Assign(T* target);

    SharedHandleTable m_table;
    uint32_t m_index = 0;
    uint32_t m_generation = 0;
};

}  // namespace engine

#include "engine/core/World.h"

namespace engine {
template <class T>
void Ref<T>::Assign(T* target) {
    if (!target) {
        reset();
        return;
    }
    const Object* object = target;
    const HandleTable* table = &object->world().handles();
    if (m_table.get() != table) m_table = SharedHandleTable(table);
    m_index = object->handle().index;
    m_generation = object->handle().generation;
}
}  // namespace engine
