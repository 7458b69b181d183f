#pragma once
#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "game/weapons/BotDamageable.h"

namespace game {

class hv_AIShooterHealth;

/// A hit box of a bot's body: forwards bullet and knife hits to the bot's health; the head box deals a fixed
/// head-shot damage. Explosions reach the health itself (on the bot's root), never the head override.
class hv_AIHitBox : public engine::Behaviour, public BotDamageable {
public:
    static constexpr int HeadShotDamage = 100;

    engine::Ref<hv_AIShooterHealth> AI;
    bool isHead = false;

    void DoDamage(int damage, const std::string& weaponName, const engine::Vector3& direction, int viewID, bool fromBot,
                  Team team, bool isHeadShot) override;
};

}  // namespace game
