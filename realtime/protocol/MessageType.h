#pragma once
#include <cstdint>

namespace realtime {

/// The first element of every frame. Numbers are part of the protocol: never renumber, only add.
enum class MessageType : uint8_t {
    // Room service, client to server.
    Connect = 1,
    JoinLobby = 2,
    LeaveLobby = 3,
    GetLobbyStats = 4,
    CreateRoom = 5,
    JoinRoom = 6,
    JoinRandomRoom = 7,
    JoinOrCreateRoom = 8,
    LeaveRoom = 9,
    SetProperties = 10,
    SetRoomFlags = 11,
    RaiseEvent = 12,
    SetMasterClient = 13,
    FindFriends = 14,
    StaffLogin = 15,
    RedeemTicket = 20,

    // Both services, client to server.
    Ping = 30,

    // Room service, server to client.
    ConnectResult = 40,
    LobbyJoined = 41,
    LobbyLeft = 42,
    LobbyStats = 43,
    RoomList = 44,
    RoomListUpdate = 45,
    RoomJoined = 46,
    RoomLeft = 47,
    PlayerJoined = 48,
    PlayerLeft = 49,
    MasterClientSwitched = 50,
    PropertiesChanged = 51,
    RoomFlagsChanged = 52,
    EventData = 53,
    FriendsResult = 54,
    OperationError = 55,
    StaffLoginResult = 56,
    RoomRedirect = 60,

    // Both services, server to client.
    Pong = 70,
    DisconnectNotice = 71,

    // Chat service, client to server.
    ChatConnect = 80,
    ChatSubscribe = 81,
    ChatUnsubscribe = 82,
    ChatPublish = 83,
    ChatPrivateMessage = 84,
    ChatSetStatus = 85,

    // Chat service, server to client.
    ChatConnectResult = 100,
    ChatSubscribed = 101,
    ChatUnsubscribed = 102,
    ChatMessages = 103,
    ChatPrivateMessageReceived = 104,
    ChatStatusUpdate = 105,
    ChatError = 106,
};

/// The enumerator's name, or "?" for an unknown number.
const char* ToString(MessageType type);
bool IsValid(MessageType type);

enum class ServiceKind : uint8_t { Common, Room, Chat };
enum class MessageDirection : uint8_t { ClientToServer, ServerToClient };
const char* ToString(ServiceKind service);
const char* ToString(MessageDirection direction);

/// Which service a message belongs to (Common: Ping, Pong, DisconnectNotice serve both).
ServiceKind ServiceOf(MessageType type);
MessageDirection DirectionOf(MessageType type);
/// True when a server of the given service accepts this type from a client (servers refuse the rest as
/// InvalidOperation: a client can never send, for example, an EventData that names another sender).
bool IsClientMessageFor(ServiceKind service, MessageType type);

/// The transport lane a message travels on.
enum class DeliveryLane : uint8_t {
    Reliable,    // reliable and ordered per connection
    Unreliable,  // unreliable and sequenced: late frames are dropped, never reordered
};
const char* ToString(DeliveryLane lane);

}  // namespace realtime
