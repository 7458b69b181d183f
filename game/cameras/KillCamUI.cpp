/*
 * Fills the kill-camera panel from a killer's name and a weapon identifier. Build creates the
 * widgets and stores references to them in the component. Show then writes the weapon, the
 * killer's name and his current health, and tolerates widgets that are not set. The name does
 * double duty: its plain form finds the killer among the match's actors, its escaped form goes on
 * screen.
 */
#include "game/cameras/KillCamUI.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilder.h"
#include "game/bots/AIShooterAgent.h"
#include "game/core/GameData.h"
#include "game/core/GameTexts.h"
#include "game/match/GameManager.h"
#include "game/player/PlayerHealthManager.h"
#include "game/ui/UIReferences.h"

namespace game {

namespace {

constexpr std::string_view DeadBotSuffix = "(die)";

void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get()) t->setText(text);
}

std::string Trimmed(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return std::string(text);
}

}  // namespace

std::string hv_KillCamUI::KillerName(std::string_view killer) {
    // The length test comes first: for a name shorter than the suffix the subtraction would wrap
    // round and substr would throw.
    if (killer.size() >= DeadBotSuffix.size() && killer.substr(killer.size() - DeadBotSuffix.size()) == DeadBotSuffix)
        killer.remove_suffix(DeadBotSuffix.size());
    // Trimming removes the space left before the suffix: "Bob (die)" becomes "Bob " and then
    // "Bob".
    return Trimmed(killer);
}

void hv_KillCamUI::Show(const std::string& killer, int gunID) {
    const hv_GameData* data = hv_GameData::Instance();
    // False without game data too, so the GetWeapon calls below run only with a table and an index
    // inside it.
    const bool weapon = data && gunID >= 0 && gunID < static_cast<int>(data->AllWeapons.size());
    if (engine::Image* image = GunImage.get()) {
        image->gameObject().SetActive(weapon);
        if (weapon) image->setSprite(data->GetWeapon(gunID).GunIcon);
    }
    if (engine::Text* text = GunNameText.get()) {
        text->gameObject().SetActive(weapon);
        text->setText(weapon ? ToUpperAscii(data->GetWeapon(gunID).Name) : std::string());
    }

    // The lookup below needs this unescaped name; an escaped one could fail to match the actor.
    const std::string name = KillerName(killer);
    // Nick names come from other players: shown as text, never read as markup.
    const std::string shown = engine::RichText::Escape(name);
    SetText(KillerNameText, shown);
    SetText(KillCamSpectatingText,
            fmt::format("<size=8>{0}:</size>\n{1}", ToUpperAscii(hv_GameTexts::Spectating), shown));

    std::string health;
    if (const hv_GameManager* manager = hv_GameManager::Instance())
        if (const SceneActors* actor = manager->FindActor(name); actor && actor->Actor) {
            engine::GameObject& body = actor->Actor->gameObject();
            if (actor->isRealPlayer) {
                // Players hold fractional health, shown rounded down: 57.9 reads as 57.
                if (const auto* h = body.GetComponent<hv_PlayerHealthManager>())
                    health = fmt::format("HEALTH: {0}", static_cast<int>(std::floor(h->health)));
            } else if (const auto* bot = body.GetComponent<hv_AIShooterAgent>()) {
                health = fmt::format("HEALTH: {0}", bot->Health());
            }
        }
    // Written even when empty, so a killer who is not found does not leave the previous one's
    // health on the panel.
    SetText(KillerHealthText, health);
}

hv_KillCamUI& hv_KillCamUI::Build(engine::GameObject& panel) {
    auto& ui = panel.AddComponent<hv_KillCamUI>();
    auto text = [&panel](const char* name) {
        engine::GameObject& element = engine::UIBuilder::CreateElement(name, &panel.transform());
        return engine::Ref<engine::Text>(element.AddComponent<engine::Text>());
    };
    ui.KillerNameText = text("KillerNameText");
    ui.KillerHealthText = text("KillerHealthText");
    ui.GunNameText = text("GunNameText");
    ui.KillCamSpectatingText = text("KillCamSpectatingText");
    engine::GameObject& image = engine::UIBuilder::CreateElement("GunImage", &panel.transform());
    ui.GunImage = image.AddComponent<engine::Image>();
    return ui;
}

}  // namespace game
