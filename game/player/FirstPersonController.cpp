/*
 * Moves the local player's capsule by turning key state into a velocity and applying it step by
 * step. The frame update latches jump and crouch requests, and the physics step uses them later,
 * so a press between two steps is not lost. A physics step reads the input, runs one of three
 * movers (snap, ladder or free move) and, after a ladder or free move, compares the ground contact
 * with the previous one to handle a landing or a take-off. Values stored at take-off let the
 * landing work out the fall damage. Ladder triggers switch between the movers through isClimbing
 * and MoveToStarted.
 */
#include "game/player/FirstPersonController.h"

#include <algorithm>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/input/KeyCode.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/core/EventHandler.h"
#include "game/core/GameData.h"
#include "game/core/GameInput.h"
#include "game/core/Records.h"
#include "game/match/MatchTimeManager.h"
#include "game/player/HeadBob.h"
#include "game/player/Ladder.h"
#include "game/weapons/Damageable.h"
#include "game/weapons/GunManager.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

using engine::Vector3;

constexpr float RunFovTarget = 8.0f;     // degrees added while running
constexpr float LadderJumpPush = 30.0f;  // m/s away from the ladder for the step of a jump-off
constexpr float SnapDuration = 1.5f;     // s of the snap's progress from 0 to 1
// Reached after about 0.7 * 1.5 = 1.05 s. The snap can end short of 1 because each step closes a
// growing share of the distance still left, so almost nothing remains by then.
constexpr float SnapEnd = 0.7f;          // the snap ends once its progress reaches this
constexpr float SnapImpactAt = 0.6f;     // progress at which a snap onto the top raises the small impact
constexpr float FootstepRayLength = 5.0f;
constexpr float CapsuleRadius = 0.4f;
constexpr float EyeHeight = 0.7f;  // CameraRoot above the root (the capsule's centre), m

// Game time in whichever update runs: the physics step's clock inside a step, the frame's otherwise.
double Now() { return engine::Time::inFixedTimeStep() ? engine::Time::fixedTime() : engine::Time::time(); }

struct LocalController {
    engine::Ref<hv_FirstPersonController> controller;
};

bool isChatting() {
    const hv_GameData* data = hv_GameData::Instance();
    return data && data->isChating;
}

}  // namespace

void hv_FirstPersonController::Awake() {
    hv_ManagedBehaviour::Awake();
    // Ownership is read once, here. A remote copy returns below without a capsule reference, so
    // isGrounded is false on it and its updates return at once.
    m_isLocal = isMine();
    if (!m_isLocal) return;
    engine::WorldStatic<LocalController>().controller = engine::Ref(*this);
    if (auto* cc = GetComponent<engine::CharacterController>()) m_CharacterController = engine::Ref(*cc);
    if (auto* gm = gameObject().GetComponentInChildren<hv_GunManager>(true)) GunManager = engine::Ref(*gm);
    if (engine::Transform* cameraRoot = CameraRoot.get()) defaultCameraRPosition = cameraRoot->localPosition();
    auto& source = gameObject().AddComponent<engine::AudioSource>();
    source.setPlayOnAwake(false);
    m_AudioSource = engine::Ref(source);
    if (!FootAudioSource) {
        auto& foot = gameObject().AddComponent<engine::AudioSource>();
        foot.setPlayOnAwake(false);
        FootAudioSource = engine::Ref(foot);
    }
    FootAudioSource->setVolume(FootStepVolume);
    InitLook();
    lastJumpTime = Now();
    RunFov = 0.0f;
    const hv_MatchTimeManager* timer = hv_MatchTimeManager::Instance();
    // With a match timer that has not started, input waits for OnMatchStart; without a timer the
    // player can move at once.
    isControlable = !timer || timer->TimeState == RoomTimeState::Started;
}

void hv_FirstPersonController::OnEnable() {
    hv_ManagedBehaviour::OnEnable();
    if (!m_isLocal) return;
    m_RoundEndSub = hv_EventHandler::OnRoundEnd().Add(*this, [this] { OnRoundEnd(); });
    m_MatchStartSub = hv_EventHandler::onMatchStart().Add(*this, [this] { OnMatchStart(); });
    m_WeaponSub = hv_EventHandler::OnChangeWeapon().Add(*this, [this](int id) { OnChangeWeapon(id); });
}

