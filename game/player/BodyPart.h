#pragma once
#include <string>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "game/core/Enums.h"
#include "game/core/Records.h"
#include "game/weapons/Damageable.h"

namespace game {

class hv_BodyPartManager;
class hv_PlayerHealthManager;

/// One hit-box shape of a player body. A hit on it is scaled by its hit box's multiplier, marked as a head
/// shot when the hit box sits on the head bone, and handed to the player's health; it checks nothing itself.
class hv_BodyPart : public engine::Behaviour, public Damageable {
public:
    int HitBoxIdentifier = 0;  // index into BodyManager->HitBoxs
    engine::Ref<hv_PlayerHealthManager> HealtScript;
    engine::Ref<hv_BodyPartManager> BodyManager;

    /// The hit box this part stands for; null when the manager is gone or the index is outside its list.
    const BodyHitBox* HitBox() const;

    /// Builds a fresh DamageData from the hit and hands it to the health; nothing without one.
    void GetDamage(float damage, const std::string& t_from, DamageCause cause, const engine::Vector3& direction,
                   int weapon_ID);

    // Damageable: the record's Damage is the weapon's; the multiplier and head-shot mark are applied here.
    void GetDamage(const DamageData& data) override;
    Team DamageTeam() const override;
};

}  // namespace game
