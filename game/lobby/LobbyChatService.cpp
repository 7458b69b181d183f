/*
 * Keeps one chat configuration per world, replaced whole by Configure, and supplies the time for
 * servicing chat clients, falling back to the engine's unscaled clock.
 */
#include "game/lobby/LobbyChatService.h"

#include "engine/core/World.h"
#include "engine/time/Time.h"

namespace game {

const LobbyChatService& LobbyChatService::Current() { return engine::WorldStatic<LobbyChatService>(); }

void LobbyChatService::Configure(engine::World& world, LobbyChatService service) {
    world.Static<LobbyChatService>() = std::move(service);
}

double LobbyChatService::now() const { return clock ? clock() : engine::Time::unscaledTime(); }

}  // namespace game
