/*
 * Decides whether a damage, health or death call from another client may be applied. A check
 * returns the first reason that refuses the call, or nullopt when it may go ahead, so the order of
 * its tests decides what is reported. The checks change no state; a refusal is recorded through
 * Count, in counters shared by the whole world.
 */
#include "game/player/DamageCallChecks.h"

#include <cmath>

#include "engine/core/World.h"

namespace game {

std::string_view ToString(DamageCallRejection reason) {
    switch (reason) {
    case DamageCallRejection::BadValue: return "BadValue";
    case DamageCallRejection::BadCause: return "BadCause";
    case DamageCallRejection::WrongSender: return "WrongSender";
    }
    return "";
}

bool DamageCallChecks::IsFinite(const engine::Vector3& v) {
    // The limit applies per axis, not to the length: (1e5, 1e5, 1e5) still passes.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::fabs(v.x) <= MaxCoordinate &&
           std::fabs(v.y) <= MaxCoordinate && std::fabs(v.z) <= MaxCoordinate;
}

std::optional<DamageCallRejection> DamageCallChecks::Check(const DamageCall& call) {
    // NaN needs its own test, since both comparisons are false for it; 0 and MaxDamage themselves
    // pass.
    if (!std::isfinite(call.damage) || call.damage < 0.0f || call.damage > MaxDamage)
        return DamageCallRejection::BadValue;
    if (!IsFinite(call.direction)) return DamageCallRejection::BadValue;
    if (call.weaponID < 0 || call.weaponID > MaxWeaponID) return DamageCallRejection::BadValue;
    const std::optional<DamageCause> cause = DamageCauseFromInt(call.cause);
    if (!cause) return DamageCallRejection::BadCause;
    // An unset sender and owner are both 0 and must not count as a match.
    const bool fromOwner = call.senderActor == call.ownerActor && call.ownerActor > 0;
    if (*cause == DamageCause::Bot) {
        const bool fromMaster = call.senderActor == call.masterActor && call.masterActor > 0;
        // With owner 3 and master 1, a bot's hit passes from 1 or 3 if it names attacker 0, and is
        // refused from 2.
        if (call.attackerActor != 0 || !(fromOwner || fromMaster)) return DamageCallRejection::WrongSender;
        return std::nullopt;
    }
    if (call.senderActor <= 0) return DamageCallRejection::WrongSender;
    if (fromOwner) return std::nullopt;
    // Sender 2 may name 2 but not 5; the owner, let through above, may name someone else.
    if (call.attackerActor != call.senderActor) return DamageCallRejection::WrongSender;
    return std::nullopt;
}

std::optional<DamageCallRejection> DamageCallChecks::CheckHealth(float health, int32_t senderActor,
                                                                 int32_t ownerActor) {
    // Tested before the value, so a stranger's NaN is reported as WrongSender.
    if (senderActor != ownerActor || ownerActor <= 0) return DamageCallRejection::WrongSender;
    if (!std::isfinite(health) || health < 0.0f || health > MaxDamage) return DamageCallRejection::BadValue;
    return std::nullopt;
}

std::optional<DamageCallRejection> DamageCallChecks::CheckDeath(int32_t cause, const engine::Vector3& hitPos,
                                                                int32_t senderActor, int32_t ownerActor) {
    if (senderActor != ownerActor || ownerActor <= 0) return DamageCallRejection::WrongSender;
    if (!DamageCauseFromInt(cause)) return DamageCallRejection::BadCause;
    if (!IsFinite(hitPos)) return DamageCallRejection::BadValue;
    return std::nullopt;
}

DamageCallCounters& DamageCallChecks::Counters() { return engine::WorldStatic<DamageCallCounters>(); }

void DamageCallChecks::Count(DamageCallRejection reason) {
    DamageCallCounters& c = Counters();
    switch (reason) {
    case DamageCallRejection::BadValue: ++c.badValues; break;
    case DamageCallRejection::BadCause: ++c.badCauses; break;
    case DamageCallRejection::WrongSender: ++c.wrongSenders; break;
    }
}

}  // namespace game
