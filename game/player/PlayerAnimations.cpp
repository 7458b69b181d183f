/*
 * Drives the third-person body's animator from values that other code writes into the public
 * fields. Awake() finds the root and animator and, if network footsteps are on, creates the sound
 * source that steps need. OnUpdate() then turns velocity, yaw and weapon state into animator
 * parameters each frame and passes the speed on to the step cycle. The remaining calls are one-off
 * events that play a state or set a parameter directly.
 */
#include "game/player/PlayerAnimations.h"

#include <algorithm>

#include "engine/core/WorldRandom.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "game/core/GameData.h"
#include "game/player/PlayerNetwork.h"
#include "game/weapons/RemoteWeaponCalls.h"

namespace game {

namespace {
constexpr float MotionLerp = 10.0f;   // 1/s
constexpr float TurnLerpRate = 7.0f;  // 1/s
constexpr float WalkStepFactor = 0.33f;
constexpr float OtherStepFactor = 0.38f;
}  // namespace

void hv_PlayerAnimations::Awake() {
    hv_ManagedBehaviour::Awake();
    PlayerRoot = engine::Ref<engine::Transform>(transform().root());
    if (!m_animator)
        if (auto* found = GetComponent<engine::Animator>()) m_animator = engine::Ref<engine::Animator>(*found);
    // SetNetworkWeapon() schedules and cancels this by the same name, so the strings must match.
    DefineInvokable("ResetHandsIK", [this] { m_stopHandsIK = false; });
    const hv_GameData* settings = GetGameData();
    useFootSteps = settings && settings->CalculateNetworkFootSteps;
    // Without network footsteps no audio source is made, and OnUpdate() leaves the step cycle
    // alone.
    if (!useFootSteps) return;
    if (auto* sync = transform().root().gameObject().GetComponent<hv_PlayerNetwork>()) {
        m_StepInterval = sync->Input.StepInterval;
        m_RunStepInterval = sync->Input.RunStepInterval;
    }
    auto& source = gameObject().AddComponent<engine::AudioSource>();
    source.setPlayOnAwake(false);
    source.setSpatialBlend(1.0f);
    source.setMaxDistance(StepSourceMaxDistance);
    StepSource = engine::Ref<engine::AudioSource>(source);
}

void hv_PlayerAnimations::OnUpdate() {
    if (!m_Update || !PlayerRoot) return;
    const float dt = engine::Time::deltaTime();
    engine::Transform& root = *PlayerRoot;

    localVelocity = root.InverseTransformDirection(velocity);
    localVelocity.y = 0.0f;
    // Moves a dt-sized part of the gap each frame: at 60 frames per second about a sixth, so the
    // blend eases instead of jumping.
    vertical = engine::Mathf::Lerp(vertical, localVelocity.z, dt * MotionLerp);
    horizontal = engine::Mathf::Lerp(horizontal, localVelocity.x, dt * MotionLerp);

    const float yaw = root.eulerAngles().y;
    // The yaw is stored every second frame. On a storing frame turnSpeed is 0, on the next it is
    // the turn since then, and TurnLerp smooths the alternation. DeltaAngle takes the short way
    // round, so 359 to 1 degrees gives 2.
    parent = !parent;
    if (parent) lastYRotation = yaw;
    turnSpeed = engine::Mathf::DeltaAngle(lastYRotation, yaw);
    TurnLerp = engine::Mathf::Lerp(TurnLerp, turnSpeed, dt * TurnLerpRate);
    movementSpeed = velocity.magnitude();

    if (engine::Animator* a = animator()) {
        a->SetFloat("Vertical", vertical);
        a->SetFloat("Horizontal", horizontal);
        a->SetFloat("Speed", movementSpeed);
        a->SetFloat("Turn", TurnLerp);
        a->SetBool("isGround", grounded);
        // Aimed and unaimed fire share one upper body state in the animator.
        const PlayerFPState upper = FPState == PlayerFPState::FireAiming ? PlayerFPState::Firing : FPState;
        a->SetInteger("UpperState", static_cast<int>(upper));
    }
    if (useFootSteps) UpdateFootSteps(dt);
}

void hv_PlayerAnimations::UpdateFootSteps(float dt) {
    // A body standing still advances no cycle.
    if (velocity.sqrMagnitude() <= 1.0f) return;
    const float factor = state == static_cast<int>(PlayerState::Walking) ? WalkStepFactor : OtherStepFactor;
    // Walking at 4 m/s adds 4 * 1.33 = 5.32 per second, so the default interval of 5 gives a step
    // about every 0.94 s.
    m_StepCycle += dt * (movementSpeed + factor * movementSpeed);
    if (m_StepCycle <= m_NextStep) return;
    m_NextStep = m_StepCycle + (state == static_cast<int>(PlayerState::Running) ? m_RunStepInterval : m_StepInterval);
    // The next step is already set, so a body in the air uses up its interval silently.
    if (grounded || state == static_cast<int>(PlayerState::Climbing)) PlayFootStep();
}

// Dereferences FootStepLibrary without a test; PlayFootStep() checks it first.
hv_FootStepsLibrary::ClipList* hv_PlayerAnimations::SurfaceList() {
    if (state == static_cast<int>(PlayerState::Climbing)) return &FootStepLibrary->MetalStepSounds;
    engine::Transform& root = transform().root();
    const engine::RaycastHit* nearest = nullptr;
    const std::vector<engine::RaycastHit> hits =
            engine::Physics::RaycastAll(root.position(), engine::Vector3::down(), StepRayLength);
    for (const engine::RaycastHit& hit : hits) {
        engine::Transform* struck = hit.transform();
        // The body's own leg hit boxes lie right below it.
        if (!struck || &struck->root() == &root) continue;
        // Keeps the smallest distance, so the result doesn't depend on the order of the hits.
        if (!nearest || hit.distance < nearest->distance) nearest = &hit;
    }
    const std::string tag = nearest && nearest->gameObject() ? nearest->gameObject()->tag() : std::string();
    return &FootStepLibrary->ForSurfaceTag(tag);
}

void hv_PlayerAnimations::PlayFootStep() {
    if (!FootStepLibrary || !StepSource) return;
    if (auto clip = hv_FootStepsLibrary::PickClip(*SurfaceList())) StepSource->PlayOneShot(clip);
}

void hv_PlayerAnimations::PlayFireAnimation(GunType type) {
    const std::string_view state = RemoteWeaponCalls::FireAnimation(type);
    // An empty name means this weapon type has no fire animation.
    if (!state.empty()) PlayFireState(std::string(state), FireLayer);
}

void hv_PlayerAnimations::PlayFireState(const std::string& state, int layer) {
    if (engine::Animator* a = animator()) a->Play(state, layer, 0.0f);
}

void hv_PlayerAnimations::OnGetHit() {
    if (engine::Animator* a = animator())
        a->Play(engine::Random::Range(0, 2) == 0 ? "Left Hit" : "Right Hit", HitLayer, 0.0f);
}

void hv_PlayerAnimations::HitPlayer() {
    HitType = !HitType;
    if (engine::Animator* a = animator()) {
        a->SetInteger("HitType", HitType ? 1 : 0);
        a->SetTrigger("Hit");
    }
}

void hv_PlayerAnimations::SetNetworkWeapon(GunType type) {
    if (engine::Animator* a = animator()) a->SetInteger("GunType", static_cast<int>(type));
    cacheWeaponType = type;
    m_stopHandsIK = true;
    // Drops a pending reset so the pause counts from the latest switch: switches at 0 s and 0.2 s
    // end it at 0.5 s, not 0.3 s.
    CancelInvoke("ResetHandsIK");
    Invoke("ResetHandsIK", HandsIKResetDelay);
}

void hv_PlayerAnimations::OnWeaponBlock(bool isBlock) {
    m_isWeaponsBlocked = isBlock;
    // cacheWeaponType is left untouched while blocked, which lets unblocking bring the same weapon
    // family back.
    if (engine::Animator* a = animator()) a->SetInteger("GunType", isBlock ? -1 : static_cast<int>(cacheWeaponType));
}

}  // namespace game
