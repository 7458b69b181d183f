/*
 * Reaches the room client through the current world's networking system, looked up again at each
 * call, either accepting that there is none or creating it.
 */
#include "game/network/NetworkAccess.h"

#include "engine/core/World.h"
#include "realtime/scene/NetworkSystem.h"

namespace game {

realtime::RoomClient* FindRoomClient() {
    engine::World* world = engine::World::currentOrNull();
    realtime::NetworkSystem* system = world ? world->FindSystem<realtime::NetworkSystem>() : nullptr;
    return system ? &system->client() : nullptr;
}

realtime::RoomClient& RoomClientOrCreate() {
    return engine::World::current().System<realtime::NetworkSystem>().client();
}

}  // namespace game
