/*
 * Forwards static calls to the networking of whichever world is current and keeps no state of its
 * own. Session, room, event and queue calls go to the room client, while object, level-loading and
 * rate calls go to the NetworkSystem that hands out that client. Both are looked up again on every
 * call, so a call made after the current world changes reaches the new world's session. Little is
 * decided at this level: room players become actor-number handles, and reserved event codes are
 * turned away before they reach the client.
 */
#include "realtime/scene/Network.h"

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/scene/GameObject.h"

namespace realtime {

// Since the system is created on first use, even a plain query such as isConnected() can bring it
// into being. NetworkPlayer's look-ups go through FindSystem and a null check instead.
NetworkSystem& Network::system() { return engine::World::current().System<NetworkSystem>(); }
RoomClient& Network::client() { return system().client(); }
void Network::Configure(NetworkConfig config) { system().Configure(std::move(config)); }

bool Network::isConnected() { return client().isConnected(); }
bool Network::isConnectedAndReady() { return client().isConnectedAndReady(); }
bool Network::inLobby() { return client().inLobby(); }
bool Network::inRoom() { return client().inRoom(); }
ConnectionState Network::connectionState() { return client().state(); }
Result<void> Network::ConnectUsingSettings() { return client().ConnectUsingSettings(); }
void Network::Disconnect() { client().Disconnect(); }
bool Network::offlineMode() { return client().offlineMode(); }
Result<void> Network::setOfflineMode(bool offline) { return client().SetOfflineMode(offline); }
// Hands back a reference rather than a copy, so a caller that needs the text across a later
// setNickName must copy it.
const std::string& Network::nickName() { return client().nickName(); }
void Network::setNickName(std::string nickName) { client().setNickName(std::move(nickName)); }
double Network::time() { return client().serverTime(); }
int Network::ping() { return client().ping(); }

Result<void> Network::JoinLobby() { return client().JoinLobby(); }
Result<void> Network::CreateRoom(const std::string& roomName, const RoomOptions& options) {
    return client().CreateRoom(roomName, options);
}
Result<void> Network::JoinRoom(const std::string& roomName, const std::string& password) {
    return client().JoinRoom(roomName, password);
}
Result<void> Network::JoinOrCreateRoom(const std::string& roomName, const RoomOptions& options) {
    return client().JoinOrCreateRoom(roomName, options);
}
Result<void> Network::JoinRandomRoom(const Hashtable& expectedProperties, int32_t expectedMaxPlayers) {
    return client().JoinRandomRoom(expectedProperties, expectedMaxPlayers);
}
Result<void> Network::LeaveRoom(bool becomeInactive) { return client().LeaveRoom(becomeInactive); }

RoomView Network::room() { return client().currentRoom(); }
bool Network::isMasterClient() { return client().isMasterClient(); }
// A number of zero or less makes a handle that reads as none, so neither this nor masterClient()
// needs a room check of its own.
NetworkPlayer Network::localPlayer() { return NetworkPlayer(system().localActorNumber()); }
NetworkPlayer Network::masterClient() { return NetworkPlayer(system().masterActorNumber()); }

std::vector<NetworkPlayer> Network::playerList() {
    std::vector<NetworkPlayer> out;
    // The room view is invalid outside rooms, so this must come before currentRoom() is read. The
    // loop keeps the order of players() and does no sorting itself.
    if (!client().inRoom()) return out;
    for (const Player& player : client().currentRoom().players()) out.emplace_back(player.actorNumber);
    return out;
}

// Filters playerList() by number: with local actor 3, the list 1, 3, 4 becomes 1, 4. Outside rooms
// the list is already empty, so the value of the local number does not matter there.
std::vector<NetworkPlayer> Network::otherPlayers() {
    std::vector<NetworkPlayer> out;
    const int32_t local = system().localActorNumber();
    for (NetworkPlayer player : playerList())
        if (player.actorNumber() != local) out.push_back(player);
    return out;
}

// An inactive player gives none here, although a handle built directly from the same number can
// still find that player through Get().
NetworkPlayer Network::GetPlayer(int32_t actorNumber) {
    return system().IsActorActive(actorNumber) ? NetworkPlayer(actorNumber) : NetworkPlayer();
}

NetworkPlayer Network::FindPlayerByNickName(std::string_view nickName) {
    if (!client().inRoom()) return {};
    // The match is exact and case-sensitive. Nick names need not be unique: if actors 2 and 5
    // share one, actor 2 is returned because it comes first in the list.
    for (const Player& player : client().currentRoom().players())
        if (player.nickName == nickName) return NetworkPlayer(player.actorNumber);
    return {};
}

void Network::AddCallbackTarget(ClientListener* listener) { client().AddListener(listener); }
void Network::RemoveCallbackTarget(ClientListener* listener) { client().RemoveListener(listener); }

Result<void> Network::RaiseEvent(uint8_t code, const Value& content, const RaiseEventOptions& options) {
    // Refused before the client sees it, so nothing is sent: code 199 passes, 200 is logged and
    // returned as InvalidArgument. The uint8_t type already caps codes at 255, so one comparison
    // covers the whole reserved range.
    if (code >= FirstReservedEventCode) {
        engine::Debug::LogError(fmt::format("Network.RaiseEvent: code {} is reserved for the networking layer", code));
        return Result<void>::Fail(ErrorCode::InvalidArgument, fmt::format("event code {} is reserved", code));
    }
    return client().RaiseEvent(code, content, options);
}

bool Network::isMessageQueueRunning() { return client().isMessageQueueRunning(); }
void Network::setMessageQueueRunning(bool running) { client().SetMessageQueueRunning(running); }
bool Network::LoadLevel(const std::string& sceneName) { return system().LoadLevel(sceneName); }

engine::GameObject* Network::Instantiate(std::string_view templateName, const engine::Vector3& position,
                                         const engine::Quaternion& rotation, uint8_t group,
                                         const ValueArray& instantiationData) {
    // The final argument tells the two kinds of object apart: false makes it the player's, true in
    // InstantiateRoomObject makes it the room's. Callers must check the result for null.
    return system().Instantiate(templateName, position, rotation, group, instantiationData, false);
}

engine::GameObject* Network::InstantiateRoomObject(std::string_view templateName, const engine::Vector3& position,
                                                   const engine::Quaternion& rotation, uint8_t group,
                                                   const ValueArray& instantiationData) {
    return system().Instantiate(templateName, position, rotation, group, instantiationData, true);
}

bool Network::Destroy(engine::GameObject& object) { return system().Destroy(object); }
void Network::DestroyPlayerObjects(NetworkPlayer player) { system().DestroyPlayerObjects(player); }
// The argument type picks what is removed: a view selects the calls buffered for one object, a
// player those sent by one actor.
bool Network::RemoveRPCs(const NetworkView& view) { return system().RemoveRpcs(view); }
bool Network::RemoveRPCs(NetworkPlayer player) { return system().RemoveRpcs(player); }

int Network::serializationRate() { return system().serializationRate(); }
void Network::setSerializationRate(int perSecond) { system().setSerializationRate(perSecond); }

}  // namespace realtime
