#pragma once
#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "game/weapons/GunHolder.h"
#include "game/weapons/LoadoutHolder.h"

namespace game {

class hv_FirstPersonController;
class hv_GunManager;
class hv_PlayerNetwork;
class hv_PlayerSettings;

/// The player root's side of its weapons: what the first-person weapons and the loadout manager ask of the
/// player that carries them, answered by the player's own parts. The controller gives the body state, the
/// running field of view and the look that takes each shot's kick; the root set-up gives the camera; the
/// loadout manager plays the head animations and the switch sound; the network sync takes the weapon state
/// and the weapon block to the other clients; the game manager tells whether the match still waits for this
/// player. A part the player lacks answers with the interfaces' defaults.
class PlayerWeaponHolder : public engine::Behaviour, public GunHolder, public LoadoutHolder {
public:
    engine::Ref<hv_FirstPersonController> Controller;
    engine::Ref<hv_PlayerSettings> Settings;
    engine::Ref<hv_GunManager> Loadout;
    engine::Ref<hv_PlayerNetwork> Sync;

    // GunHolder
    PlayerState ControllerState() const override;
    float RunFov() const override;
    engine::Camera* PlayerCamera() override;
    bool HasLoadout() const override;
    void HeadAnimation(int state) override;
    void PlaySwitchSound() override;
    void Recoil(float amount, float speed) override;
    bool ReportFPState(PlayerFPState state) override;

    // LoadoutHolder
    void SetWeaponBlocked(bool blocked) override;
    bool WaitingForMatch() const override;
};

}  // namespace game
