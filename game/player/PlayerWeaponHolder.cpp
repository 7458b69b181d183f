/*
 * Forwards what weapons and the loadout ask to the part of the player that can answer. The holder
 * keeps no state beyond its references, and each is tested at the call, so a missing part gives a
 * neutral answer or no action.
 */
#include "game/player/PlayerWeaponHolder.h"

#include "game/match/GameManager.h"
#include "game/player/FirstPersonController.h"
#include "game/player/PlayerNetwork.h"
#include "game/player/PlayerSettings.h"
#include "game/weapons/GunManager.h"
#include "game/weapons/Recoil.h"

namespace game {

PlayerState PlayerWeaponHolder::ControllerState() const {
    const hv_FirstPersonController* controller = Controller.get();
    return controller ? controller->Movement().state : PlayerState::Idle;
}

float PlayerWeaponHolder::RunFov() const {
    const hv_FirstPersonController* controller = Controller.get();
    return controller ? controller->RunFov : 0.0f;
}

engine::Camera* PlayerWeaponHolder::PlayerCamera() {
    hv_PlayerSettings* settings = Settings.get();
    return settings ? settings->PlayerCamera.get() : nullptr;
}

bool PlayerWeaponHolder::HasLoadout() const { return static_cast<bool>(Loadout); }

void PlayerWeaponHolder::HeadAnimation(int state) {
    if (hv_GunManager* loadout = Loadout.get()) loadout->HeadAnimation(state, 1.0f);
}

void PlayerWeaponHolder::PlaySwitchSound() {
    if (hv_GunManager* loadout = Loadout.get()) loadout->PlaySound(0);
}

// The recoil part is searched for on each call instead of being held in a reference like the
// others; a body without one takes no kick.
void PlayerWeaponHolder::Recoil(float amount, float speed) {
    // The kick is the view rig's recoil pivot: it raises the camera and the weapons, so the aim.
    if (hv_Recoil* recoil = gameObject().GetComponentInChildren<hv_Recoil>(true)) recoil->SetRecoil(amount, speed);
}

// Stores the state in the sync's field and sends nothing itself. False tells the caller that there
// was no sync to take it.
bool PlayerWeaponHolder::ReportFPState(PlayerFPState state) {
    hv_PlayerNetwork* sync = Sync.get();
    if (!sync) return false;
    sync->FPState = state;
    return true;
}

void PlayerWeaponHolder::SetWeaponBlocked(bool blocked) {
    if (hv_PlayerNetwork* sync = Sync.get()) sync->SetWeaponBlocked(blocked);
}

bool PlayerWeaponHolder::WaitingForMatch() const {
    const hv_GameManager* manager = hv_GameManager::Instance();
    // Without a game manager the answer is false, so a player outside a match is not reported as
    // waiting.
    return manager && manager->GameMatchState == MatchState::Waiting && !manager->alreadyEnterInGame();
}

}  // namespace game
