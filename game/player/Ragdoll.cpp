/*
 * Drops a body into physics with a push and carries the player from death to respawn. Awake
 * collects the rigid bodies that Start releases, so m_velocity has to be set before Start.
 * RespawnAfter shows the kill camera and starts the wait that ends in the spawn and the removal of
 * this object.
 */
#include "game/player/Ragdoll.h"

#include "engine/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameData.h"
#include "game/match/GameManager.h"
#include "game/network/Extensions.h"
#include "game/ui/UIReferences.h"
#include "realtime/scene/Network.h"

namespace game {

void hv_Ragdoll::Awake() {
    hv_NetworkHelper::Awake();
    m_manager = hv_GameManager::Instance();
    m_Rigidbodies.clear();
    for (engine::Rigidbody* body : GetComponentsInChildren<engine::Rigidbody>(true)) m_Rigidbodies.emplace_back(*body);
}

void hv_Ragdoll::Start() {
    // Released once every body of the tree exists in the physics world, so the push is not lost.
    ChangeRagdoll(true);
}

void hv_Ragdoll::ChangeRagdoll(bool m) {
    const float dt = engine::Time::deltaTime();
    for (const auto& ref : m_Rigidbodies) {
        engine::Rigidbody* body = ref.get();
        if (!body) continue;
        body->setIsKinematic(!m);
        // The body must stop being kinematic first, or the impulse has no effect. A frame time of
        // zero skips the push and avoids a division by zero; at 0.02 s, a velocity of 0.1 becomes
        // 5 before the force factor.
        if (m && dt > 0.0f) body->AddForce(m_velocity / dt * m_ForceFactor, engine::ForceMode::Impulse);
    }
}

void hv_Ragdoll::RespawnAfter(const std::string& killer, engine::Transform* netRoot, int gundID, DamageCause cause) {
    (void)cause;  // the kill camera's target follows the cause once it takes one
    if (engine::Behaviour* camera = KillCam.get()) camera->setEnabled(true);
    if (auto* ui = hv_UIReferences::Instance()) ui->OnKillCam(true, killer, gundID);
    if (engine::Transform* hand = RightHand.get(); hand && netRoot) {
        // Saved and written back so that the offset from the old parent becomes the offset from
        // the hand.
        const engine::Vector3 local = netRoot->localPosition();
        netRoot->SetParent(hand, false);
        netRoot->setLocalPosition(local);
    }
    const hv_GameData* data = hv_GameData::Instance();
    StartCoroutine(Wait(data ? data->PlayerRespawnTime : 5.0f));
}

// The two waits add up to t_time: 5 s is about 3.33 s plus 1.67 s. If the manager is gone, no
// player is spawned, but the camera and the ragdoll are still removed.
engine::Routine hv_Ragdoll::Wait(float t_time) {
    co_await engine::WaitForSeconds(t_time * 2.0f / 3.0f);
    co_await engine::WaitForSeconds(t_time / 3.0f);
    if (hv_GameManager* manager = m_manager.get())
        manager->SpawnPlayer(hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer()));
    if (engine::Behaviour* camera = KillCam.get()) engine::Destroy(camera->gameObject());
    if (auto* ui = hv_UIReferences::Instance()) ui->OnKillCam(false, "", 0);
    engine::Destroy(gameObject());
}

}  // namespace game
