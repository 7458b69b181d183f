#pragma once
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/CharacterController.h"
#include "game/core/Enums.h"
#include "game/core/ManagedBehaviour.h"
#include "game/core/Multicast.h"
#include "game/player/FootStepsLibrary.h"
#include "game/player/LerpControlledBob.h"
#include "game/player/MouseLook.h"
#include "game/player/MovementState.h"

namespace engine {
class AudioSource;
class Collider;
class GameObject;
class Transform;
}  // namespace engine

namespace game {

class hv_GunManager;
class hv_Ladder;

/// The local player's movement on the root's character capsule: walking, running, crouching, jumping, falling
/// with fall damage, ladders and jump pads, footsteps, and turning the body and the head from the look input.
/// Input comes only through the game's input facade. Only the local player's copy acts; on a remote copy it
/// does nothing (remote copies are moved by the player's network sync, which reads Movement()).
///
/// Per frame: looking, jump and crouch requests, the crouch shape. Per physics step: input and speed, the
/// capsule move, then landing and take-off, measured right after each move so that no landing between two
/// frames is missed.
class hv_FirstPersonController : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_FirstPersonController)

    static constexpr float StandingHeight = 2.0f;      // capsule height, m
    static constexpr float CrouchHeight = 1.4f;        // capsule height while crouched, m
    static constexpr float CrouchCenterY = -0.3f;      // capsule centre while crouched (the feet stay put), m
    static constexpr float CrouchCameraHeight = 0.2f;  // local height of CameraRoot while crouched, m
    static constexpr float MinAirtime = 0.4f;          // s; shorter airtimes never hurt
    static constexpr int FallWeaponID = 103;           // weapon id every fall carries

    PlayerState State = PlayerState::Idle;
    float WalkSpeed = 4.5f;              // m/s
    float m_RunSpeed = 8.0f;             // m/s
    float m_CrouchSpeed = 2.5f;          // m/s
    float m_ClimbSpeed = 1.0f;           // m/s along a ladder
    float m_JumpSpeed = 6.3f;            // m/s upwards (about 1 m high with the gravity below)
    float JumpMinRate = 0.82f;           // s between two jumps
    float AirControlMultiplier = 0.8f;   // share of the horizontal control kept in the air
    float m_StickToGroundForce = 10.0f;  // m/s downwards while grounded
    float m_GravityMultiplier = 2.0f;    // scale of the physics gravity while airborne
    bool RunFovEffect = true;
    bool KeepToCrouch = true;  // true: crouch while the key is held; false: each press toggles
    bool FallDamage = true;
    float SafeFallDistance = 3.0f;    // m; falls up to this height are harmless
    float DeathFallDistance = 15.0f;  // m; a fall of this height deals 100
    /// Touch device: running is forward input above 0.8; otherwise it needs the run key (left shift).
    bool isMobile = true;
    MouseLook m_MouseLook;
    engine::Ref<engine::Transform> HeatRoot;    // head pivot that pitches
    engine::Ref<engine::Transform> CameraRoot;  // camera holder moved down when crouching
    LerpControlledBob m_JumpBob;
    float m_StepInterval = 5.0f;  // read by the third-person body for its footsteps
    float m_RunStepInterval = 3.0f;
    float FootStepVolume = 0.25f;
    std::shared_ptr<hv_FootStepsLibrary> FootStepLibrary;
    std::shared_ptr<engine::AudioClip> jumpSound;
    std::shared_ptr<engine::AudioClip> landSound;
    engine::Ref<engine::AudioSource> FootAudioSource;

    bool m_Jump = false;                // a jump has been requested
    engine::Vector2 m_Input;            // x sideways, y forward
    engine::Vector3 m_MoveDir;          // velocity applied in the last physics step, m/s
    bool m_PreviouslyGrounded = false;  // grounded before the last move
    bool m_Jumping = false;
    bool Crounching = false;
    engine::Vector3 Velocity;  // the capsule's velocity, m/s
    float VelocityMagnitude = 0.0f;
    bool isControlable = true;
    bool Finish = false;  // the round has ended: all movement stops
    engine::Vector3 defaultCameraRPosition;
    bool isClimbing = false;
    engine::Ref<hv_Ladder> m_Ladder;
    bool MoveToStarted = false;          // a ladder snap is running
    float PostGroundVerticalPos = 0.0f;  // height at take-off, then the top while rising
    bool isFalling = false;
    int JumpDirection = 0;  // 0 undecided, 1 rising, -1 dropping
    float HigherPointOnJump = 0.0f;
    double lastJumpTime = 0.0;
    int WeaponWeight = 1;  // Weight of the weapon in hand
    bool hasTouchGround = false;
    bool JumpInmune = false;  // the next landing deals no fall damage
    double fallingTime = 0.0;
    float RunFov = 0.0f;  // extra field of view while running, degrees
    bool haslanding = false;
    bool hasPlatformJump = false;
    float PlatformJumpForce = 0.0f;

    /// Effective movement speed, m/s.
    float speed() const { return m_speed; }
    bool isGrounded() const;
    /// The movement the network sync streams and the body animates.
    MovementState Movement() const;
    engine::CharacterController* characterController() const { return m_CharacterController.get(); }
    /// The controller of the current world's local player (the last one created), or null.
    static hv_FirstPersonController* Local();

    /// A jump pad throws the player up at `force` m/s at the next step on the ground; that landing does not hurt.
    void PlatformJump(float force);
    /// One footstep (called by the weapon bob on each step): only on the ground or on a ladder.
    void PlayFootStepAudio(bool b);
    /// Starts the snap of the root to `pos` used by ladders; `down`: raise the small-impact event on the way.
    void MoveTo(const engine::Vector3& pos, bool down);
    void OnRoundEnd() { Finish = true; }
    void OnMatchStart() { isControlable = true; }
    void OnChangeWeapon(int id);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    void OnFixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    void InitLook();
    bool acceptsInput() const;
    void ReadJumpAndCrouch();
    void UpdateCrouch(bool wanted);
    bool CanStandUp() const;
    void ApplyCrouchShape();
    void GetInput();
    void Move();
    void ClimbLadder(hv_Ladder& ladder);
    void SnapStep();
    void AfterMove();
    void Land();
    /// Starts an airtime from `height` (m, world y of the root).
    void TakeOff(float height);
    void TrackArc();
    /// Starts measuring a fall from where the player is now (after letting go of a ladder or a snap).
    void RestartFall();
    void MeasureFall();
    void ToggleClimbing();
    void PlaySound(const std::shared_ptr<engine::AudioClip>& clip, float volume);

    bool m_isLocal = false;
    bool m_LookReady = false;
    engine::Ref<engine::CharacterController> m_CharacterController;
    engine::Ref<engine::AudioSource> m_AudioSource;
    engine::Ref<hv_GunManager> GunManager;
    float m_speed = 0.0f;
    bool m_CrouchWanted = false;    // what the crouch input asks for (standing up may have to wait)
    bool m_JumpOutPressed = false;  // a jump press while climbing, for the next physics step
    engine::Vector3 m_SnapTarget;
    float m_SnapTime = 0.0f;
    bool m_SnapDown = false;
    bool m_SnapImpactRaised = false;
    SubscriptionId m_RoundEndSub = 0;
    SubscriptionId m_MatchStartSub = 0;
    SubscriptionId m_WeaponSub = 0;
};

/// Puts the first-person movement on a player root: a character capsule (height 2, radius 0.4, centred on the
/// root), the camera rig "CameraRoot" (eye height 0.7 m, lowered when crouching) > "HeatRoot" (the pitching head
/// pivot, where the first-person weapons go) > "Head" (hv_HeadBob, where the player camera goes), and the
/// controller wired to them. Returns the controller.
hv_FirstPersonController& AddFirstPersonController(engine::GameObject& root);
/// The same on a rig already built: `cameraRoot` > `heatRoot` > `head`, cameraRoot at eye height.
hv_FirstPersonController& AddFirstPersonController(engine::GameObject& root, engine::GameObject& cameraRoot,
                                                   engine::GameObject& heatRoot, engine::GameObject& head);

}  // namespace game
