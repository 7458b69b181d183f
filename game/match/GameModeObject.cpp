/*
 * Decides once in Awake, so nothing here re-checks the object if the room or its mode changes
 * later.
 */
#include "game/match/GameModeObject.h"

#include "engine/scene/GameObject.h"

namespace game {

void hv_GameModeObject::Awake() {
    if (!isConnected() || !isRoomReady()) {
        gameObject().SetActive(false);
        return;
    }
    gameObject().SetActive(GetGameModeUpdated() == m_GameMode);
}

}  // namespace game
