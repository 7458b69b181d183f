#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Physics.h"
#include "engine/routines/Routine.h"
#include "game/bots/AIShooterWeapon.h"
#include "game/core/Enums.h"
#include "game/core/ManagedBehaviour.h"
#include "game/core/Multicast.h"
#include "realtime/scene/NetworkStream.h"

namespace engine {
class AudioClip;
class AudioSource;
class NavMeshAgent;
class Transform;
}  // namespace engine

namespace game {

class hv_AICoverPoint;
class hv_AICovertPointManager;
class hv_AIMananger;
struct BotsStats;

/// The brain and body of one bot. The copy on the master is the real bot: it keeps the enemy list, picks and
/// drops targets by sight (line tests against the map from its eyes to the enemy's aim point), moves on the
/// navigation mesh with its crowd agent, follows, looks, takes and switches cover, strafes and patrols, asks its
/// weapon to fire, and streams its pose. Copies on the other clients only follow the stream (their navigation
/// agent is off) and take the target the master announces, for the head look-at. A new master takes the bot
/// over (TakeAuthority).
class hv_AIShooterAgent : public hv_ManagedBehaviour, public realtime::INetworkObservable {
public:
    HV_MANAGED_HOOKS(hv_AIShooterAgent)
    using FireReason = hv_AIShooterWeapon::FireReason;

    /// Codes of the decision trace.
    enum TraceCode : int {
        TraceLost = 1,
        TraceHunt = 2,
        TraceEngage = 3,
        TraceFollow = 4,
        TraceEngageFar = 5,
        TraceCover = 6,
        TraceCharge = 7,
    };

    /// s a target may stay out of sight before it is dropped (unless it attacked the bot).
    static constexpr float LoseSightTime = 3.0f;
    /// Height of the bot's eyes above its root, m.
    static constexpr float EyeHeight = 1.6f;

    engine::Ref<engine::Transform> Target;
    AIAgentState AgentState = AIAgentState::Idle;
    Team AITeam = Team::None;
    bool GetRandomTargetOnStart = true;
    float FollowRange = 10.0f;
    float LookRange = 25.0f;
    float PatrolRadius = 20.0f;
    float LosseRange = 50.0f;
    float RotationLerp = 6.0f;
    int ObstaclesLayer = engine::Physics::DefaultRaycastLayers;
    float UpdatePlayerEach = 5.0f;
    std::vector<engine::Ref<engine::Transform>> PlayersInRoom;
    engine::Ref<engine::Transform> AimTarget;
    engine::Ref<engine::AudioSource> FootStepSource;
    std::vector<std::shared_ptr<engine::AudioClip>> FootSteps;
    float stepTime = 0.0f;  // when the last footstep played
    engine::Vector3 correctPlayerPos;
    engine::Quaternion correctPlayerRot = engine::Quaternion::identity();
    bool hasStreamedPose = false;  // copies: a pose has arrived (before it they stay at the spawn pose)
    engine::Ref<engine::NavMeshAgent> Agent;
    bool death = false;
    bool personal = false;
    bool playerInFront = false;
    engine::Vector3 finalPosition;
    bool hasFinalPosition = false;
    float lastPathTime = 0.0f;
    float defaultSpeed = 0.0f;
    engine::Vector3 vel;
    engine::Ref<hv_AICovertPointManager> CoverManager;
    engine::Ref<hv_AIMananger> AIManager;
    engine::Ref<hv_AICoverPoint> CoverPoint;
    bool ForceCoverFire = false;
    bool ObstacleBetweenTarget = false;
    float CoverTime = 0.0f;
    float coverEnteredTime = 0.0f;  // when the bot last went from another state into cover
    bool lookToDirection = false;
    engine::Vector3 LastHitDirection;
    int SwitchCoverTimes = 0;
    float lookTime = 0.0f;
    bool strafing = false;
    bool randomOnStartTake = false;
    float strafingTime = 0.0f;
    engine::Vector3 strafingPosition;
    bool AllOrNothing = false;
    bool crouch = false;  // the "Crouch" flag the animation reads
    engine::Ref<hv_AIShooterWeapon> AIWeapon;
    GameMode m_GameMode = GameMode::FFA;
    float time = 0.0f;
    float delta = 0.0f;
    float nextEnemysCheck = 0.0f;
    bool isGameStarted = false;
    bool DebugStates = false;    // record the decision trace
    std::vector<int> DebugPath;  // the last decisions, oldest first (the Trace* codes)
    float lastSeenTime = 0.0f;   // when the target was last in sight
    engine::Vector3 lastSeenPosition;

    const std::string& AIName() const { return m_aiName; }
    /// Also renames the object and the aim point.
    void setAIName(const std::string& name);
    /// Navigation speed; 2 while crouched whatever is asked.
    void setSpeed(float speed);
    /// This copy drives the bot (the master's).
    bool HasAuthority() const { return m_authority; }

    /// Master, right after the bot was created here.
    void Init();
    /// A new master takes the bot over: its navigation agent from where the bot stands, the enemy list.
    void TakeAuthority();

    /// Where the bot aims and moves: the target; in team modes without one the nearest enemy (or 3 m ahead
    /// when there is none); otherwise none.
    std::optional<engine::Vector3> TargetPosition() const;
    /// Distance to TargetPosition; infinite without one.
    float TargetDistance() const;
    engine::Transform* GetNearestPlayer() const;
    std::vector<engine::Transform*> AllPlayers() const;
    void UpdateList();
    /// Whether the line from the bot's eyes to `target` reaches it without striking the map.
    bool InSight(engine::Transform& target) const;
    void SearchPlayers();
    void GetTarget(engine::Transform& t);
    void CheckEnemysDistances();
    void CalculateAngle();
    void TargetControll();
    void OnTargetInSight(bool overrideCover);
    void Follow();
    bool Cover(bool overridePoint, bool toTarget);
    void OnCovering();
    void SwichCover();
    void Look();
    void LookToHitDirection();
    void OnGetHit(const engine::Vector3& origin);
    void RandomPatrol(bool precision);
    void SetDestination(const engine::Vector3& position, float stoppingDistance);
    void SetCrouch(bool c);
    bool CanCover(float seconds) const { return time - CoverTime >= seconds; }
    void KillTheTarget();
    void CheckTargets();
    void ResetStrafing();
    /// Health of the bot (100 without a health component).
    int Health() const;

    // Remote calls.
    void SyncTargetAI(int32_t view);
    void ResetTarget();
    void DestroyRpc(const engine::Vector3& position, const realtime::MessageInfo& info);

    void OnNetworkSerialize(realtime::NetworkStream& stream, const realtime::MessageInfo& info) override;

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnUpdate() override;
    void OnSlowUpdate() override;

private:
    /// The master's slow-tick decisions.
    void Decide();
    void FootStep();
    void Trace(int code);
    void Fire(FireReason reason);
    void TurnTowards(const engine::Vector3& point);
    void EnterState(AIAgentState state);
    /// A mesh point near `p` within `radius`; none when the mesh has none there.
    static std::optional<engine::Vector3> SampleMesh(const engine::Vector3& p, float radius);
    void ApplyStatsRecord(const BotsStats& record);
    engine::Routine RemoveBody();

    std::string m_aiName;
    bool m_authority = false;
    bool m_stoppedForFinish = false;
    bool m_announced = false;
    SubscriptionId m_statsSub = 0, m_statSub = 0;
};

}  // namespace game