void hv_FirstPersonController::OnDisable() {
    hv_EventHandler::OnRoundEnd().Remove(m_RoundEndSub);
    hv_EventHandler::onMatchStart().Remove(m_MatchStartSub);
    hv_EventHandler::OnChangeWeapon().Remove(m_WeaponSub);
    m_RoundEndSub = m_MatchStartSub = m_WeaponSub = 0;
    hv_ManagedBehaviour::OnDisable();
}

// GetInput takes the weight straight off the movement speed, in m/s; without game data the
// previous weight stays.
void hv_FirstPersonController::OnChangeWeapon(int id) {
    if (const hv_GameData* data = hv_GameData::Instance()) WeaponWeight = data->GetWeapon(id).Weight;
}

hv_FirstPersonController* hv_FirstPersonController::Local() {
    return engine::WorldStatic<LocalController>().controller.get();
}

void hv_FirstPersonController::InitLook() {
    engine::Transform* head = HeatRoot.get();
    if (!head) return;
    m_MouseLook.Init(transform(), *head, GunManager.get());
    m_LookReady = true;
}

bool hv_FirstPersonController::isGrounded() const {
    const engine::CharacterController* cc = m_CharacterController.get();
    return cc && cc->isGrounded();
}

MovementState hv_FirstPersonController::Movement() const {
    MovementState out;
    out.velocity = Velocity;
    out.moveInput = m_Input;
    out.state = State;
    out.grounded = isGrounded();
    out.crouched = Crounching;
    out.running = State == PlayerState::Running;
    out.onLadder = isClimbing;
    return out;
}

bool hv_FirstPersonController::acceptsInput() const { return isControlable && !Finish && !isChatting(); }

// ---- Per frame ----

void hv_FirstPersonController::OnUpdate() {
    if (!m_isLocal) return;
    if (const engine::CharacterController* cc = m_CharacterController.get()) {
        Velocity = cc->velocity();
        VelocityMagnitude = Velocity.magnitude();
    }
    // Tried again each frame until HeatRoot is set. Looking comes before the return below, so the
    // head still turns after the round has ended or while chatting.
    if (!m_LookReady) InitLook();
    if (engine::Transform* head = m_LookReady ? HeatRoot.get() : nullptr) {
        const hv_Ladder* ladder = isClimbing ? m_Ladder.get() : nullptr;
        m_MouseLook.LookRotation(transform(), *head, ladder ? ladder->InsertionPoint.get() : nullptr);
    }
    if (Finish || isChatting()) return;
    ReadJumpAndCrouch();
    ApplyCrouchShape();
}

// Stores key presses for the physics step, which need not run in the same frame. Crouching is left
// as it is during a jump or a climb.
void hv_FirstPersonController::ReadJumpAndCrouch() {
    // Before the match starts the player may not jump or crouch either.
    if (!isControlable) return;
    const bool jumpPressed = hv_Game::Input::GetKeyDown(engine::KeyCode::Space);
    if (isClimbing) {
        // On a ladder the jump key lets go of it (at the next physics step) and is no jump request.
        m_JumpOutPressed = m_JumpOutPressed || jumpPressed;
    } else if (!m_Jump && State != PlayerState::Crouching && Now() - lastJumpTime > JumpMinRate) {
        // Once true, the request holds until Move uses it on the ground, so an accepted press in
        // mid-air jumps after landing. With the last jump at 10.0 s, presses up to 10.82 s are
        // ignored.
        m_Jump = jumpPressed;
    }
    if (!m_Jumping && !isClimbing) {
        if (KeepToCrouch)
            m_CrouchWanted = hv_Game::Input::GetKey(engine::KeyCode::C);
        else if (hv_Game::Input::GetKeyDown(engine::KeyCode::C))
            m_CrouchWanted = !Crounching;
        // Runs without a key change too, so a player held down by a low ceiling stands up as soon
        // as there is room.
        UpdateCrouch(m_CrouchWanted);
    }
}

void hv_FirstPersonController::UpdateCrouch(bool wanted) {
    // Standing up waits until there is room above the head.
    const bool next = wanted || (Crounching && !CanStandUp());
    if (next == Crounching) return;
    Crounching = next;
    State = Crounching ? PlayerState::Crouching : PlayerState::Idle;
}

