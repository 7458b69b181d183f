/*
 * Turns a trigger volume into a source of damage for players and bots. A player's repeating burn
 * is handed to the health manager on entry and cancelled from here, while bots are hit by this
 * code itself through the repeating BurnBots. SetThrower supplies the attacker data for both
 * paths, so it has to run before a victim enters for the damage to be credited. Leaving the volume
 * ends one victim's burn; disabling the area ends them all through StopAll.
 */
#include "game/hazards/DamageArea.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "game/core/GameData.h"
#include "game/player/PlayerHealthManager.h"
#include "game/weapons/BotDamageable.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

// One name serves both the weapon id look-up in ThrowDamage and the weapon argument of the bots'
// damage.
constexpr const char* FireWeapon = "Molotov";

// The bot component is looked for on the root first, then on the object that was struck; null when
// neither has one.
BotDamageable* BotOf(engine::GameObject& root, engine::GameObject& struck) {
    if (BotDamageable* bot = root.GetComponent<BotDamageable>()) return bot;
    return struck.GetComponent<BotDamageable>();
}

}  // namespace

void hv_DamageArea::Awake() {
    DefineInvokable("BurnBots", [this] { BurnBots(); });
}

void hv_DamageArea::Start() {
    // Read once here, so LifeTime has to be set before Start runs. Zero or less schedules no
    // removal.
    if (LifeTime > 0.0f) engine::Destroy(gameObject(), LifeTime);
}

void hv_DamageArea::SetInfo(const std::string& from, bool network, realtime::NetworkPlayer thrower, bool fromBot) {
    isNetwork = network;
    isPlayerCaused = true;
    DamageData data;
    // A bot's fire is the bot's: no player is named, and the bot is credited by its name.
    data.Actor = fromBot ? realtime::NetworkPlayer() : (thrower ? thrower : realtime::Network::localPlayer());
    data.Cause = fromBot ? DamageCause::Bot : DamageCause::Player;
    data.From = from;
    // Player burns read this record at entry. Bot damage does not use it and reads the attacker
    // fields instead.
    cacheInformation = data;
    attackerIsBot = fromBot;
}

void hv_DamageArea::SetBotAttacker(int viewID, bool fromBot, Team team) {
    attackerViewID = viewID;
    attackerIsBot = fromBot;
    attackerTeam = team;
}

// Works on a copy, so the position and gun id never get into the cached record. Without a cached
// record it starts from a default DamageData.
DamageData hv_DamageArea::ThrowDamage() {
    DamageData data = cacheInformation.value_or(DamageData{});
    // Direction carries the area's world position here, not a unit vector.
    data.Direction = transform().position();
    if (const hv_GameData* settings = hv_GameData::Instance())
        if (const int id = settings->GetWeaponID(FireWeapon); id > 0) data.GunID = id;
    return data;
}

void hv_DamageArea::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& object = other.gameObject();
    if (object.tag() == "Player") {
        hv_PlayerHealthManager* health = object.GetComponent<hv_PlayerHealthManager>();
        // A tagged object without a health manager is ignored, and no other object of the
        // hierarchy is tried.
        if (!health) return;
        if (m_Type == AreaType::OneTime) {
            DamageData hit;
            hit.Damage = static_cast<float>(Damage);
            hit.Cause = DamageCause::Fire;
            hit.Direction = transform().position();
            health->GetDamage(hit);
            return;
        }
        DamageData tick;
        if (isPlayerCaused) {
            tick = ThrowDamage();
        } else {
            tick.Cause = DamageCause::Map;
            tick.Direction = engine::Vector3::zero();
        }
        // Called once per entry: nothing in this class ticks players afterwards. The interval is
        // cut to a whole number, so 1.0 gives 1, but a TickSeconds of 0.5 would give 0.
        health->DoRepetingDamage(Damage, static_cast<int>(TickSeconds), tick);
        // Every burning player is remembered, map fire too, so removing the area puts them all out.
        if (std::none_of(AllHitted.begin(), AllHitted.end(), [&](const auto& h) { return h.get() == health; }))
            AllHitted.emplace_back(*health);
        return;
    }
    // Bots are hurt only by fire that somebody threw, and only by the copy that is not marked as a
    // network one, so several copies of one fire do not each hurt them.
    if (object.tag() != "AI" || isNetwork || !isPlayerCaused) return;
    engine::GameObject& root = other.transform().root().gameObject();
    if (!BotOf(root, object)) return;
    // A bot is listed by its root, so a second collider of the same body does not earn it another
    // entry hit.
    if (std::any_of(AIHitted.begin(), AIHitted.end(), [&](const auto& b) { return b.get() == &root; })) return;
    AIHitted.emplace_back(root);
    if (BotDamageable* bot = BotOf(root, object))
        bot->DoDamage(Damage, FireWeapon, transform().position(), attackerViewID, attackerIsBot, attackerTeam, false);
    // The entry hit above lands at once and the timer is shared by all bots. If one bot starts it
    // at 0 s and another enters at 0.6 s, the second is hit at 0.6 s and again at 1.0 s.
    if (!IsInvoking("BurnBots")) InvokeRepeating("BurnBots", TickSeconds, TickSeconds);
}

void hv_DamageArea::OnTriggerExit(engine::Collider& other) {
    engine::GameObject& object = other.gameObject();
    if (object.tag() == "Player") {
        hv_PlayerHealthManager* health = object.GetComponent<hv_PlayerHealthManager>();
        if (!health || m_Type != AreaType::Repeting) return;
        health->CancelRepetingDamage();
        std::erase_if(AllHitted, [&](const auto& h) { return !h || h.get() == health; });
        return;
    }
    if (object.tag() != "AI" || isNetwork) return;
    engine::GameObject* root = &other.transform().root().gameObject();
    // The timer is left running even if this empties the list; BurnBots cancels it on its next
    // tick.
    std::erase_if(AIHitted, [&](const auto& b) { return !b || b.get() == root; });
}

void hv_DamageArea::BurnBots() {
    std::erase_if(AIHitted, [](const auto& b) { return !b; });
    if (AIHitted.empty()) {
        CancelInvoke("BurnBots");
        return;
    }
    // Iterates over a copy because damage can kill a bot and so change AIHitted during the loop.
    // Each reference is resolved again just before its hit for the same reason.
    const std::vector<engine::Ref<engine::GameObject>> burning = AIHitted;
    for (const auto& root : burning)
        if (engine::GameObject* bot = root.get())
            if (BotDamageable* target = bot->GetComponent<BotDamageable>())
                target->DoDamage(Damage, FireWeapon, transform().position(), attackerViewID, attackerIsBot,
                                 attackerTeam, false);
}

void hv_DamageArea::OnDisable() { StopAll(); }

// The burns must be cancelled before AllHitted is cleared, since that list is the only record of
// who is burning. The thrower's record goes too, so an area that is enabled again needs SetInfo
// before it credits a player's burn.
void hv_DamageArea::StopAll() {
    cacheInformation.reset();
    for (const auto& health : AllHitted)
        if (hv_PlayerHealthManager* h = health.get()) h->CancelRepetingDamage();
    AllHitted.clear();
    AIHitted.clear();
    CancelInvoke("BurnBots");
}

void hv_DamageArea::SetThrower(const ProjectileThrower& thrower, bool isNetwork) {
    SetInfo(thrower.name, isNetwork, thrower.actor, thrower.isBot);
    // View id and team are copied for a bot thrower only; otherwise they keep their values, by
    // default 0 and Team::All.
    if (thrower.isBot) SetBotAttacker(thrower.viewID, true, thrower.botTeam);
}

}  // namespace game
