/*
 * Passes a hit on to the bot's health. The box's own isHead decides both damage and head-shot
 * flag; the caller's flag is ignored.
 */
#include "game/bots/AIHitBox.h"

#include "game/bots/AIShooterHealth.h"

namespace game {

void hv_AIHitBox::DoDamage(int damage, const std::string& weaponName, const engine::Vector3& direction, int viewID,
                           bool fromBot, Team team, bool isHeadShot) {
    (void)isHeadShot;
    hv_AIShooterHealth* health = AI.get();
    if (!health) return;
    health->DoDamage(isHead ? HeadShotDamage : damage, weaponName, direction, viewID, fromBot, team, isHead);
}

}  // namespace game
