/*
 * Draws the waiting-room screen from the current room and passes its buttons on to hv_WaitingRoom,
 * which calls back here when players, marks or settings change. The room's properties are read
 * afresh on each refresh, so no copy can go stale. InstancePlayerList discards and rebuilds the
 * rows, while UpdateAllPlayersStates only touches the ready markers of the rows in
 * playerListCache. Show and Hide bracket a stay in the room, and Hide also empties that cache.
 */
#include "game/lobby/WaitingRoomUI.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "game/core/GameData.h"
#include "game/core/SceneInstance.h"
#include "game/lobby/WaitingPlayerUI.h"
#include "game/lobby/WaitingRoom.h"
#include "game/network/Extensions.h"
#include "game/network/PropertiesKeys.h"
#include "game/network/PropertyReaders.h"
#include "game/ui/PlayerText.h"
#include "game/ui/UIReferences.h"
#include "game/ui/WidgetRefs.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

void SetButtonLabel(engine::Button& button, const std::string& label) {
    if (auto* text = button.gameObject().GetComponentInChildren<engine::Text>(true)) text->setText(label);
}

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

}  // namespace

hv_WaitingRoomUI* hv_WaitingRoomUI::Instance() { return SceneInstance<hv_WaitingRoomUI>(); }

void hv_WaitingRoomUI::Show() {
    SetShown(Content, true);
    // The notice and the confirmation may still be open from an earlier stay, so they are closed
    // along with opening the screen.
    SetShown(LoadingMapUI, false);
    SetShown(LeaveConfirmUI, false);
    InstancePlayerList();
    UpdateRoomInfoUI();
}

void hv_WaitingRoomUI::Hide() {
    SetShown(Content, false);
    SetShown(LoadingMapUI, false);
    SetShown(LeaveConfirmUI, false);
    ClearRows();
}

// Reads the object's own active flag; a screen without Content counts as not shown.
bool hv_WaitingRoomUI::isShown() const {
    const auto* content = Content.get();
    return content && content->activeSelf();
}

void hv_WaitingRoomUI::ShowLoadingMap() { SetShown(LoadingMapUI, true); }

// ---------------------------------------------------------------------------------------------- rows

void hv_WaitingRoomUI::ClearRows() {
    for (const auto& row : playerListCache)
        if (hv_WaitingPlayerUI* r = row.get()) {
            // Hidden first, so that an old row cannot appear beside its replacement if the
            // destruction takes effect later.
            r->gameObject().SetActive(false);
            engine::Destroy(r->gameObject());
        }
    playerListCache.clear();
}

void hv_WaitingRoomUI::SetPlayerToList(realtime::NetworkPlayer player) {
    engine::GameObject* panel = PlayerListPanel.get();
    if (!panel) return;
    // The row becomes a child of the panel behind those already there, and InstancePlayerList
    // relies on that order to keep rows below their header.
    engine::GameObject* row = engine::Instantiate(WaitingPlayerTemplate, engine::Vector3(),
                                                  engine::Quaternion::identity(), &panel->transform());
    if (!row) return;
    row->SetActive(true);
    auto* info = row->GetComponentInChildren<hv_WaitingPlayerUI>(true);
    if (!info) return;
    info->SetInfo(player);
    // ClearRows and UpdateAllPlayersStates reach rows only through this cache.
    playerListCache.emplace_back(info);
}

void hv_WaitingRoomUI::InstancePlayerList() {
    // Done before the room check, so that a call outside a room leaves an empty list instead of
    // old rows.
    ClearRows();
    if (!realtime::Network::inRoom()) return;
    const std::vector<realtime::NetworkPlayer> players = realtime::Network::playerList();
    if (isOneTeamModeUpdate()) {
        for (const auto& header : PlayerListHeaders) SetShown(header, false);
        for (const realtime::NetworkPlayer player : players) {
            // The comparison keeps this from repeating forever: writing a side triggers
            // OnPlayerPropertiesUpdate, which rebuilds this list. On the next pass the side is
            // already All and nothing is written.
            if (realtime::Network::isMasterClient() && hv_Extensions::GetPlayerTeam(player) != Team::All)
                hv_Extensions::SetPlayerTeam(player, Team::All);
            SetPlayerToList(player);
        }
        return;
    }
    // Gives the order first header, Team1 rows, second header, Team2 rows. A player on neither
    // team gets no row until a side is written, and that update rebuilds the list.
    for (size_t side = 0; side < 2; ++side) {
        if (engine::GameObject* header = PlayerListHeaders[side].get()) {
            header->SetActive(true);
            header->transform().SetAsLastSibling();  // the second header follows the first team's rows
        }
        const Team team = side == 0 ? Team::Team1 : Team::Team2;
        for (const realtime::NetworkPlayer player : hv_Extensions::GetPlayersInTeam(players, team))
            SetPlayerToList(player);
    }
}

void hv_WaitingRoomUI::UpdateAllPlayersStates() {
    for (const auto& row : playerListCache)
        if (hv_WaitingPlayerUI* r = row.get()) r->UpdateState();
}

// ---------------------------------------------------------------------------------------------- room information

