/*
 * Builds one line of the feed, fills it from a record and removes it when its time is up. Create()
 * makes the widgets and stores them; Init() then chooses between the kill layout, which uses
 * separate widgets, and the message layout, which puts its whole text into the killer widget.
 * Init() ends by starting HideAndDestroy(), so it is meant to run once per line: a second call
 * would start a second routine on the same object.
 */
#include "game/ui/KillFeedUI.h"

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilder.h"
#include "game/core/GameData.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkHelper.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

template <class T>
T& AddWidget(const char* name, engine::Transform& parent) {
    return engine::UIBuilder::CreateElement(name, &parent).AddComponent<T>();
}

// The colour of a feed name: the highlight for the local player's own name, else its team's.
engine::Color NameColor(const std::string& name, Team team, const hv_GameData* data) {
    // Without the settings there is no highlight colour, so the local player's name takes its team
    // colour as well.
    if (data && name == realtime::Network::nickName()) return data->highLightColor;
    return hv_Extensions::GetTeamColor(team, 1.0f);
}

}  // namespace

hv_KillFeedUI& hv_KillFeedUI::Create(engine::Transform* parent) {
    engine::GameObject& line = engine::UIBuilder::CreateElement("KillFeedLine", parent);
    auto& ui = line.AddComponent<hv_KillFeedUI>();
    engine::Transform& t = line.transform();
    ui.KillerText = AddWidget<engine::Text>("Killer", t);
    ui.WeaponText = AddWidget<engine::Text>("Weapon", t);
    ui.WeaponIconImg = AddWidget<engine::Image>("WeaponIcon", t);
    ui.KillTypeImage = AddWidget<engine::Image>("HeadShot", t);
    ui.KilledText = AddWidget<engine::Text>("Killed", t);
    ui.Alpha = line.AddComponent<engine::CanvasGroup>();
    return ui;
}

void hv_KillFeedUI::Init(const KillFeed& feed) {
    const hv_GameData* data = hv_GameData::Instance();
    engine::Text* killer = KillerText.get();
    engine::Text* killed = KilledText.get();
    engine::Text* weapon = WeaponText.get();
    engine::Image* icon = WeaponIconImg.get();
    engine::Image* headShot = KillTypeImage.get();
    // Switches the widget's whole object and skips a missing widget, so a line lacking some parts
    // can still be filled.
    auto show = [](engine::Component* widget, bool on) {
        if (widget) widget->gameObject().SetActive(on);
    };
    if (feed.messageType == KillFeedMessageType::WeaponKillEvent) {
        if (killer) {
            killer->setText(engine::RichText::Escape(feed.Killer));
            killer->setColor(NameColor(feed.Killer, feed.KillerTeam, data));
        }
        // The victim is of the other side: in one-team modes (and without a side) of the killer's own.
        Team victimTeam = feed.KillerTeam;
        // A ready room whose mode cannot be read counts as FFA, so the victim keeps the killer's
        // side; with no ready room the two-team rule below applies.
        const bool oneTeam =
                hv_NetworkHelper::isRoomReady() &&
                hv_Extensions::GetGameMode(realtime::Network::room()).value_or(GameMode::FFA) == GameMode::FFA;
        // A killer of Team1 gives a victim of Team2, and the reverse. None has no opposite and is
        // kept.
        if (!oneTeam && feed.KillerTeam != Team::None)
            victimTeam = feed.KillerTeam == Team::Team1 ? Team::Team2 : Team::Team1;
        if (killed) {
            killed->setText(engine::RichText::Escape(feed.Killed));
            killed->setColor(NameColor(feed.Killed, victimTeam, data));
        }
        // Exactly one of the weapon name and the icon is shown. Without the settings byName is
        // false, so the icon widget is chosen and its sprite is left as it was.
        const bool byName = data && data->killFeedWeaponShowMode == KillFeedWeaponShowMode::WeaponName;
        show(weapon, byName);
        show(icon, !byName);
        if (data && byName && weapon) weapon->setText(engine::RichText::Escape(data->GetWeapon(feed.GunID).Name));
        if (data && !byName && icon) icon->setSprite(data->GetWeapon(feed.GunID).GunIcon);
        show(headShot, feed.HeadShot);
    } else {
        show(killer, true);
        show(killed, false);
        show(weapon, false);
        show(icon, false);
        show(headShot, false);
        if (killer) {
            // The colour is set by markup here because name and message share one widget and just
            // the name is tinted. Both parts are escaped first, so the tags in the format string
            // are the only ones read as markup.
            if (feed.messageType == KillFeedMessageType::TeamHighlightMessage)
                killer->setText(fmt::format("<color=#{0}>{1}</color> {2}",
                                            engine::ToHtmlStringRGB(hv_Extensions::GetTeamColor(feed.KillerTeam)),
                                            engine::RichText::Escape(feed.Killer),
                                            engine::RichText::Escape(feed.Message)));
            else
                killer->setText(engine::RichText::Escape(feed.Message));
        }
    }
    StartCoroutine(HideAndDestroy());
}

// After the wait the opacity drops by the frame time each frame, so a fade from 1 lasts about one
// second: 50 frames at 0.02 s. The group is fetched again after each frame because it may have
// gone meanwhile; without it the loop ends and the line is removed at once.
engine::Routine hv_KillFeedUI::HideAndDestroy() {
    co_await engine::WaitForSeconds(ShowTime);
    engine::CanvasGroup* alpha = Alpha.get();
    while (alpha && alpha->alpha() > 0.0f) {
        alpha->setAlpha(alpha->alpha() - engine::Time::deltaTime());
        co_await engine::NextFrame();
        alpha = Alpha.get();
    }
    engine::Destroy(gameObject());
}

}  // namespace game
