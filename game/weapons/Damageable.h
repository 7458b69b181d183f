#pragma once
#include "game/core/Enums.h"
#include "game/core/Records.h"

namespace game {

/// What a player's hit shape or health takes a hit through: a bullet, a knife or an explosion hands it one
/// DamageData. A player's hit box applies its multiplier and head-shot rule and forwards the record to its
/// player's health; the health applies it. Implemented by a component on the struck collider's object and
/// looked up there with GetComponent<Damageable>().
class Damageable {
public:
    virtual void GetDamage(const DamageData& data) = 0;
    /// The side of the player struck, for the rule that a bot's shot spares its own side in team modes.
    virtual Team DamageTeam() const = 0;

protected:
    ~Damageable() = default;
};

}  // namespace game