void hv_WaitingRoomUI::UpdateRoomInfoUI() {
    if (!realtime::Network::inRoom()) return;
    const realtime::RoomView room = realtime::Network::room();
    const realtime::Hashtable& props = room.customProperties();
    const hv_GameData* data = hv_GameData::Instance();
    constexpr std::string_view where = "room";

    // Escaping comes last, so that neither the limit of 64 nor the upper-casing can damage an
    // escape sequence.
    SetText(RoomNameText, engine::RichText::Escape(ToUpperAscii(OneLineText(room.name(), 64))));
    const std::string scene = ReadText(props, PropertiesKeys::SceneNameKey, where).value_or("");
    // Stays null when the settings are absent or list no such scene; the map name and preview are
    // then blanked rather than left from the previous room. If two entries share a RealSceneName,
    // the later one wins.
    const SceneInfo* map = nullptr;
    if (data)
        for (const SceneInfo& info : data->AllScenes)
            if (info.RealSceneName == scene) map = &info;
    SetText(MapNameText, map ? engine::RichText::Escape(ToUpperAscii(map->ShowName)) : std::string());
    if (auto* preview = MapPreview.get()) preview->setSprite(map ? map->Preview : std::string());

    const GameMode mode = GetGameModeUpdated();
    SetText(GameModeText, engine::RichText::Escape(ToUpperAscii(hv_Extensions::GetName(mode))));
    // The property is in seconds and the label in whole minutes: 600 shows as 10:00, and a missing
    // value as 0:00.
    SetText(TimeText, fmt::format("{}:00", ReadIntOr(props, PropertiesKeys::TimeRoomKey, 0, where) / 60));
    SetText(BotsText,
            fmt::format("BOTS: {}", OnOff(ReadBool(props, PropertiesKeys::WithBotsKey, where).value_or(false))));
    SetText(FriendlyFireText,
            fmt::format("FRIENDLY FIRE: {}",
                        OnOff(ReadBool(props, PropertiesKeys::RoomFriendlyFire, where).value_or(false))));
    const GameModesEnabled* row = hv_Extensions::GetModeInfo(mode);
    const int32_t goal = ReadIntOr(props, PropertiesKeys::RoomGoal, 0, where);
    // A mode without an entry has no goal name, so the bare number is shown.
    SetText(GoalText, row ? fmt::format("{} {}", goal, engine::RichText::Escape(ToUpperAscii(row->GoalName)))
                          : std::to_string(goal));

    const bool master = realtime::Network::isMasterClient();
    // The two buttons exclude each other: the master sees start, and everybody else sees ready.
    if (auto* start = readyButtons[0].get()) start->gameObject().SetActive(master);
    if (auto* ready = readyButtons[1].get()) {
        ready->gameObject().SetActive(!master);
        const hv_WaitingRoom* waiting = hv_WaitingRoom::Instance();
        SetButtonLabel(*ready, waiting && waiting->isLocalReady() ? "CANCEL" : "READY");
    }
    UpdatePlayerCount();
}

void hv_WaitingRoomUI::UpdatePlayerCount() {
    if (!realtime::Network::inRoom()) return;
    const realtime::RoomView room = realtime::Network::room();
    const GameModesEnabled* row = hv_Extensions::GetModeInfo(GetGameModeUpdated());
    // A mode without an entry counts as needing one player.
    const int required = row ? row->RequiredPlayersToStart : 1;
    const int count = room.playerCount();
    auto* start = readyButtons[0].get();
    // Below two there is nothing to wait for, so the label leaves the requirement out and the
    // master may start alone.
    if (required < 2) {
        SetText(PlayerCountText, fmt::format("{0} PLAYERS ({1} MAX)", count, room.maxPlayers()));
        if (start) start->setInteractable(realtime::Network::isMasterClient());
        return;
    }
    SetText(PlayerCountText, fmt::format("{0} OF {2} PLAYERS ({1} MAX)", count, room.maxPlayers(), required));
    // With 4 required and room for 8, three players show "3 OF 4 PLAYERS (8 MAX)" and start stays
    // disabled; the fourth enables it for the master.
    if (start) start->setInteractable(realtime::Network::isMasterClient() && count >= required);
}

// ---------------------------------------------------------------------------------------------- buttons

void hv_WaitingRoomUI::SetLocalReady() {
    hv_WaitingRoom* waiting = hv_WaitingRoom::Instance();
    if (!waiting) return;
    waiting->SetLocalPlayerReady();
    // Read after the flip, so the label names what the next press will do.
    if (auto* ready = readyButtons[1].get()) SetButtonLabel(*ready, waiting->isLocalReady() ? "CANCEL" : "READY");
}

void hv_WaitingRoomUI::MasterStartTheGame() {
    if (!realtime::Network::isMasterClient()) return;
    if (hv_WaitingRoom* waiting = hv_WaitingRoom::Instance()) waiting->StartGame();
}

void hv_WaitingRoomUI::LeaveRoom(bool comfirmed) {
    // The leave button passes false and only opens the question; the confirmation passes true,
    // closes it and starts the fade and the leave.
    if (!comfirmed) {
        SetShown(LeaveConfirmUI, true);
        return;
    }
    SetShown(LeaveConfirmUI, false);
    if (hv_WaitingRoom* waiting = hv_WaitingRoom::Instance()) waiting->Leave();
}

}  // namespace game