// Tests the upper half of the standing capsule, from the root up. With height 2, scale 1 and
// radius 0.4 the top sphere's centre lies 0.6 above the root; with the radius cut to 0.38 the test
// reaches 0.98, just short of the full 1.0, so a ceiling that is merely touched does not block.
// Without a capsule there is nothing to block.
bool hv_FirstPersonController::CanStandUp() const {
    const engine::CharacterController* cc = m_CharacterController.get();
    if (!cc) return true;
    const engine::Transform& root = transform();
    const float radius = cc->geometry().radius * 0.95f;
    const float scaleY = std::fabs(root.lossyScale().y);
    const Vector3 middle = root.TransformPoint(Vector3::zero());
    const Vector3 top = middle + Vector3::up() * std::max(0.0f, StandingHeight * 0.5f * scaleY - cc->geometry().radius);
    for (engine::Collider* other : engine::Physics::OverlapCapsule(middle, top, radius, engine::Physics::AllLayers,
                                                                   engine::QueryTriggerInteraction::Ignore)) {
        // The player's own colliders, and those the capsule is set to ignore, would not stop it
        // from standing up.
        if (other == cc || other->transform().IsChildOf(root)) continue;
        if (engine::Physics::GetIgnoreCollision(*cc, *other)) continue;
        return false;
    }
    return true;
}

void hv_FirstPersonController::ApplyCrouchShape() {
    if (engine::CharacterController* cc = m_CharacterController.get()) {
        const float height = Crounching ? CrouchHeight : StandingHeight;
        // The centre changes together with the height so the feet stay at -1: standing 0 - 2.0 /
        // 2, crouched -0.3 - 1.4 / 2.
        if (cc->height() != height) {
            cc->setHeight(height);
            cc->setCenter(Crounching ? Vector3(0.0f, CrouchCenterY, 0.0f) : Vector3::zero());
        }
    }
    if (engine::Transform* cameraRoot = CameraRoot.get()) {
        Vector3 local = cameraRoot->localPosition();
        const float target = (Crounching ? CrouchCameraHeight : defaultCameraRPosition.y) - m_JumpBob.Offset();
        // Closes a share of the remaining gap, so the camera eases: at 1/60 s and with no bob,
        // crouching from 0.7 towards 0.2 moves it about 0.067 in the first frame.
        local.y = engine::Mathf::Lerp(local.y, target, engine::Time::deltaTime() * 8.0f);
        cameraRoot->setLocalPosition(local);
    }
}

// ---- Per physics step ----

void hv_FirstPersonController::OnFixedUpdate() {
    if (!m_isLocal) return;
    m_JumpBob.FixedStep(engine::Time::deltaTime());
    // Read before the move so this step uses the new input, and before the return below so that
    // the end of the round also clears the input Movement reports.
    GetInput();
    engine::CharacterController* cc = m_CharacterController.get();
    if (Finish || !cc || !cc->isActiveAndEnabled()) return;
    if (MoveToStarted) {
        SnapStep();
        return;
    }
    // Taken before the move: on a step off an edge this is the last height on the ground, where
    // the fall begins.
    const float heightBefore = transform().position().y;
    if (hv_Ladder* ladder = isClimbing ? m_Ladder.get() : nullptr) {
        ClimbLadder(*ladder);
        // ClimbLadder may have started a snap instead of moving, so there is no move to judge.
        if (MoveToStarted) return;
    } else {
        Move();
    }
    const bool grounded = cc->isGrounded();
    if (!m_PreviouslyGrounded && grounded) {
        Land();
    } else if (m_PreviouslyGrounded && !grounded) {
        // Letting go of a ladder has already started the airtime from its own height, which must
        // not be overwritten.
        if (!isFalling) TakeOff(heightBefore);
        // Walking off an edge would otherwise begin the fall with the downward push left by Move,
        // 10 m/s by default; a jump keeps its upward speed.
        if (!m_Jumping) m_MoveDir.y = 0.0f;
    }
    if (!grounded && isFalling) TrackArc();
    m_PreviouslyGrounded = grounded;
}

