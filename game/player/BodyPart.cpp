/*
 * Passes hits on one body shape to the player's health, after applying the values of its hit box.
 * Both GetDamage forms end in the record form, so scaling happens once.
 */
#include "game/player/BodyPart.h"

#include "game/player/BodyPartManager.h"
#include "game/player/PlayerHealthManager.h"

namespace game {

const BodyHitBox* hv_BodyPart::HitBox() const {
    const hv_BodyPartManager* manager = BodyManager.get();
    return manager ? manager->GetHitBox(HitBoxIdentifier) : nullptr;
}

void hv_BodyPart::GetDamage(float damage, const std::string& t_from, DamageCause cause,
                            const engine::Vector3& direction, int weapon_ID) {
    DamageData data;
    data.Damage = damage;
    data.From = t_from;
    data.Cause = cause;
    data.Direction = direction;
    data.GunID = weapon_ID;
    GetDamage(data);
}

void hv_BodyPart::GetDamage(const DamageData& hit) {
    hv_PlayerHealthManager* health = HealtScript.get();
    if (!health) return;
    DamageData data = hit;
    // The head-shot mark is overwritten whatever the caller set. Damage 30 on a head box with
    // multiplier 10 arrives as 300; without a hit box it stays 30 and is no head shot.
    if (const BodyHitBox* box = HitBox()) {
        data.Damage = hit.Damage * box->DamageMultiplier;
        data.isHeadShot = box->Bone == engine::HumanBodyBones::Head;
    } else {
        data.isHeadShot = false;
    }
    health->GetDamage(data);
}

Team hv_BodyPart::DamageTeam() const {
    const hv_PlayerHealthManager* health = HealtScript.get();
    return health ? health->DamageTeam() : Team::None;
}

}  // namespace game
