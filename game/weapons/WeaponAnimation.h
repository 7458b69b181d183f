#pragma once
#include <memory>
#include <vector>

#include "engine/animation/AnimationEvent.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Behaviour.h"
#include "game/core/Enums.h"
#include "game/weapons/GunAnimation.h"
#include "game/weapons/WeaponClip.h"

namespace engine {
class Animation;
class Animator;
class AudioClip;
class AudioSource;
class ParticleSystem;
}  // namespace engine

namespace game {

class hv_Gun;
class hv_GunManager;
class hv_WeaponBob;

/// Which animation system a weapon model uses.
enum class AnimationType : int32_t { Animation = 0, Animator = 1 };

/// The animations of one first-person weapon model, on either a clip player (named clips) or a state machine
/// (named states): draw, put-away, fire, reloads, movement. It returns the durations the gun times itself by,
/// runs the round-by-round reload (calling the gun back for each round), and answers the marks in the clips.
class hv_WeaponAnimation : public engine::Behaviour, public GunAnimation, public engine::AnimationReceiver {
public:
    AnimationType m_AnimationType = AnimationType::Animation;
    WeaponClip DrawName, TakeOut, SoloFireClip;
    std::vector<WeaponClip> FireAnimations;
    WeaponClip FireAimAnimation, ReloadName;
    float FireSpeed = 1.0f;
    float DrawSpeed = 1.0f;
    float HideSpeed = 1.0f;
    WeaponClip StartReloadAnim, InsertAnim, AfterReloadAnim;
    float InsertSpeed = 1.0f;  // s of one inserted round
    WeaponClip QuickFireAnim;
    std::vector<engine::Ref<engine::ParticleSystem>> Particles;
    float ParticleRate = 5.0f;
    bool AnimatedMovements = false;
    bool DrawAfterFire = false;
    engine::Ref<engine::AudioSource> m_source;
    std::shared_ptr<engine::AudioClip> Reload_1, Reload_2, Reload_3, m_Fire;
    engine::Ref<hv_Gun> ParentGun;
    engine::Ref<hv_GunManager> GunManager;
    bool cancelReload = false;
    engine::Ref<hv_WeaponBob> GunBob;
    /// Last movement animation started; NoMovement until one has been.
    static constexpr int NoMovement = 4;
    int TempState = static_cast<int>(PlayerState::Idle);

    // ---- GunAnimation ----
    float DrawWeapon() override;
    void HideWeapon() override;
    float Fire() override;
    float AimFire() override;
    float KnifeFire(bool quick) override;
    float FireGrenade(bool fast) override;
    void Reload(float time) override;
    void SplitReload(float time, int rounds) override;
    void CancelReload() override;
    float GetDrawLenght() const override;
    float GetFireLenght() const;
    float GetFirePlusDrawLenght() const override;

    /// The movement animation for the controller's `playerState` (state machine with AnimatedMovements).
    void UpdateAnimated(PlayerState playerState);
    /// Marks in the clips: "FireAudio", "ReloadSound" (0..2), "PlayThrow", "PlayParticle"/"StopParticle" (index).
    void OnAnimationEvent(const engine::AnimationEvent& event) override;

    engine::Animation* Anim() const;
    engine::Animator* animator() const;

protected:
    void Awake() override;
    void OnEnable() override;

private:
    bool UsesClips() const { return m_AnimationType == AnimationType::Animation; }
    /// Plays `clip` from its start at `speed` on the clip player.
    void PlayClip(const WeaponClip& clip, float speed);
    void PlayState(const char* state, float speed);
    engine::Routine SplitReloadRoutine(int rounds);
    engine::Routine QuickGrenade();
    engine::Routine DrawLater(float seconds);
    void HeadAnimation(int state, float speed);
    void SetParticleRate(int id, float rate);
};

}  // namespace game
