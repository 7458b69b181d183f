/*
 * Answers questions about the room, its players and their networked views from the world's room
 * client, giving an empty or default answer when there is none. Teams and game modes come from
 * custom properties through ReadText and ReadEnumName, so a refused value looks the same as a
 * missing one. GetGameMode and GetGameModeUpdated share ReadRoomGameMode and write the same
 * mGameMode, which keeps its last value when a read yields nothing.
 */
#include "game/network/NetworkHelper.h"

#include <fmt/format.h>

#include "engine/core/World.h"
#include "engine/scene/GameObject.h"
#include "game/network/NetworkAccess.h"
#include "game/network/PropertiesKeys.h"
#include "game/network/PropertyReaders.h"
#include "realtime/scene/NetworkView.h"

namespace game {

std::optional<std::string> hv_NetworkHelper::myTeam() {
    const realtime::RoomClient* client = FindRoomClient();
    if (!client) return std::nullopt;
    const realtime::Player local = client->localPlayer();
    return ReadText(local.customProperties, PropertiesKeys::TeamKey, "local player");
}

bool hv_NetworkHelper::isRoomReady() {
    const realtime::RoomClient* client = FindRoomClient();
    // Unlike isConnected() below, this does not ask offlineMode(), and it also needs a joined
    // room.
    return client && client->isConnected() && client->inRoom();
}

bool hv_NetworkHelper::isConnected() {
    const realtime::RoomClient* client = FindRoomClient();
    return client && (client->offlineMode() || client->isConnected());
}

engine::Transform& hv_NetworkHelper::Root() const { return transform().root(); }

engine::Transform* hv_NetworkHelper::Parent() const { return transform().parent(); }

engine::GameObject* hv_NetworkHelper::FindPlayerRoot(int32_t view) {
    realtime::NetworkView* found = FindPlayerView(view);
    return found ? &found->gameObject() : nullptr;
}

realtime::NetworkView* hv_NetworkHelper::FindPlayerView(int32_t view) {
    if (!FindRoomClient()) return nullptr;  // no networking in this world, so no views registered
    return realtime::NetworkView::Find(view);
}

realtime::NetworkView* hv_NetworkHelper::GetNetworkView(const engine::GameObject& obj) {
    if (auto* own = obj.GetComponent<realtime::NetworkView>()) return own;
    return obj.GetComponentInChildren<realtime::NetworkView>(true);
}

engine::GameObject* hv_NetworkHelper::FindPlayerObject(realtime::NetworkPlayer player) {
    const std::string nick = player.NickName();
    // An empty name would otherwise match the first active object that has no name.
    if (nick.empty()) return nullptr;
    // An exact name match: a nick name is another player's text and is never taken as a path.
    engine::GameObject* found = nullptr;
    engine::World::current().ForEachObject([&](engine::GameObject& object) {
        // Returning true goes on to the next object and false ends the walk. Objects being
        // destroyed are passed over, so the caller is not handed one that is about to go.
        if (!object.activeInHierarchy() || object.isDestroying() || object.name() != nick) return true;
        found = &object;
        return false;
    });
    return found;
}

std::optional<std::string> hv_NetworkHelper::GetTeam(realtime::NetworkPlayer player) {
    if (player.isNone() || !isConnected()) return std::nullopt;
    const std::optional<realtime::Player> record = player.Get();
    if (!record) return std::nullopt;
    // The label only goes into the warning text. With the actor number in it, the same bad value
    // from two players is logged once for each.
    return ReadText(record->customProperties, PropertiesKeys::TeamKey, fmt::format("player #{}", record->actorNumber));
}

Team hv_NetworkHelper::GetTeamEnum(realtime::NetworkPlayer player) {
    const std::optional<std::string> team = GetTeam(player);
    // An empty optional equals no text, so a missing team falls through both tests to All.
    if (team == "Team2") return Team::Team2;
    if (team == "Team1") return Team::Team1;
    return Team::All;
}

std::optional<GameMode> hv_NetworkHelper::ReadRoomGameMode() const {
    const realtime::RoomClient* client = FindRoomClient();
    if (!client || !isConnected() || !client->inRoom()) return std::nullopt;
    return ReadEnumName<GameMode>(client->currentRoom().customProperties(), PropertiesKeys::GameModeKey, "room");
}

GameMode hv_NetworkHelper::GetGameMode() {
    // Once the flag is set, the room is not asked again. A read that finds no mode leaves the flag
    // unset, so the next call tries again.
    if (GameModeDownloaded || !isRoomReady()) return mGameMode;
    if (const std::optional<GameMode> mode = ReadRoomGameMode()) {
        mGameMode = *mode;
        GameModeDownloaded = true;
    }
    return mGameMode;
}

GameMode hv_NetworkHelper::GetGameModeUpdated() {
    // Leaves GameModeDownloaded alone, yet the new value is also what a GetGameMode() that already
    // has its mode returns from then on.
    if (const std::optional<GameMode> mode = ReadRoomGameMode()) mGameMode = *mode;
    return mGameMode;
}

std::string hv_NetworkHelper::LocalName() {
    const realtime::RoomClient* client = FindRoomClient();
    if (!client || !isConnected()) return "None";
    return client->localPlayer().nickName;
}

const std::vector<realtime::NetworkPlayer>& hv_NetworkHelper::GetPlayersInTeam(const std::string& team) {
    std::vector<realtime::NetworkPlayer> players;
    const realtime::RoomClient* client = FindRoomClient();
    if (client && client->inRoom())
        for (const realtime::Player& player : client->currentRoom().players()) {
            const std::optional<std::string> text = ReadText(player.customProperties, PropertiesKeys::TeamKey,
                                                             fmt::format("player #{}", player.actorNumber));
            // A player without a team text never matches, not even when `team` is empty.
            if (text == team) players.emplace_back(player.actorNumber);
        }
    // Replaces the previous result, so a reference kept from an earlier call on this component now
    // shows the new list.
    PlayerList = std::move(players);
    return PlayerList;
}

}  // namespace game
