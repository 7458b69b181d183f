/*
 * Settles once, in Awake, whether the object is the player's own body or a remote copy, then sets
 * its scripts, child objects, tag, side and name to match. The remote branch also announces the
 * copy through the event handler and records this in m_announced, which OnDestroy reads to send
 * the matching removal. The local branch may leave a coroutine running that flashes the arms.
 */
#include "game/player/PlayerSettings.h"

#include "engine/physics/Layers.h"
#include "game/core/EventHandler.h"
#include "game/network/Extensions.h"
#include "realtime/scene/NetworkView.h"

namespace game {

void hv_PlayerSettings::Awake() {
    // While the room is not ready the local branch is taken even if isLocal() is false.
    if (isLocal() || !isRoomReady())
        LocalPlayer();
    else
        RemotePlayer();
}

void hv_PlayerSettings::LocalPlayer() {
    gameObject().setName(LocalName());

    const std::optional<std::string> team = myTeam();
    const bool team1 = team && *team == "Team1";
    // A missing or different team name gives Team::All, yet the arms below then get the Team2
    // textures.
    m_Team = team1 ? Team::Team1 : (team && *team == "Team2") ? Team::Team2 : Team::All;
    if (m_hands.SlevesMat) m_hands.SlevesMat->setMainTexture(team1 ? m_hands.SlevesTeam1 : m_hands.SlevesTeam2);
    if (m_hands.GlovesMat) m_hands.GlovesMat->setMainTexture(team1 ? m_hands.GlovesTeam1 : m_hands.GlovesTeam2);
    if (m_hands.SlevesMat && m_hands.GlovesMat && m_hands.useEffect &&
        m_hands.SlevesMat->HasProperty(engine::Material::ColorProperty) &&
        m_hands.GlovesMat->HasProperty(engine::Material::ColorProperty))
        StartCoroutine(FlashHands());

    for (const engine::Ref<engine::Behaviour>& script : RemoteOnlyScripts)
        if (script) script->setEnabled(false);
    if (RemoteObjects) RemoteObjects->SetActive(false);
    gameObject().setTag(std::string(LocalTag));
}

void hv_PlayerSettings::RemotePlayer() {
    for (const engine::Ref<engine::Behaviour>& script : LocalOnlyScripts)
        if (script) script->setEnabled(false);
    if (LocalObjects) LocalObjects->SetActive(false);
    const realtime::NetworkView* view = View();
    const realtime::NetworkPlayer owner = view ? view->owner() : realtime::NetworkPlayer();
    m_Team = hv_Extensions::GetPlayerTeam(owner);
    gameObject().setTag(std::string(RemoteTag));
    gameObject().setLayer(engine::LayerMask::NameToLayer("Ignore Raycast"));
    // Named before the announcement: the registry and the kill feed know the copy by its owner's nick name.
    const std::string nick = owner.NickName();
    if (!nick.empty()) gameObject().setName(nick);
    hv_EventHandler::OnRemoteActorChange(transform(), true, true);
    m_announced = true;
}

void hv_PlayerSettings::OnDestroy() {
    // A local body never sets the flag, so it sends no removal.
    if (m_announced) hv_EventHandler::OnRemoteActorChange(transform(), false, true);
}

void hv_PlayerSettings::TintHands(const engine::Color& color) {
    if (m_hands.SlevesMat) m_hands.SlevesMat->setColor(color);
    if (m_hands.GlovesMat) m_hands.GlovesMat->setColor(color);
}

// Eight rounds of two 0.25 s waits last 4 s. Each round ends on HandsInitColor, so the arms are
// left in that colour.
engine::Routine hv_PlayerSettings::FlashHands() {
    for (int i = 0; i < FlashCount; ++i) {
        co_await engine::WaitForSeconds(FlashHalfPeriod);
        TintHands(m_hands.mBettewColor);
        co_await engine::WaitForSeconds(FlashHalfPeriod);
        TintHands(m_hands.HandsInitColor);
    }
}

}  // namespace game
