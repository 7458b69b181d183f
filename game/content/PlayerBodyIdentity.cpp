/*
 * Gives a player body its name and tag from the network owner, and makes sure that a remote copy
 * reported as present is reported again when it goes.
 */
#include "game/content/PlayerBodyIdentity.h"

#include "engine/scene/GameObject.h"
#include "game/core/EventHandler.h"
#include "realtime/scene/NetworkView.h"

namespace game {

void PlayerBodyIdentity::Awake() {
    realtime::NetworkView* view = networkView();
    const std::string nick = view ? view->owner().NickName() : std::string();
    if (!nick.empty()) gameObject().setName(nick);
    // A body without a network view counts as the local player's own.
    const bool mine = view ? view->owner().IsLocal() : true;
    gameObject().setTag(mine ? "Player" : "Remote");
    if (!mine) {
        // Named first: the registry reads the name when the copy is announced.
        hv_EventHandler::OnRemoteActorChange(transform(), true, true);
        m_announced = true;
    }
}

void PlayerBodyIdentity::OnDestroy() {
    // A local body was never announced, so its end is not reported.
    if (m_announced) hv_EventHandler::OnRemoteActorChange(transform(), false, true);
}

}  // namespace game
