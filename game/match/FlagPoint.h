#pragma once
#include <cstdint>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "game/core/Enums.h"
#include "game/core/Multicast.h"
#include "game/network/NetworkHelper.h"

namespace engine {
class SphereCollider;
class Transform;
}  // namespace engine

namespace realtime {
struct Player;
}

namespace game {

class hv_AIShooterAgent;
class hv_PlayerSettings;

/// What a flag last applied on this client.
enum class FlagState : int32_t { InHome = 0, PickUp = 1, Captured = 2, Dropped = 3 };
std::string_view ToString(FlagState state);

/// One team's flag in a capture-the-flag match. Flag state travels as buffered remote calls on the flag's
/// view, applied by every client in the server's order, so a late joiner replays what happened since the
/// flag's last return. The carrier is a player body
/// (its own client takes and captures) or a bot (the master takes and captures for it). The master drops the
/// flag of a carrier who died or whose body went away, and sends a dropped flag home after ReturnTime.
class hv_FlagPoint : public hv_NetworkHelper {
public:
    /// Height of a bot's carry point above its feet, m.
    static constexpr float BotCarryHeight = 1.3f;
    /// Distance to the own flag at home that scores a capture, m (exclusive).
    static constexpr float CaptureDistance = 3.0f;
    static constexpr float IdleTimer = -1.0f;

    Team team = Team::Team1;
    FlagState State = FlagState::InHome;
    engine::Color IconColor = engine::Color::white();
    engine::Ref<engine::Transform> IconTarget;
    engine::Vector2 IconSize{7.0f, 7.0f};
    /// How long a dropped flag lies before the master sends it home, s.
    float ReturnTime = 0.0f;
    engine::Ref<engine::SphereCollider> SpheCollider;
    /// Where the interface draws FlagIcon this frame, tinted IconColor: left, top (from the top of the screen),
    /// width, height in pixels; shown only while iconVisible.
    engine::Vector4 iconRect;
    bool iconVisible = false;

    /// The flag stands at its home point (squared distance below 1e-10).
    bool IsHome() const;
    /// At home: the player is an enemy of the flag's team; elsewhere: nobody carries the flag.
    bool CanBePickedUpBy(const hv_PlayerSettings& player) const;
    bool CanBePickedUpBy(Team carrierTeam) const;
    /// Master: sends the flag home (to everyone, buffered; the buffer of the flag's view is cleared).
    void ReturnFlag();
    /// Master: drops the flag where it is.
    void DropFlag();
    /// Master: a bot of the master touched the flag.
    void TouchedByBot(hv_AIShooterAgent& bot);

    bool isCarried() const { return m_carried; }
    /// The carrier's root transform on this client; null for none.
    engine::Transform* Carrier() const;
    /// The carrier's side; None without a carrier.
    Team CarrierTeam() const;
    const engine::Vector3& HomePosition() const { return m_HomePosition; }
    float returnTimer() const { return m_ReturnTimer; }

    // ---- Remote calls (every client, buffered) ----
    void OnChangeFlagState(int32_t newState, const realtime::MessageInfo& info);
    /// As OnChangeFlagState for a bot's pick-up or capture; accepted only from the master.
    void OnChangeBotFlagState(int32_t newState, int32_t botView, const realtime::MessageInfo& info);
    void OnDropFlag(const engine::Vector3& position, const realtime::MessageInfo& info);
    /// The flag as the master holds it (state, position, carrier's view id or 0), written afresh into the room's
    /// buffer by a new master; accepted only from the master.
    void OnFlagSnapshot(int32_t state, const engine::Vector3& position, int32_t carrierView,
                        const realtime::MessageInfo& info);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    void HandleFlagDrop();
    void UpdatePosition();
    void HandleFlagCapture();
    void UpdateReturnTimer();
    void UpdateIcon();
    void OnReturn();
    void OnPickup(engine::Transform* body, realtime::NetworkPlayer sender);
    void OnCapture(realtime::NetworkPlayer sender, bool byBot);
    void ClearCarrier();
    void SendState(FlagState state);
    /// Pick-ups and captures count while a round is played (not in its end countdown or between rounds).
    static bool RoundRunning();
    /// The carrier is dead (health 0 or less).
    bool CarrierDead() const;
    engine::Vector3 CarrierPoint() const;
    void OnRoundEnd();
    void OnMasterSwitched(const realtime::Player& newMaster);

    engine::Vector3 m_HomePosition;
    float m_ReturnTimer = IdleTimer;
    engine::Ref<hv_PlayerSettings> m_CarryingPlayer;
    engine::Ref<hv_AIShooterAgent> m_CarryingBot;
    bool m_carried = false;  // a carrier was set (its body may have gone since)
    bool m_dropSent = false;
    bool m_captureSent = false;
    SubscriptionId m_roundEndSub = 0, m_masterSub = 0;
};

}  // namespace game
