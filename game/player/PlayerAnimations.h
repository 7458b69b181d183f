#pragma once
#include <memory>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Transform.h"
#include "game/core/Enums.h"
#include "game/core/ManagedBehaviour.h"
#include "game/player/FootStepsLibrary.h"

namespace game {

/// The third-person body of a player: turns the state the player sync writes into it (velocity, grounded,
/// body and weapon state) into the animator's parameters every frame, plays the shot and hit animations, follows
/// the shown weapon's family and, when the settings ask for network footsteps, plays the body's footsteps.
class hv_PlayerAnimations : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_PlayerAnimations)

    static constexpr int FireLayer = 1;
    static constexpr int HitLayer = 2;
    static constexpr float StepRayLength = 10.0f;          // m, straight down to the surface below
    static constexpr float StepSourceMaxDistance = 15.0f;  // m
    static constexpr float HandsIKResetDelay = 0.3f;       // s

    bool m_Update = true;
    engine::Ref<engine::Animator> m_animator;
    std::shared_ptr<hv_FootStepsLibrary> FootStepLibrary;
    // Written by the player sync.
    bool grounded = true;
    int state = 0;  // PlayerState number
    engine::Vector3 velocity = engine::Vector3::zero();
    PlayerFPState FPState = PlayerFPState::Idle;

    engine::Vector3 localVelocity = engine::Vector3::zero();
    float movementSpeed = 0.0f;
    float lastYRotation = 0.0f;  // degrees
    bool HitType = false;
    GunType cacheWeaponType = GunType::Machinegun;
    float vertical = 0.0f;
    float horizontal = 0.0f;
    engine::Ref<engine::Transform> PlayerRoot;
    float turnSpeed = 0.0f;  // degrees
    bool parent = false;
    float TurnLerp = 0.0f;
    engine::Ref<engine::AudioSource> StepSource;
    float m_StepCycle = 0.0f;
    float m_NextStep = 0.0f;
    float m_StepInterval = 5.0f;
    float m_RunStepInterval = 8.0f;
    bool useFootSteps = false;

    bool isWeaponsBlocked() const { return m_isWeaponsBlocked; }
    bool stopHandsIK() const { return m_stopHandsIK; }

    /// Machinegun "RifleFire", Pistol "PistolFire", Knife "FireKnife" on layer 1 from their start; others nothing.
    void PlayFireAnimation(GunType type);
    /// Plays fire animation state `state` from its start on animator layer `layer`.
    void PlayFireState(const std::string& state, int layer);
    /// "Left Hit" or "Right Hit" (equal odds) on layer 2 from its start.
    void OnGetHit();
    /// Flips HitType, sets "HitType" to it and fires "Hit".
    void HitPlayer();
    /// The shown remote weapon changed: "GunType" follows it; hand placement pauses for HandsIKResetDelay.
    void SetNetworkWeapon(GunType type);
    /// "GunType" is -1 while blocked, else the last weapon family.
    void OnWeaponBlock(bool isBlock);
    GunType GetCurretWeaponType() const { return cacheWeaponType; }

protected:
    void Awake() override;
    void OnUpdate() override;

private:
    void UpdateFootSteps(float dt);
    void PlayFootStep();
    /// The surface list under the body, skipping the body's own colliders.
    hv_FootStepsLibrary::ClipList* SurfaceList();
    engine::Animator* animator() const { return m_animator.get(); }

    bool m_isWeaponsBlocked = false;
    bool m_stopHandsIK = false;
};

}  // namespace game