void hv_FirstPersonController::GetInput() {
    const float step = engine::Time::deltaTime();
    if (!acceptsInput()) {
        // Gravity and the push onto the ground still apply, so the body settles where it stands.
        m_Input = engine::Vector2::zero();
        m_speed = 0.0f;
        return;
    }
    const float horizontal = hv_Game::Input::GetAxisRaw("Horizontal");
    const float vertical = hv_Game::Input::GetAxisRaw("Vertical");
    m_Input = engine::Vector2(horizontal, vertical);
    if (State != PlayerState::Climbing) {
        // Without any input these two states are kept; UpdateCrouch and Land end them.
        const bool keepsState = State == PlayerState::Crouching || State == PlayerState::Jumping;
        const PlayerState moving = Crounching ? PlayerState::Crouching : PlayerState::Walking;
        const PlayerState running = Crounching ? PlayerState::Crouching : PlayerState::Running;
        if (m_Input.sqrMagnitude() == 0.0f) {
            if (isGrounded() && !keepsState) State = PlayerState::Idle;
        } else if (isMobile) {
            if (vertical > 0.8f)
                State = running;
            else if (vertical != 0.0f)
                State = moving;
            else if (!keepsState)
                State = PlayerState::Idle;
        } else {
            const bool runKey = hv_Game::Input::GetKey(engine::KeyCode::LeftShift);
            if (runKey && vertical > 0.0f)
                State = running;
            else if (vertical > 0.0f)
                State = moving;
            else if (!keepsState)
                State = PlayerState::Idle;
        }
    }
    const float base = Crounching ? m_CrouchSpeed : (State == PlayerState::Running ? m_RunSpeed : WalkSpeed);
    // Diagonal input (1, 1) would otherwise move 1.41 times as fast. State was already chosen from
    // the unshortened forward axis.
    if (m_Input.sqrMagnitude() > 1.0f) m_Input.Normalize();
    if (RunFovEffect)
        RunFov = engine::Mathf::Lerp(RunFov, State == PlayerState::Running ? RunFovTarget : 0.0f, step * 6.0f);
    // With the default speeds and weight 1, running gives 8 - 1 = 7 m/s, and crouching 2.5 - 1 =
    // 1.5, raised to the floor of 2.
    m_speed = engine::Mathf::Clamp(base - static_cast<float>(WeaponWeight), 2.0f, 10.0f);
}

void hv_FirstPersonController::Move() {
    engine::CharacterController& cc = *m_CharacterController;
    const float step = engine::Time::deltaTime();
    const engine::Transform& root = transform();
    Vector3 desiredMove = root.forward() * m_Input.y + root.right() * m_Input.x;
    engine::RaycastHit ground;
    Vector3 groundNormal = Vector3::up();
    // Down from the root to just below the capsule's feet (the gap the capsule keeps to the ground included).
    const engine::ShapeGeometry shape = cc.geometry();
    const float feet = shape.center.y - shape.halfSegment - shape.radius;
    const float castLength = std::max(0.0f, root.position().y - feet) + cc.skinWidth();
    // A thin sphere, a tenth of the capsule's radius, finds the surface under the centre; with no
    // hit the normal stays straight up.
    if (engine::Physics::SphereCast(root.position(), shape.radius * 0.1f, Vector3::down(), ground, castLength,
                                    engine::Physics::AllLayers, engine::QueryTriggerInteraction::Ignore))
        groundNormal = ground.normal;
    // Only x and z of the result are used below, so straight up a 30 degree slope the horizontal
    // speed is cos² 30 = 0.75 of m_speed.
    desiredMove = Vector3::ProjectOnPlane(desiredMove, groundNormal);

    if (cc.isGrounded()) {
        hasTouchGround = true;
        m_MoveDir.x = desiredMove.x * m_speed;
        m_MoveDir.z = desiredMove.z * m_speed;
        // Keeps the capsule in contact where the ground drops away slightly; otherwise a walk
        // downhill could count as a series of take-offs.
        m_MoveDir.y = -m_StickToGroundForce;
        if (m_Jump || hasPlatformJump) {
            // A pad wins over a jump requested in the same step, and both requests are used up, so
            // one launch results.
            m_MoveDir.y = hasPlatformJump ? PlatformJumpForce : m_JumpSpeed;
            // The landing that ends a pad's launch never hurts, however high the pad throws.
            if (hasPlatformJump) JumpInmune = true;
            PlaySound(jumpSound, 1.0f);
            m_Jumping = true;
            m_Jump = false;
            hasPlatformJump = false;
            State = PlayerState::Jumping;
            lastJumpTime = Now();
        }
    } else {
        // Only y builds up from step to step. x and z are set afresh below, which is also why the
        // push of a ladder jump-off lasts a single step.
        m_MoveDir += engine::Physics::gravity() * m_GravityMultiplier * step;
        m_MoveDir.x = AirControlMultiplier * desiredMove.x * m_speed;
        m_MoveDir.z = AirControlMultiplier * desiredMove.z * m_speed;
    }
    cc.Move(m_MoveDir * step);
}

