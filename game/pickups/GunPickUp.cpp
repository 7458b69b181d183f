/*
 * Lets the local player claim a weapon lying in the map. Entering the volume remembers the
 * player's root and makes this pick-up the manager's LastTrigger; a key press then runs Pickup,
 * which asks CanTake and passes the request to the manager. The weapon is not handed over here:
 * the manager's PickUp call does that and removes this object. Leave takes the entry back, whether
 * the player walks out or the object is disabled.
 */
#include "game/pickups/GunPickUp.h"

#include "engine/input/KeyCode.h"
#include "engine/physics/Collider.h"
#include "game/core/GameData.h"
#include "game/core/GameInput.h"
#include "game/match/GameManager.h"
#include "game/pickups/CameraRay.h"
#include "game/pickups/GunPickUpManager.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunManager.h"
#include "realtime/scene/NetworkView.h"

namespace game {

void hv_GunPickUp::Awake() {
    hv_ManagedBehaviour::Awake();
    DefineInvokable("Arm", [this] { PickupOnCollide = true; });
    uniqueLocal = hv_CameraRay::NewId();
}

void hv_GunPickUp::FocusThis(bool focus) { isFocus = focus; }

// Whatever PickupOnCollide held before, entries are ignored until Arm runs 2 s later.
void hv_GunPickUp::Start() {
    PickupOnCollide = false;
    Invoke("Arm", ArmDelay);
}

// The manager deactivates a pick-up when removing it, so the look-at detector must be released
// here too.
void hv_GunPickUp::OnDisable() {
    hv_ManagedBehaviour::OnDisable();
    if (Into) Leave();
}

void hv_GunPickUp::OnTriggerEnter(engine::Collider& other) {
    const hv_GameManager* manager = hv_GameManager::Instance();
    if (manager && manager->GameMatchState == MatchState::Waiting) return;
    if (Into || !PickupOnCollide || other.gameObject().tag() != "Player") return;
    engine::GameObject& root = other.transform().root().gameObject();
    const realtime::NetworkView* view = GetNetworkView(root);
    // Other players' bodies enter the volume on this client as well; only the local one counts. A
    // root without a network view is taken as local.
    if (view && !view->isMine()) return;
    if (hv_GunPickUpManager* pum = hv_GunPickUpManager::Instance()) pum->LastTrigger = *this;
    Into = true;
    localPlayerIn = root;
    Equiped = false;
    // Only a knife is checked against the carried weapons: a second copy of the same knife is
    // refused, while another gun type may be taken again.
    if (const hv_GameData* data = hv_GameData::Instance(); data && data->GetWeapon(GunID).Type == GunType::Knife) {
        if (hv_GunManager* guns = PlayerGuns())
            for (const auto& gun : guns->PlayerEquip)
                if (gun && gun->GunID == GunID) Equiped = true;
    }
    if (m_DetectMode == DetectMode::Raycast)
        if (hv_CameraRay* ray = root.GetComponentInChildren<hv_CameraRay>(true)) {
            m_ray = *ray;
            ray->SetActiver(true, uniqueLocal);
        }
}

void hv_GunPickUp::OnTriggerExit(engine::Collider& other) {
    if (!Into || other.gameObject().tag() != "Player") return;
    Leave();
}

void hv_GunPickUp::Leave() {
    Into = false;
    localPlayerIn = nullptr;
    isFocus = false;
    if (hv_CameraRay* ray = m_ray.get()) ray->SetActiver(false, uniqueLocal);
    m_ray = nullptr;
    // With overlapping volumes the player may have entered B after A; leaving A must not clear B.
    if (hv_GunPickUpManager* pum = hv_GunPickUpManager::Instance(); pum && pum->LastTrigger.get() == this)
        pum->LastTrigger = nullptr;
}

hv_GunManager* hv_GunPickUp::PlayerGuns() const {
    engine::GameObject* player = localPlayerIn.get();
    return player ? player->GetComponentInChildren<hv_GunManager>(true) : nullptr;
}

bool hv_GunPickUp::CanTake() const {
    if (!Into || Equiped || SentPickup) return false;
    if (m_DetectMode == DetectMode::Raycast && m_ray && !isFocus) return false;
    // A player who died inside the volume gets no exit from his disabled capsule: he must not take it.
    if (!hv_GameManager::Statics().isLocalAlive) return false;
    hv_GunManager* guns = PlayerGuns();
    if (!guns) return false;
    for (const auto& gun : guns->AllGuns)
        if (gun && gun->GunID == GunID) return true;
    return false;  // a weapon the loadout cannot hold stays on the ground for the others
}

void hv_GunPickUp::OnUpdate() {
    if (!hv_Game::Input::GetKeyDown(engine::KeyCode::E)) return;
    hv_GunPickUpManager* pum = hv_GunPickUpManager::Instance();
    if (pum && pum->LastTrigger.get() == this) Pickup();
}

void hv_GunPickUp::Pickup() {
    hv_GunPickUpManager* pum = hv_GunPickUpManager::Instance();
    if (!pum || !CanTake()) return;
    // Set before sending, so a second key press while the request travels sends nothing.
    SentPickup = true;
    pum->SendPickUp(*this);
}

}  // namespace game
