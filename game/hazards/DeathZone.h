#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/GameObject.h"
#include "game/core/Multicast.h"
#include "game/network/NetworkHelper.h"

namespace engine {
class Text;
}

namespace game {

class hv_PlayerHealthManager;

/// Ground outside the playing area. The local player who enters sees a warning with a countdown and dies
/// when it runs out, unless he leaves first; the countdown belongs to the body that entered and stops when
/// that body dies of anything else. Bots, which the master simulates, die there after the same time.
class hv_DeathZone : public hv_NetworkHelper {
public:
    static constexpr float BotDamage = 10000.0f;

    int TimeToDeath = 5;  // s
    std::string CustomMessage = "you're in a zone prohibited \n returns to the playing area or die at \n";
    bool mOn = false;
    /// The warning panel; its first text child shows the message. None: the warning is only kept in
    /// WarningText.
    engine::Ref<engine::GameObject> KillZoneUI;
    int CountDown = 5;
    /// The warning as shown; empty while hidden.
    std::string WarningText;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    /// Seconds a bot has left in the zone; -1 when it is not counted.
    int BotCountDown(const engine::GameObject& botRoot) const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void regressive();
    void BotTick();
    void Show();
    void Idle();
    std::pair<engine::Ref<engine::GameObject>, int>* CountedBot(const engine::GameObject& root);

    engine::Ref<hv_PlayerHealthManager> m_victim;
    std::vector<std::pair<engine::Ref<engine::GameObject>, int>> m_bots;  // bot root, s left
    SubscriptionId m_deathSub = 0;
};

}  // namespace game
