#pragma once
#include <string>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "game/core/Enums.h"
#include "game/core/Multicast.h"
#include "game/network/NetworkHelper.h"
#include "game/weapons/BotDamageable.h"

namespace realtime {
struct Player;
}

namespace game {

class hv_AIAnimation;
class hv_AIShooterAgent;

/// The health of one bot, on every copy. The client that detects a hit checks friendly fire and sends
/// "RpcDoDamage" through the server, so every copy applies the same damage in the same order. The bot's owner
/// (the master) alone turns health below 1 into a death: it announces "RpcBotDie" once with the last attacker,
/// and every copy runs the death from that call; the killing player's own client credits its kill, the master
/// credits a killing bot, records the death, queues the respawn and removes the body.
class hv_AIShooterHealth : public hv_NetworkHelper, public BotDamageable {
public:
    static constexpr int MaxDamage = 1000;  // one call's damage beyond which it is refused

    int Health = 100;
    int LastActorEnemy = -1;
    bool dead = false;

    void DoDamage(int damage, const std::string& weaponName, const engine::Vector3& direction, int viewID, bool fromBot,
                  Team team, bool isHeadShot) override;

    // Remote calls.
    void RpcDoDamage(int32_t damage, const std::string& weaponName, const engine::Vector3& direction, int32_t viewID,
                     bool fromBot, bool ishead, const realtime::MessageInfo& info);
    void RpcBotDie(int32_t viewID, bool fromBot, const std::string& weaponName, bool ishead,
                   const engine::Vector3& direction, const realtime::MessageInfo& info);
    void RpcSync(int32_t _health, const realtime::MessageInfo& info);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Die(int viewID, bool fromBot, const std::string& weaponName, bool ishead, const engine::Vector3& direction);
    void CreditLocalKill(const std::string& weaponName, bool ishead);
    void CreditBotKill(int viewID, const std::string& weaponName, bool ishead);
    void Retarget(int viewID);
    void OnPlayerArrived(const realtime::Player& player);

    hv_AIShooterAgent* Agent();
    engine::Ref<hv_AIShooterAgent> m_agent;
    engine::Ref<hv_AIAnimation> m_anim;
    bool m_deathSent = false;
    SubscriptionId m_arrivedSub = 0;
};

}  // namespace game
