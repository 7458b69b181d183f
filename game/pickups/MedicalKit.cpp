/*
 * Raises the heal event when a living, hurt player enters the trigger, then has the kit taken away
 * through the item manager.
 */
#include "game/pickups/MedicalKit.h"

#include "engine/core/Debug.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "game/core/EventHandler.h"
#include "game/player/PlayerHealthManager.h"

namespace game {

void hv_MedicalKit::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject().tag() != "Player") return;
    const hv_PlayerHealthManager* health = other.transform().root().gameObject().GetComponent<hv_PlayerHealthManager>();
    if (!health) {
        engine::Debug::Log("can't get damage");
        return;
    }
    if (health->dead || health->health >= health->maxHealth) return;
    // Entering again before the kit is hidden repeats the removal request but does not heal twice.
    if (!Alredy) {
        Alredy = true;
        hv_EventHandler::PickUpEvent(m_amount);
    }
    Consume();
}

}  // namespace game
