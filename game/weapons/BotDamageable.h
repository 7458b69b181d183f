#pragma once
#include <string>

#include "engine/math/Vector3.h"
#include "game/core/Enums.h"

namespace game {

/// What a bot's health or one of its hit boxes takes a hit through. The bot applies its own friendly-fire and
/// credit rules from the shooter's view id, side and whether the shooter is a bot. Implemented by a component
/// on the struck collider's object and looked up there with GetComponent<BotDamageable>().
class BotDamageable {
public:
    virtual void DoDamage(int damage, const std::string& weaponName, const engine::Vector3& direction, int viewID,
                          bool fromBot, Team team, bool isHeadShot) = 0;

protected:
    ~BotDamageable() = default;
};

}  // namespace game
