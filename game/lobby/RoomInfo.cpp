/*
 * Builds a room-list row in code and fills it from a decoded listing. Build creates the widgets
 * but leaves them blank, so GetInfo has to follow; it also stores the room that a click on the
 * join button later hands to the lobby.
 */
#include "game/lobby/RoomInfo.h"

#include <fmt/format.h>

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilder.h"
#include "game/lobby/Lobby.h"
#include "game/network/Extensions.h"

namespace game {

namespace {

engine::Text& AddLabel(engine::GameObject& row, const char* name) {
    return engine::UIBuilder::CreateElement(name, &row.transform()).AddComponent<engine::Text>();
}

}  // namespace

hv_RoomInfo& hv_RoomInfo::Build(engine::Transform& parent) {
    engine::GameObject& row = engine::UIBuilder::CreateElement("RoomRow", &parent);
    auto& info = row.AddComponent<hv_RoomInfo>();
    info.RoomNameText = &AddLabel(row, "RoomName");
    info.MapNameText = &AddLabel(row, "MapName");
    info.GameModeText = &AddLabel(row, "GameMode");
    info.PlayersText = &AddLabel(row, "Players");
    info.GoalText = &AddLabel(row, "Goal");
    info.MaxPingText = &AddLabel(row, "MaxPing");
    info.PrivateUI = &engine::UIBuilder::CreateElement("Private", &row.transform());
    info.FullUI = &engine::UIBuilder::CreateElement("Full", &row.transform());
    auto& join = engine::UIBuilder::CreateElement("JoinButton", &row.transform()).AddComponent<engine::Button>();
    // The listener holds a Ref instead of the row itself, so a click arriving after the row was
    // destroyed finds null and does nothing.
    join.onClick.AddListener([ref = engine::Ref<hv_RoomInfo>(&info)] {
        if (hv_RoomInfo* i = ref.get()) i->JoinRoom();
    });
    info.JoinButton = &join;
    return info;
}

bool hv_RoomInfo::isFull(const realtime::RoomListing& room) {
    // 8 of 8 is full; a maximum of 0 means no limit, so such a room never is.
    return room.maxPlayers > 0 && room.playerCount >= room.maxPlayers;
}

void hv_RoomInfo::GetInfo(const RoomProperties& room) {
    // The row keeps its own copy because the caller's decoded room is gone after the list is
    // built. JoinRoom therefore sends the room as it was last listed.
    cacheInfo = room;
    auto set = [](const engine::Ref<engine::Text>& label, const std::string& text) {
        if (engine::Text* t = label.get()) t->setText(text);
    };
    set(RoomNameText, room.displayRoomName());
    set(MapNameText, room.displayMapName());
    set(GameModeText, std::string(ToString(room.gameMode)));
    set(PlayersText, fmt::format("{}/{}", room.room.playerCount, room.room.maxPlayers));
    // A mode without an entry shows the bare goal number, with no unit.
    const GameModesEnabled* row = hv_Extensions::GetModeInfo(room.gameMode);
    set(GoalText, row ? fmt::format("{} {}", room.goal, row->GoalName) : std::to_string(room.goal));
    set(MaxPingText, fmt::format("{} ms", room.maxPing));
    if (engine::GameObject* p = PrivateUI.get()) p->SetActive(room.isPrivate());
    const bool full = isFull(room.room);
    // The button and the full marker take opposite states from one result, so exactly one of them
    // shows.
    if (engine::Button* b = JoinButton.get()) b->gameObject().SetActive(!full);
    if (engine::GameObject* f = FullUI.get()) f->SetActive(full);
}

void hv_RoomInfo::JoinRoom() {
    if (hv_Lobby* lobby = hv_Lobby::Instance()) lobby->JoinListedRoom(cacheInfo);
}

}  // namespace game