void hv_FirstPersonController::ClimbLadder(hv_Ladder& ladder) {
    if (ladder.HasPending) {
        // A waiting position comes before climbing; SnapStep clears HasPending once the player is
        // there.
        if (!MoveToStarted) MoveTo(ladder.GetCurrent(), false);
        return;
    }
    m_MoveDir = ladder.transform().forward() * m_Input.y * m_ClimbSpeed;
    if (m_JumpOutPressed) {
        ToggleClimbing();
        ladder.JumpOut();
        m_MoveDir.y = m_JumpSpeed;
        m_Jumping = true;  // kept up even when the feet touched the ground on the ladder
        // Off the ladder, away from it: the trigger in use faces the ladder.
        const engine::Transform* trigger = ladder.InsertionPoint.get();
        Vector3 away = trigger ? -trigger->forward() : -transform().forward();
        away.y = 0.0f;
        // A trigger facing straight up or down leaves no horizontal direction to normalize; x and
        // z then keep the climb's values.
        if (away.sqrMagnitude() > 1e-6f) {
            away = away.normalized() * LadderJumpPush;
            m_MoveDir.x = away.x;
            m_MoveDir.z = away.z;
        }
        // Drops a jump requested before the climb, which would otherwise fire on the next ground
        // contact.
        m_Jump = false;
    }
    m_JumpOutPressed = false;
    m_CharacterController->Move(m_MoveDir * engine::Time::deltaTime());
}

void hv_FirstPersonController::MoveTo(const Vector3& pos, bool down) {
    MoveToStarted = true;
    m_SnapTarget = pos;
    m_SnapDown = down;
    m_SnapTime = 0.0f;
    m_SnapImpactRaised = false;
}

void hv_FirstPersonController::SnapStep() {
    m_JumpOutPressed = false;  // no letting go while being put in place
    // Tested before advancing, so the end is handled on the step after the progress reaches
    // SnapEnd. Clearing HasPending keeps ClimbLadder from starting the same snap again.
    if (m_SnapTime >= SnapEnd) {
        if (hv_Ladder* ladder = m_Ladder.get()) ladder->HasPending = false;
        MoveToStarted = false;
        RestartFall();
        return;
    }
    m_SnapTime += engine::Time::deltaTime() / SnapDuration;
    engine::Transform& root = transform();
    // Starts from the current position with a growing factor, so the pull is gentle at first: at a
    // 0.02 s step the factors run 0.013, 0.027, 0.04, and after ten steps a little under half the
    // way is left.
    root.setPosition(Vector3::Lerp(root.position(), m_SnapTarget, m_SnapTime));
    if (m_SnapDown && !m_SnapImpactRaised && m_SnapTime >= SnapImpactAt) {
        m_SnapImpactRaised = true;
        hv_EventHandler::OnSmallImpactEvent();
    }
}

// haslanding is false until the first landing, so the drop at spawn measures no fall and just
// plays the sound. MeasureFall has to run before JumpDirection is cleared, since it picks the
// starting height by it.
void hv_FirstPersonController::Land() {
    m_JumpBob.DoBobCycle();
    isFalling = false;
    // Touching the ground at a ladder's foot while on it is no fall.
    if (FallDamage && hasTouchGround && haslanding && !isClimbing)
        MeasureFall();
    else
        PlaySound(landSound, 1.0f);
    JumpDirection = 0;
    haslanding = true;
    m_MoveDir.y = 0.0f;
    if (!isClimbing) State = Crounching ? PlayerState::Crouching : PlayerState::Idle;
    m_Jumping = false;
    hv_EventHandler::OnSmallImpactEvent();
}

