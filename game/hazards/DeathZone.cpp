/*
 * Kills whoever stays inside a trigger volume for too long. The local player has one countdown,
 * stepped by the repeating regressive and ended by Suicide, while each bot has its own entry of
 * seconds left and all entries are stepped together by BotTick. Leaving, dying, disabling the zone
 * and a finished countdown all bring the player's side back to rest through Idle, which may run
 * repeatedly because it only resets state.
 */
#include "game/hazards/DeathZone.h"

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Text.h"
#include "game/core/EventHandler.h"
#include "game/player/PlayerHealthManager.h"
#include "game/weapons/BotDamageable.h"
#include "realtime/scene/Network.h"

namespace game {

void hv_DeathZone::Awake() {
    // Only a starting value: entry and Idle read TimeToDeath again, so a time set after the
    // component was added still counts.
    CountDown = TimeToDeath;
    DefineInvokable("regressive", [this] { regressive(); });
    DefineInvokable("BotTick", [this] { BotTick(); });
    engine::Collider* volume = GetComponent<engine::Collider>();
    if (!volume) {
        engine::Debug::LogError("This Go " + gameObject().name() + " need have a collider");
        // Removes only this component; the object itself stays in the scene.
        engine::Destroy(*this);
        return;
    }
    volume->setIsTrigger(true);
}

void hv_DeathZone::OnEnable() {
    m_deathSub = hv_EventHandler::onLocalPlayerDeath().Add(*this, [this] { Idle(); });
}

void hv_DeathZone::OnDisable() {
    hv_EventHandler::onLocalPlayerDeath().Remove(m_deathSub);
    m_deathSub = 0;
    Idle();
    // Bots still inside are forgotten with their remaining seconds, so a later entry starts from
    // the full time.
    m_bots.clear();
    CancelInvoke("BotTick");
}

void hv_DeathZone::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& object = other.gameObject();
    if (object.tag() == "AI") {
        // Bots live on the master, which decides their deaths.
        if (realtime::Network::inRoom() && !realtime::Network::isMasterClient()) return;
        engine::GameObject& root = other.transform().root().gameObject();
        // Counting by root keeps a second collider of the same bot from adding a second entry or
        // restarting its time.
        if (!root.GetComponent<BotDamageable>() || CountedBot(root)) return;
        m_bots.emplace_back(engine::Ref<engine::GameObject>(root), TimeToDeath);
        // All bots share this timer, so a later one can lose part of a second. With a time of 5, a
        // bot entering 0.4 s before a tick is killed on its fifth tick, after 4.4 s.
        if (!IsInvoking("BotTick")) InvokeRepeating("BotTick", 1.0f, 1.0f);
        return;
    }
    // While a countdown runs, further entries must not restart it.
    if (object.tag() != "Player" || mOn) return;
    hv_PlayerHealthManager* health = other.transform().root().gameObject().GetComponent<hv_PlayerHealthManager>();
    if (!health || health->dead || health->health <= 0.0f) return;
    m_victim = *health;
    CountDown = TimeToDeath;
    // The first step comes after a full second. With a time of 5 the display starts at 05, falls
    // by one each second, and the death comes with 00 at 5 s.
    InvokeRepeating("regressive", 1.0f, 1.0f);
    mOn = true;
    Show();
}

void hv_DeathZone::OnTriggerExit(engine::Collider& other) {
    engine::GameObject& object = other.gameObject();
    if (object.tag() == "AI") {
        const engine::GameObject* root = &other.transform().root().gameObject();
        // Entries whose bot no longer exists are dropped as well. An emptied list leaves the timer
        // to BotTick, which cancels it.
        std::erase_if(m_bots, [&](const auto& bot) { return !bot.first || bot.first.get() == root; });
        return;
    }
    if (object.tag() == "Player") Idle();
}

void hv_DeathZone::regressive() {
    hv_PlayerHealthManager* victim = m_victim.get();
    // The body that entered died of something else, or is gone: this countdown is over.
    if (!victim || victim->dead || !victim->isLocalPlayer()) {
        Idle();
        return;
    }
    CountDown -= 1;
    Show();
    if (CountDown >= 1) return;
    // If this death raises the local death event, Idle has already run by the next line; the
    // second run changes nothing.
    victim->Suicide();
    Idle();
}

void hv_DeathZone::Show() {
    // The number is padded to two digits, so 5 shows as 05. The text is stored before the panel is
    // looked up, so it is kept even without a panel.
    WarningText = CustomMessage + fmt::format("<color=red><size=25>{:02}</size>s</color>", CountDown);
    engine::GameObject* panel = KillZoneUI.get();
    if (!panel) return;
    panel->SetActive(true);
    if (engine::Text* text = panel->GetComponentInChildren<engine::Text>(true)) text->setText(WarningText);
}

void hv_DeathZone::Idle() {
    CancelInvoke("regressive");
    CountDown = TimeToDeath;
    mOn = false;
    m_victim = nullptr;
    WarningText.clear();
    if (engine::GameObject* panel = KillZoneUI.get()) panel->SetActive(false);
}

// The pointer leads into m_bots and is valid only until that vector changes.
std::pair<engine::Ref<engine::GameObject>, int>* hv_DeathZone::CountedBot(const engine::GameObject& root) {
    for (auto& bot : m_bots)
        if (bot.first.get() == &root) return &bot;
    return nullptr;
}

int hv_DeathZone::BotCountDown(const engine::GameObject& botRoot) const {
    for (const auto& bot : m_bots)
        if (bot.first.get() == &botRoot) return bot.second;
    return -1;
}

// Works in three steps: count down and collect the bots that are due, drop their entries, then
// deal the damage. Damage comes last because a dying bot may leave the trigger and change m_bots,
// which must not happen inside the first loop.
void hv_DeathZone::BotTick() {
    std::vector<engine::Ref<engine::GameObject>> due;
    for (auto& bot : m_bots)
        if (bot.first && --bot.second < 1) due.push_back(bot.first);
    std::erase_if(m_bots, [](const auto& bot) { return !bot.first || bot.second < 1; });
    for (const auto& root : due)
        if (engine::GameObject* bot = root.get())
            if (BotDamageable* target = bot->GetComponent<BotDamageable>())
                target->DoDamage(static_cast<int>(BotDamage), "", transform().position(), 0, true, Team::None, false);
    if (m_bots.empty()) CancelInvoke("BotTick");
}

}  // namespace game
