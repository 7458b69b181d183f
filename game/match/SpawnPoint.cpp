/*
 * Adds a spawn point to the game manager on enable, if one exists.
 */
#include "game/match/SpawnPoint.h"

#include "game/match/GameManager.h"

namespace game {

void hv_SpawnPoint::OnEnable() {
    if (auto* manager = hv_GameManager::Instance()) manager->RegisterSpawnPoint(*this);
}

}  // namespace game