void hv_FirstPersonController::TakeOff(float height) {
    isFalling = true;
    JumpDirection = 0;
    fallingTime = Now();
    // This airtime's own peak starts here: the top of an earlier one never counts.
    PostGroundVerticalPos = HigherPointOnJump = height;
}

// Follows the height of one airtime. The first height change decides the direction: when rising,
// the stored height climbs to the peak; when dropping, it stays at the take-off height. A jump
// from 2 m up to 3 m keeps 3, a step off an edge at 2 m keeps 2.
void hv_FirstPersonController::TrackArc() {
    const float height = transform().position().y;
    if (JumpDirection == 0 && height != PostGroundVerticalPos) JumpDirection = height > PostGroundVerticalPos ? 1 : -1;
    if (JumpDirection != 1) return;
    if (height > PostGroundVerticalPos)
        PostGroundVerticalPos = height;
    else if (height < PostGroundVerticalPos)
        HigherPointOnJump = PostGroundVerticalPos;
}

// TakeOff marks the player as falling, which is corrected at once if the capsule still stands;
// OnFixedUpdate then starts the airtime when the ground is left.
void hv_FirstPersonController::RestartFall() {
    TakeOff(transform().position().y);
    isFalling = !isGrounded();
}

void hv_FirstPersonController::MeasureFall() {
    // Used up before the airtime test, so a short hop off a pad clears it too.
    if (JumpInmune) {
        JumpInmune = false;
        return;
    }
    if (Now() - fallingTime <= MinAirtime) return;
    const engine::Transform& root = transform();
    const float landing = root.position().y;
    float height = 0.0f;
    if (JumpDirection == 1)
        height = std::max(PostGroundVerticalPos, HigherPointOnJump) - landing;
    else if (JumpDirection == -1)
        height = PostGroundVerticalPos - landing;
    // With the defaults, 3 m is harmless, 6 m deals 6 / 15 * 100 = 40 and 15 m deals 100; higher
    // falls deal more, with no cap here.
    if (height > SafeFallDistance) {
        if (Damageable* health = gameObject().GetComponent<Damageable>()) {
            DamageData data;
            data.Damage = height / DeathFallDistance * 100.0f;
            data.From = LocalName();
            data.Cause = DamageCause::FallDamage;
            // A point rather than a unit direction: 5 below and 1 behind the player, along the
            // body's own axes.
            data.Direction = root.position() - root.TransformDirection(Vector3(0.0f, 5.0f, 1.0f));
            data.isHeadShot = false;
            data.GunID = FallWeaponID;
            data.Actor = realtime::Network::localPlayer();
            health->GetDamage(data);
        } else {
            engine::Debug::LogWarning("hv_FirstPersonController: no health to take the fall damage ('" +
                                      gameObject().name() + "')");
        }
    }
    // The volume follows the height: 6 m plays at 0.4, a height of 0 at the floor of 0.05.
    PlaySound(landSound, engine::Mathf::Clamp(height / DeathFallDistance, 0.05f, 1.0f));
}

void hv_FirstPersonController::ToggleClimbing() {
    isClimbing = !isClimbing;
    State = isClimbing ? PlayerState::Climbing : PlayerState::Idle;
    m_JumpOutPressed = false;
    // A climb is no fall: a fall is measured from where the player lets go of the ladder.
    RestartFall();
}

