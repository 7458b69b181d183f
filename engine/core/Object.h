#pragma once
#include <string>

#include "engine/core/Handle.h"

namespace engine {

class World;

/// Base of everything a Ref<T> can point at: game objects and components. Owned by its world.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    World& world() const { return *m_world; }
    HandleTable::Handle handle() const { return m_handle; }
    /// True once Destroy was asked for it (it stays readable until the end of the frame).
    bool isDestroying() const { return m_destroying; }
    /// Stable id within its world while it lives.
    uint32_t GetInstanceID() const { return m_handle.index; }

private:
    friend class World;
    friend class GameObject;
    World* m_world = nullptr;
    HandleTable::Handle m_handle;
    bool m_destroying = false;
};

}  // namespace engine
