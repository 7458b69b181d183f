#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "game/core/Enums.h"
#include "game/core/Records.h"
#include "game/weapons/ThrownArea.h"
#include "realtime/scene/NetworkPlayer.h"

namespace game {

class hv_PlayerHealthManager;

/// Whether an area hurts once on entry or keeps hurting while one stays inside.
enum class AreaType : int32_t { Repeting = 0, OneTime = 1 };

/// A volume that hurts the local player (and, when a player's or bot's throw made it, the bots): map hazards,
/// and the fire an incendiary leaves. The victim's own client sends the damage, in the thrower's name when
/// there is one, so a death in the fire is the thrower's kill. Bots burn while they stay inside: the area
/// deals their damage once a second and stops when they leave or when the area goes.
class hv_DamageArea : public engine::Behaviour, public ThrownArea {
public:
    static constexpr float TickSeconds = 1.0f;

    AreaType m_Type = AreaType::OneTime;
    int Damage = 5;
    bool isPlayerCaused = false;
    std::optional<DamageData> cacheInformation;
    std::vector<engine::Ref<hv_PlayerHealthManager>> AllHitted;
    std::vector<engine::Ref<engine::GameObject>> AIHitted;  // the roots of the bots burning here
    bool isNetwork = false;
    /// s the area lasts from its creation; 0: until removed.
    float LifeTime = 0.0f;
    /// The thrower for the bots' damage: its view id, whether it is a bot, its side.
    int attackerViewID = 0;
    bool attackerIsBot = false;
    Team attackerTeam = Team::All;

    /// Marks the area as a throw's: `from` is the thrower's nick name or bot name; `thrower` the throwing
    /// player (none: the local player, or nobody for a bot); a network copy never hurts bots.
    void SetInfo(const std::string& from, bool isNetwork, realtime::NetworkPlayer thrower = {}, bool fromBot = false);
    /// The thrower as the bots' damage names it.
    void SetBotAttacker(int viewID, bool fromBot, Team team);
    /// An incendiary's area: credited to the thrower on every client.
    void SetThrower(const ProjectileThrower& thrower, bool isNetwork) override;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDisable() override;

private:
    DamageData ThrowDamage();
    void BurnBots();
    void StopAll();
};

}  // namespace game
