#pragma once
// The public header of realtime/scene: the bridge between the engine and the room service. Networked views
// and behaviours, networked instantiation and destruction, remote calls, state streams, smoothers, and the
// Network facade over the current world's NetworkSystem.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "realtime/client/Client.h"
#include "realtime/scene/NetworkBehaviour.h"
#include "realtime/scene/NetworkConfig.h"
#include "realtime/scene/NetworkPlayer.h"
#include "realtime/scene/NetworkStream.h"
#include "realtime/scene/NetworkSystem.h"
#include "realtime/scene/NetworkTransformSmoother.h"
#include "realtime/scene/NetworkTypes.h"
#include "realtime/scene/NetworkView.h"
#include "realtime/scene/RpcRegistry.h"
#include "realtime/scene/RpcValue.h"
#include "realtime/scene/TransformSmoothing.h"

namespace engine {
class GameObject;
}

namespace realtime {

/// The networking of the current world (World::current()), as static functions. Every query works outside
/// rooms and in offline mode, where the local player (actor 1) is the master of a local room.
class Network {
public:
    /// The current world's NetworkSystem (created on first use) and its room client.
    static NetworkSystem& system();
    static RoomClient& client();
    /// Sets up the current world's networking (see NetworkConfig).
    static void Configure(NetworkConfig config);

    // ---- Session ----
    /// A session exists (connecting and joining count; offline mode counts).
    static bool isConnected();
    static bool isConnectedAndReady();
    static bool inLobby();
    static bool inRoom();
    static ConnectionState connectionState();
    static Result<void> ConnectUsingSettings();
    static void Disconnect();
    static bool offlineMode();
    /// On: a local session without server (then create a room as usual); off: ends it.
    static Result<void> setOfflineMode(bool offline);
    static const std::string& nickName();
    /// Takes effect from the next connect.
    static void setNickName(std::string nickName);
    /// The server's clock in seconds (offline: since offline mode started).
    static double time();
    /// Round trip to the server, milliseconds.
    static int ping();

    // ---- Rooms ----
    static Result<void> JoinLobby();
    static Result<void> CreateRoom(const std::string& roomName, const RoomOptions& options = {});
    static Result<void> JoinRoom(const std::string& roomName, const std::string& password = {});
    static Result<void> JoinOrCreateRoom(const std::string& roomName, const RoomOptions& options = {});
    static Result<void> JoinRandomRoom(const Hashtable& expectedProperties = {}, int32_t expectedMaxPlayers = 0);
    static Result<void> LeaveRoom(bool becomeInactive = false);
    /// The current room (invalid outside rooms).
    static RoomView room();
    static bool isMasterClient();
    /// The local player; none outside rooms.
    static NetworkPlayer localPlayer();
    /// The master; none outside rooms.
    static NetworkPlayer masterClient();
    /// Active players in ascending actor number (the same order on every client).
    static std::vector<NetworkPlayer> playerList();
    /// Active players other than the local one, ascending.
    static std::vector<NetworkPlayer> otherPlayers();
    /// The player with this actor number when active in the room; none otherwise.
    static NetworkPlayer GetPlayer(int32_t actorNumber);
    /// The first active player with this nick name; none otherwise.
    static NetworkPlayer FindPlayerByNickName(std::string_view nickName);
    /// Registers a receiver of the room client's callbacks (it must stay alive until removed).
    static void AddCallbackTarget(ClientListener* listener);
    static void RemoveCallbackTarget(ClientListener* listener);
    /// A game event (codes below 200; 200..255 belong to this layer and are refused).
    static Result<void> RaiseEvent(uint8_t code, const Value& content, const RaiseEventOptions& options = {});

    // ---- The message queue ----
    static bool isMessageQueueRunning();
    /// false holds incoming messages in order (from the next one, also inside a callback); true lets them flow
    /// from the next dispatch on.
    static void setMessageQueueRunning(bool running);
    /// Holds the queue, loads the scene at the end of this frame and lets the held messages into the new scene
    /// after its first frame. False for an unknown scene.
    static bool LoadLevel(const std::string& sceneName);

    // ---- Objects ----
    /// Builds the template here (returned at once, view ids and owner bound before creation hooks) and on
    /// every other client; cached for later joiners until destroyed or until the owner leaves (when the room
    /// cleans up). Null (logged) when it cannot.
    static engine::GameObject* Instantiate(std::string_view templateName, const engine::Vector3& position,
                                           const engine::Quaternion& rotation, uint8_t group = 0,
                                           const ValueArray& instantiationData = {});
    /// As Instantiate for an object owned by the room (master only); it stays when its creator leaves.
    static engine::GameObject* InstantiateRoomObject(std::string_view templateName, const engine::Vector3& position,
                                                     const engine::Quaternion& rotation, uint8_t group = 0,
                                                     const ValueArray& instantiationData = {});
    /// Destroys a networked object on every client (as it is on each at that moment) and removes its cached
    /// instantiation and buffered calls. False (logged) when refused.
    static bool Destroy(engine::GameObject& object);
    static void DestroyPlayerObjects(NetworkPlayer player);
    /// Removes a view's buffered calls (its controller or the master).
    static bool RemoveRPCs(const NetworkView& view);
    /// Removes the buffered calls a player sent (the player itself or the master).
    static bool RemoveRPCs(NetworkPlayer player);

    // ---- Streams ----
    static int serializationRate();
    /// Records per second, 1..100 (default 10).
    static void setSerializationRate(int perSecond);
};

}  // namespace realtime
