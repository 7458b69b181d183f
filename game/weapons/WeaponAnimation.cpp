/*
 * Plays a weapon model's animations through one of two back ends, chosen by UsesClips(): named
 * clips on an Animation, or named states on an Animator. The playing methods return lengths
 * computed from the WeaponClip data rather than read from the player, so those fields must be
 * filled in for state machines too. Awake finds the gun, manager, bob and audio source that the
 * rest relies on. Timed sequences run as routines that call back into the gun, while
 * UpdateAnimated is driven by the bob and yields to the gun's own actions.
 */
#include "game/weapons/WeaponAnimation.h"

#include <functional>

#include "engine/Engine.h"
#include "engine/animation/Animator.h"
#include "engine/animation/LegacyAnimation.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/GameData.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunManager.h"
#include "game/weapons/WeaponBob.h"

namespace game {

namespace {

constexpr float ClipFade = 0.2f;          // s of the clip player's reload cross-fades
constexpr float HideFade = 0.25f;         // s of the state machine's cross-fade to "Hide"
constexpr float AfterReloadFade = 0.32f;  // s of the state machine's cross-fade to "AfterReload"
constexpr float MovementFade = 0.2f;      // s between movement animations
constexpr float DrawAfterFireGap = 0.1f;  // s after the reload time before a thrown grenade is drawn again

// Seconds the clip lasts at the given speed: a 1.2 s clip at speed 1.5 gives 0.8. A missing clip
// or a speed of zero or less gives 0, which also avoids the division.
float Length(const WeaponClip& clip, float speed) { return clip && speed > 0.0f ? clip.length / speed : 0.0f; }

}  // namespace

engine::Animation* hv_WeaponAnimation::Anim() const { return GetComponent<engine::Animation>(); }
engine::Animator* hv_WeaponAnimation::animator() const { return GetComponent<engine::Animator>(); }

void hv_WeaponAnimation::Awake() {
    // A gun assigned beforehand is kept. Otherwise the parent object is tried first, then this
    // object.
    if (!ParentGun)
        if (engine::Transform* parent = transform().parent()) ParentGun = parent->gameObject().GetComponent<hv_Gun>();
    if (!ParentGun) ParentGun = GetComponent<hv_Gun>();
    GunManager = transform().root().gameObject().GetComponentInChildren<hv_GunManager>(true);
    if (hv_GunManager* manager = GunManager.get()) GunBob = manager->gameObject().GetComponent<hv_WeaponBob>();
    engine::AudioSource* source = GetComponent<engine::AudioSource>();
    if (!source) {
        source = &gameObject().AddComponent<engine::AudioSource>();
        source->setPlayOnAwake(false);
    }
    m_source = source;
}

// Needs GunBob from Awake. The bob holds a single callback and flag, so a state machine weapon
// sets both on enabling and replaces what an earlier weapon left there.
void hv_WeaponAnimation::OnEnable() {
    if (!UsesClips()) {
        if (hv_WeaponBob* bob = GunBob.get()) {
            // The callback stays stored in the bob, so it captures a Ref and checks it on each
            // call instead of keeping a raw this pointer.
            if (AnimatedMovements)
                bob->AnimatedThis(
                        [self = engine::Ref<hv_WeaponAnimation>(this)](PlayerState state) {
                            if (hv_WeaponAnimation* animation = self.get()) animation->UpdateAnimated(state);
                        },
                        true);
            else
                bob->AnimatedThis(nullptr, false);
        }
    } else if (engine::Animation* clips = Anim()) {
        clips->setWrapMode(engine::WrapMode::Once);
    }
}

// Rewinds and zeroes the time so that a repeated shot restarts its clip instead of continuing it.
// A missing player or an empty clip is ignored.
void hv_WeaponAnimation::PlayClip(const WeaponClip& clip, float speed) {
    engine::Animation* clips = Anim();
    if (!clips || !clip) return;
    clips->Rewind(clip.name);
    if (engine::AnimationState* state = clips->GetState(clip.name)) {
        state->setSpeed(speed);
        state->setTime(0.0f);
    }
    clips->Play(clip.name);
}

// The speed is set on the whole machine, not on the one state, so it stays in force until another
// method sets it. UpdateAnimated puts it back to 1 for movement.
void hv_WeaponAnimation::PlayState(const char* state, float speed) {
    if (engine::Animator* machine = animator()) {
        machine->setSpeed(speed);
        machine->Play(state, 0, 0.0f);
    }
}

// DrawName is needed in both modes: without it the "Draw" state is not played either, and the wait
// is 0.
float hv_WeaponAnimation::DrawWeapon() {
    if (!DrawName) return 0.0f;
    if (UsesClips())
        PlayClip(DrawName, DrawSpeed);
    else
        PlayState("Draw", DrawSpeed);
    return GetDrawLenght();
}

void hv_WeaponAnimation::HideWeapon() {
    if (UsesClips()) {
        engine::Animation* clips = Anim();
        if (!clips || !TakeOut) return;
        if (engine::AnimationState* state = clips->GetState(TakeOut.name)) {
            state->setSpeed(HideSpeed);
            state->setTime(0.0f);
            state->setWrapMode(engine::WrapMode::Once);
        }
        clips->Play(TakeOut.name);
        return;
    }
    if (engine::Animator* machine = animator()) {
        // Rebind resets the machine first, so the fade to "Hide" does not start from a
        // half-finished action.
        machine->Rebind();
        machine->CrossFadeInFixedTime("Hide", HideFade);
        machine->setSpeed(HideSpeed);
    }
}

float hv_WeaponAnimation::Fire() {
    if (!UsesClips()) {
        PlayState("Fire", FireSpeed);
        return Length(SoloFireClip, FireSpeed);
    }
    if (FireAnimations.empty()) return 0.0f;
    const int pick = engine::Random::Range(0, static_cast<int>(FireAnimations.size()));
    // An empty entry in the list falls back to the first one. The same reference is played and
    // measured, so the returned time belongs to the clip that was chosen.
    const WeaponClip& clip = FireAnimations[static_cast<size_t>(pick)] ? FireAnimations[static_cast<size_t>(pick)]
                                                                       : FireAnimations.front();
    PlayClip(clip, FireSpeed);
    return Length(clip, FireSpeed);
}

float hv_WeaponAnimation::AimFire() {
    if (UsesClips()) {
        if (!FireAimAnimation) return 0.0f;
        PlayClip(FireAimAnimation, FireSpeed);
    } else {
        PlayState("AimFire", FireSpeed);
    }
    // Both modes take the time from FireAimAnimation, so a state machine weapon must fill it in to
    // match its "AimFire" state, or the result is 0.
    return GetFireLenght();
}

float hv_WeaponAnimation::KnifeFire(bool quick) {
    if (!UsesClips()) {
        PlayState(quick ? "QuickFire" : "Fire", FireSpeed);
        return Length(SoloFireClip, FireSpeed);
    }
    if (!FireAimAnimation) return 0.0f;
    // FireAimAnimation is the required knife clip. QuickFireAnim is optional, and a quick stab
    // without it uses the normal clip.
    const WeaponClip& clip = quick && QuickFireAnim ? QuickFireAnim : FireAimAnimation;
    PlayClip(clip, FireSpeed);
    return Length(clip, FireSpeed);
}

// A fast throw draws first and then throws, so it returns both lengths: a draw of 0.5 s and a
// throw of 1.0 s give 1.5. A normal throw returns only the throw, even when a later draw is
// scheduled.
float hv_WeaponAnimation::FireGrenade(bool fast) {
    if (fast) {
        StartCoroutine(QuickGrenade());
        return GetFirePlusDrawLenght();
    }
    if (UsesClips()) return AimFire();
    PlayState("Fire", FireSpeed);
    const float d = Length(SoloFireClip, FireSpeed);
    if (DrawAfterFire) {
        const hv_GameData* data = hv_GameData::Instance();
        const hv_Gun* gun = ParentGun.get();
        const float reload = data && gun ? data->GetWeapon(gun->GunID).ReloadTime : 0.0f;
        // The redraw waits for the throw, the weapon's reload time and a small gap: 0.8 + 1.0 +
        // 0.1 = 1.9 s. Without game data or a gun the reload part is 0.
        StartCoroutine(DrawLater(d + reload + DrawAfterFireGap));
    }
    return d;
}

engine::Routine hv_WeaponAnimation::QuickGrenade() {
    // DrawWeapon runs while the argument is evaluated, so the draw starts before the wait and
    // supplies its length.
    co_await engine::WaitForSeconds(DrawWeapon());
    AimFire();
}

engine::Routine hv_WeaponAnimation::DrawLater(float seconds) {
    co_await engine::WaitForSeconds(seconds);
    DrawWeapon();
}

// Stretches or squeezes the reload clip to fill the given time: a 3 s clip in 2 s plays at speed
// 1.5. The early return keeps a zero time out of the division.
void hv_WeaponAnimation::Reload(float time) {
    if (!ReloadName || time <= 0.0f) return;
    const float speed = ReloadName.length / time;
    if (UsesClips()) {
        engine::Animation* clips = Anim();
        if (!clips) return;
        clips->Stop(ReloadName.name);
        if (engine::AnimationState* state = clips->GetState(ReloadName.name)) {
            state->setSpeed(speed);
            state->setWrapMode(engine::WrapMode::Once);
        }
        clips->Play(ReloadName.name);
        return;
    }
    if (engine::Animator* machine = animator()) {
        machine->Rebind();
        machine->Play("Reload", 0, 0.0f);
        machine->setSpeed(speed);
    }
}

void hv_WeaponAnimation::SplitReload(float time, int rounds) {
    (void)time;  // each round takes InsertSpeed seconds
    StartCoroutine(SplitReloadRoutine(rounds));
}

// Only sets a flag. SplitReloadRoutine reads it after the current round has been inserted, so the
// reload does not stop at once.
void hv_WeaponAnimation::CancelReload() { cancelReload = true; }

float hv_WeaponAnimation::GetDrawLenght() const { return Length(DrawName, DrawSpeed); }
float hv_WeaponAnimation::GetFireLenght() const { return Length(FireAimAnimation, FireSpeed); }
float hv_WeaponAnimation::GetFirePlusDrawLenght() const { return GetDrawLenght() + GetFireLenght(); }

void hv_WeaponAnimation::HeadAnimation(int state, float speed) {
    if (hv_GunManager* manager = GunManager.get()) manager->HeadAnimation(state, speed);
}

// Opens the reload, inserts one round per pass and closes, then tells the gun it is finished. With
// a start of 0.5 s, three rounds of 0.6 s and an end of 0.7 s it takes about 3 s. Objects are
// looked up again after each wait because they may be gone by then.
engine::Routine hv_WeaponAnimation::SplitReloadRoutine(int rounds) {
    if (UsesClips()) {
        if (engine::Animation* clips = Anim()) clips->CrossFade(StartReloadAnim.name, ClipFade);
    } else {
        PlayState("StartReload", 1.0f);
    }
    if (hv_Gun* gun = ParentGun.get()) gun->PlayReloadAudio(0);
    co_await engine::WaitForSeconds(StartReloadAnim.length);

    for (int i = 0; i < rounds; ++i) {
        // InsertSpeed is a duration, so the playback speed is length over duration: a 0.6 s clip
        // for a 0.5 s round plays at 1.2. If either is not positive, speed 1 is used.
        const float s = InsertSpeed > 0.0f && InsertAnim.length > 0.0f ? InsertAnim.length / InsertSpeed : 1.0f;
        if (UsesClips()) {
            if (engine::Animation* clips = Anim()) {
                if (engine::AnimationState* state = clips->GetState(InsertAnim.name)) {
                    state->setWrapMode(engine::WrapMode::Loop);
                    state->setSpeed(s);
                }
                clips->CrossFade(InsertAnim.name);
            }
        } else {
            if (engine::Animator* machine = animator()) {
                machine->setSpeed(s);
                machine->Play("Insert", 0, 0.0f);
            }
        }
        HeadAnimation(3, s);
        if (hv_Gun* gun = ParentGun.get()) gun->PlayReloadAudio(1);
        co_await engine::WaitForSeconds(InsertSpeed);
        // The round is credited after its wait and before the cancel check, so an interrupted
        // reload still keeps the round that was under way.
        if (hv_Gun* gun = ParentGun.get()) gun->AddBullet(1);
        if (cancelReload) {
            if (UsesClips()) {
                if (engine::Animation* clips = Anim()) clips->CrossFade(AfterReloadAnim.name, ClipFade);
            } else if (engine::Animator* machine = animator()) {
                machine->CrossFadeInFixedTime("AfterReload", AfterReloadFade);
            }
            HeadAnimation(0, 1.0f);
            co_await engine::WaitForSeconds(AfterReloadAnim.length);
            if (hv_Gun* gun = ParentGun.get()) gun->FinishReload();
            // Clears the request once it has been served. Left set, it would end the next split
            // reload after its first round.
            cancelReload = false;
            co_return;
        }
    }

    if (UsesClips()) {
        if (engine::Animation* clips = Anim()) clips->CrossFade(AfterReloadAnim.name, ClipFade);
    } else if (engine::Animator* machine = animator()) {
        machine->Play("EndReload", 0, 0.0f);
    }
    HeadAnimation(0, 1.0f);
    if (hv_Gun* gun = ParentGun.get()) gun->PlayReloadAudio(2);
    co_await engine::WaitForSeconds(AfterReloadAnim.length);
    if (hv_Gun* gun = ParentGun.get()) gun->FinishReload();
}

void hv_WeaponAnimation::UpdateAnimated(PlayerState playerState) {
    const hv_Gun* gun = ParentGun.get();
    engine::Animator* machine = animator();
    // While the gun is in any state but Idle or Running, its own animation has priority.
    // Forgetting the last movement makes the next one start afresh afterwards.
    if (!gun || !machine || (gun->FPState != PlayerFPState::Idle && gun->FPState != PlayerFPState::Running)) {
        TempState = NoMovement;
        return;
    }
    const engine::AnimatorStateInfo current = machine->GetCurrentAnimatorStateInfo(0);
    const bool busy = machine->IsInTransition(0) || current.IsName("Fire");
    // A transition or a "Fire" state blocks movement, except that walking or running may still
    // start while the current state is "Idle". Returning to "Idle" waits until neither holds.
    if (!current.IsName("Idle") && busy) return;
    auto start = [&](const char* state, PlayerState as) {
        // Undoes the playback speed left on the machine by a shot, draw or reload.
        machine->setSpeed(1.0f);
        // After an interruption the movement state is played outright. Between two movements it is
        // blended.
        if (TempState == NoMovement)
            machine->Play(state, 0, 0.0f);
        else
            machine->CrossFadeInFixedTime(state, MovementFade);
        TempState = static_cast<int>(as);
    };
    switch (playerState) {
    case PlayerState::Walking:
        if (TempState != static_cast<int>(PlayerState::Walking)) start("Walk", PlayerState::Walking);
        break;
    case PlayerState::Running:
        if (TempState != static_cast<int>(PlayerState::Running)) start("Run", PlayerState::Running);
        break;
    default:
        if (busy || TempState == static_cast<int>(PlayerState::Idle)) return;
        start("Idle", PlayerState::Idle);
        break;
    }
}

void hv_WeaponAnimation::SetParticleRate(int id, float rate) {
    // The index comes from a mark in a clip, so one outside the list is ignored.
    if (id < 0 || id >= static_cast<int>(Particles.size())) return;
    if (engine::ParticleSystem* particles = Particles[static_cast<size_t>(id)].get())
        particles->emission().rateOverTime = rate;
}

// Marks are matched by function name, and an unknown name does nothing. Sounds are skipped when
// the source or the clip is missing.
void hv_WeaponAnimation::OnAnimationEvent(const engine::AnimationEvent& event) {
    engine::AudioSource* source = m_source.get();
    const std::string& name = event.functionName;
    if (name == "FireAudio") {
        if (source && m_Fire) {
            source->setPitch(engine::Random::Range(1.0f, 1.5f));
            source->PlayOneShot(m_Fire);
        }
    } else if (name == "ReloadSound") {
        const std::shared_ptr<engine::AudioClip>* clips[] = {&Reload_1, &Reload_2, &Reload_3};
        if (source && event.intParameter >= 0 && event.intParameter < 3 && *clips[event.intParameter])
            source->PlayOneShot(*clips[event.intParameter]);
    } else if (name == "PlayThrow") {
        if (hv_GunManager* manager = GunManager.get())
            if (engine::Animator* head = manager->HeadAnimator.get()) head->Play("Throw");
    } else if (name == "PlayParticle") {
        SetParticleRate(event.intParameter, ParticleRate);
    } else if (name == "StopParticle") {
        SetParticleRate(event.intParameter, 0.0f);
    }
}

}  // namespace game
