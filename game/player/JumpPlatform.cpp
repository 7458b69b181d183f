/*
 * Launches a player whose tagged collider enters the trigger, by handing JumpForce to the
 * controller.
 */
#include "game/player/JumpPlatform.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "game/player/FirstPersonController.h"

namespace game {

void hv_JumpPlatform::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject().tag() != "Player") return;
    // The collider may sit below the controller's object; without a controller there is neither
    // launch nor sound.
    hv_FirstPersonController* controller = other.gameObject().GetComponentInParent<hv_FirstPersonController>();
    if (!controller) return;
    controller->PlatformJump(JumpForce);
    if (JumpSound) engine::AudioSource::PlayClipAtPoint(JumpSound, transform().position());
}

}  // namespace game