// The ladder is looked up on the parent of the trigger, and the trigger's name tells which end was
// touched. The bottom end starts a climb, or ends one in progress. The top end starts a climb for
// a player not yet climbing, or ends one by snapping the player to the ladder's current point.
// Triggers of a ladder that cannot be used change nothing.
void hv_FirstPersonController::OnTriggerEnter(engine::Collider& other) {
    if (!m_isLocal) return;
    engine::Transform* parent = other.transform().parent();
    hv_Ladder* ladder = parent ? parent->gameObject().GetComponent<hv_Ladder>() : nullptr;
    if (!ladder || !ladder->CanUse()) return;
    const std::string& name = other.gameObject().name();
    if (name == hv_Ladder::BottomColName) {
        ladder->InsertionPoint = engine::Ref(other.transform());
        m_Ladder = engine::Ref(*ladder);
        if (isClimbing) {
            ToggleClimbing();
            ladder->HasPending = false;
        } else {
            ladder->ToBottom();
            ToggleClimbing();
        }
    } else if (name == hv_Ladder::TopColName) {
        ladder->InsertionPoint = engine::Ref(other.transform());
        m_Ladder = engine::Ref(*ladder);
        if (!isClimbing) {
            ladder->ToMiddle();
        } else {
            ladder->SetToTop();
            // OnFixedUpdate tests MoveToStarted first, so this snap runs although the toggle below
            // has already ended the climb.
            if (!MoveToStarted) MoveTo(ladder->GetCurrent(), true);
        }
        ToggleClimbing();
    }
}

// Waits until Move finds the capsule on the ground; a second call before then replaces the force.
void hv_FirstPersonController::PlatformJump(float force) {
    PlatformJumpForce = force;
    hasPlatformJump = true;
}

void hv_FirstPersonController::PlayFootStepAudio(bool b) {
    (void)b;
    if (!m_isLocal || (!isGrounded() && !isClimbing) || !FootStepLibrary) return;
    engine::AudioSource* source = FootAudioSource.get();
    if (!source) return;
    hv_FootStepsLibrary::ClipList* clips = &FootStepLibrary->MetalStepSounds;
    // On a ladder the metal clips are used without a ray; elsewhere the tag of the surface below
    // chooses the clips.
    if (!isClimbing) {
        engine::RaycastHit hit;
        const bool struck = engine::Physics::Raycast(transform().position(), Vector3::down(), hit, FootstepRayLength,
                                                     engine::Physics::DefaultRaycastLayers,
                                                     engine::QueryTriggerInteraction::Ignore);
        clips = &FootStepLibrary->ForSurfaceTag(struck && hit.collider() ? hit.collider()->gameObject().tag() : "");
    }
    if (auto clip = hv_FootStepsLibrary::PickClip(*clips)) source->PlayOneShot(clip);
}

void hv_FirstPersonController::PlaySound(const std::shared_ptr<engine::AudioClip>& clip, float volume) {
    engine::AudioSource* source = m_AudioSource.get();
    if (clip && source) source->PlayOneShot(clip, volume);
}

// The root is the capsule's centre, 1 m above the feet, so the eyes sit 1.7 m above them.
hv_FirstPersonController& AddFirstPersonController(engine::GameObject& root) {
    engine::GameObject& cameraRoot = engine::GameObject::Create("CameraRoot");
    cameraRoot.transform().SetParent(&root.transform(), false);
    cameraRoot.transform().setLocalPosition(Vector3(0.0f, EyeHeight, 0.0f));
    engine::GameObject& heatRoot = engine::GameObject::Create("HeatRoot");
    heatRoot.transform().SetParent(&cameraRoot.transform(), false);
    engine::GameObject& head = engine::GameObject::Create("Head");
    head.transform().SetParent(&heatRoot.transform(), false);
    return AddFirstPersonController(root, cameraRoot, heatRoot, head);
}

hv_FirstPersonController& AddFirstPersonController(engine::GameObject& root, engine::GameObject& cameraRoot,
                                                   engine::GameObject& heatRoot, engine::GameObject& head) {
    // The capsule must be on the root before the controller is added, because the controller's
    // Awake looks it up there. One already present is reused and resized.
    auto* cc = root.GetComponent<engine::CharacterController>();
    if (!cc) cc = &root.AddComponent<engine::CharacterController>();
    cc->setRadius(CapsuleRadius);
    cc->setHeight(hv_FirstPersonController::StandingHeight);
    cc->setCenter(Vector3::zero());

    auto& controller = root.AddComponent<hv_FirstPersonController>();
    controller.CameraRoot = engine::Ref(cameraRoot.transform());
    controller.HeatRoot = engine::Ref(heatRoot.transform());
    // CameraRoot was still unset inside AddComponent, so an Awake run there could not store this
    // standing eye height.
    controller.defaultCameraRPosition = cameraRoot.transform().localPosition();
    head.AddComponent<hv_HeadBob>().character = engine::Ref(controller);
    return controller;
}

}  // namespace game
