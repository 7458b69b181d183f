#pragma once
#include <cstdint>
#include <string_view>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "realtime/protocol/Value.h"
#include "realtime/scene/NetworkPlayer.h"
#include "realtime/scene/SceneContext.h"

namespace engine {
class GameObject;
}

namespace realtime {

/// Networked objects of one world: instantiation and destruction on every client, the room-cache entries a
/// later joiner replays (instantiations, destroys of views that outlive their instantiation's cache entry,
/// buffered calls) and their removal, and the clean-up of objects whose owner left.
class Replication {
public:
    explicit Replication(SceneContext scene) : m_scene(scene) {}

    /// See NetworkSystem::Instantiate.
    engine::GameObject* Instantiate(std::string_view templateName, const engine::Vector3& position,
                                    const engine::Quaternion& rotation, uint8_t group, const ValueArray& data,
                                    bool roomObject);
    /// See NetworkSystem::Destroy.
    bool Destroy(engine::GameObject& object);
    void DestroyPlayerObjects(NetworkPlayer player);
    /// Destroys here the instantiated objects owned by the actor (-1: every instantiated object).
    void DestroyInstantiatedBy(int32_t actor);
    /// Removes the view's buffered calls from the room cache (its controller or the master only).
    bool RemoveCachedCalls(const NetworkView& view);
    /// Removes every buffered call the player sent (itself or the master only).
    bool RemoveCachedCalls(NetworkPlayer player);

    /// Instantiate and Destroy events from the room.
    void HandleInstantiate(const EventData& event);
    void HandleDestroy(const EventData& event);

private:
    void DestroyLocally(engine::GameObject& object);
    bool MayControl(int32_t sender, const NetworkView& view) const;
    void RemoveFromCache(uint8_t code, const char* key, int32_t value, int32_t senderActor);

    SceneContext m_scene;
};

}  // namespace realtime
