/*
 * Passes one layer number and its label to the engine's layer table.
 */
#include "game/player/PlayerLayers.h"

#include <string>

#include "engine/physics/Layers.h"

namespace game {

void PlayerLayers::Name() { engine::Layers::SetName(Player, std::string(PlayerName)); }

}  // namespace game
