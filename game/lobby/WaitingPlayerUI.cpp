/*
 * Fills one row of the waiting-room list from a player and keeps that player for the later calls.
 * UpdateState looks the stored actor number up in the waiting room's ready list, and Kick hands
 * the stored player to the network events, so SetInfo has to run before either of them.
 */
#include "game/lobby/WaitingPlayerUI.h"

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/GameData.h"
#include "game/lobby/WaitingRoom.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkEvents.h"
#include "game/ui/PlayerText.h"
#include "realtime/scene/Network.h"

namespace game {

void hv_WaitingPlayerUI::SetInfo(realtime::NetworkPlayer player) {
    ThisPlayer = player;
    if (auto* name = NameText.get()) name->setText(DisplayPlayerText(player.NickName(), MaxShownNameLength));
    if (auto* team = TeamColorImg.get())
        team->setColor(hv_Extensions::GetTeamColor(hv_Extensions::GetPlayerTeam(player)));
    if (auto* master = MasterClientUI.get()) master->SetActive(player.IsMasterClient());
    const hv_GameData* data = hv_GameData::Instance();
    // Decided only when the row is filled, so a change of master needs SetInfo again to show or
    // hide the button.
    const bool canKick = data && data->MasterCanKickPlayers && !player.IsLocal() && realtime::Network::isMasterClient();
    if (auto* kick = KickButton.get()) kick->gameObject().SetActive(canKick);
    if (auto* level = LevelImg.get()) level->gameObject().SetActive(false);
    UpdateState();
}

void hv_WaitingPlayerUI::UpdateState() {
    const hv_WaitingRoom* room = hv_WaitingRoom::Instance();
    if (auto* ready = ReadyUI.get()) ready->SetActive(room && room->isReady(ThisPlayer.actorNumber()));
}

void hv_WaitingPlayerUI::Kick() {
    hv_NetworkEvents* events = hv_NetworkEvents::Instance();
    if (!events) {
        engine::Debug::LogWarning("Kick: no network events in this application.");
        return;
    }
    // Asked again at the click, because the button's visibility dates from the last SetInfo.
    if (realtime::Network::isMasterClient()) events->KickPlayer(ThisPlayer);
}

}  // namespace game
