#pragma once
// The rules a player's copy applies to the damage and health calls other clients send it. Values come from
// other clients, so a call with a non-finite or out-of-range value, or one that speaks for an attacker its
// sender may not name, is refused and counted (one count per world) instead of being applied.
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/math/Vector3.h"
#include "game/core/Enums.h"

namespace game {

/// Why a call was refused.
enum class DamageCallRejection : uint8_t {
    BadValue,    // NaN, infinite, negative or beyond the limits below
    BadCause,    // a number outside DamageCause
    WrongSender  // the sender may not send this call, or may not name this attacker
};
std::string_view ToString(DamageCallRejection reason);

/// The refused calls of this world, by reason.
struct DamageCallCounters {
    int badValues = 0;
    int badCauses = 0;
    int wrongSenders = 0;
    int total() const { return badValues + badCauses + wrongSenders; }
};

/// What a receiving copy knows about one "SyncDamage" call.
struct DamageCall {
    float damage = 0.0f;
    int32_t cause = 0;
    engine::Vector3 direction = engine::Vector3::zero();
    int32_t weaponID = 0;
    int32_t attackerActor = 0;  // the attacker the call names (0: none, a bot's shot)
    int32_t senderActor = 0;    // stamped by the room service
    int32_t ownerActor = 0;     // the victim's owner
    int32_t masterActor = 0;    // the room's master, which simulates the bots
};

class DamageCallChecks {
public:
    /// The most one call may deal: far above any weapon with a head-shot multiplier.
    static constexpr float MaxDamage = 10000.0f;
    /// Weapon identifiers carried by calls: the weapon table's indexes and the fall's 103.
    static constexpr int32_t MaxWeaponID = 9999;
    /// Positions farther from the origin are no position of a map.
    static constexpr float MaxCoordinate = 1.0e5f;

    /// Nullopt when the copy may apply the call. A copy accepts an attacker other than the sender only from
    /// the victim's own client (which reports the hazards it burns in, the thrower named) and no attacker
    /// for a bot's hit from the master or the victim's own client.
    static std::optional<DamageCallRejection> Check(const DamageCall& call);
    /// A health value an owner sends ("PickUpHealth", "RpcSyncHealth"): only the owner, finite, in
    /// [0, MaxDamage].
    static std::optional<DamageCallRejection> CheckHealth(float health, int32_t senderActor, int32_t ownerActor);
    /// A death an owner announces: only the owner, a known cause, a finite position.
    static std::optional<DamageCallRejection> CheckDeath(int32_t cause, const engine::Vector3& hitPos,
                                                         int32_t senderActor, int32_t ownerActor);
    static bool IsFinite(const engine::Vector3& v);

    /// Counts one refusal in the current world.
    static void Count(DamageCallRejection reason);
    /// This world's counters.
    static DamageCallCounters& Counters();
};

}  // namespace game
