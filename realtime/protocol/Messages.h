#pragma once
// Every message of the room and chat services, and AnyMessage, the variant the codec reads and writes.
//
// Each struct has one field list, `template <class V> bool Visit(V& v)`, that the codec runs to write,
// read, measure and describe it, so the four can never drift. A visitor offers (all return false to stop):
//   Bool(name, bool&)                         UInt8(name, uint8_t&, max = 255)
//   Int(name, int32_t&, min, max)             UInt(name, uint32_t&, min, max)
//   Double(name, double&)  (finite)           Enum(name, E&)  (IsValid(E) must hold)
//   Text(name, string&, maxBytes, minBytes=0) Secret(name, string&, maxBytes)  (masked in logs)
//   TextList(name, vector<string>&, maxCount, maxBytes, minBytes=0)
//   IntList(name, vector<int32_t>&, maxCount, min, max)
//   Table(name, Hashtable&)   Any(name, Value&, maxEncodedBytes = 0: only the frame limit)
//   Object(name, T&)  (nested struct)         List(name, vector<T>&, maxCount)  (nested structs)
//   Optional(name, optional<T>&, inner)       (nil on the wire when absent)
// On the wire a struct is a msgpack array of its fields in Visit order; a frame is [type, fields...].
#include <string>
#include <variant>

#include "realtime/protocol/MessageType.h"
#include "realtime/protocol/MessagesChat.h"
#include "realtime/protocol/MessagesCluster.h"
#include "realtime/protocol/MessagesConnection.h"
#include "realtime/protocol/MessagesErrors.h"
#include "realtime/protocol/MessagesEvents.h"
#include "realtime/protocol/MessagesProperties.h"
#include "realtime/protocol/MessagesRoom.h"
#include "realtime/protocol/MessagesStaff.h"

namespace realtime {

using AnyMessage = std::variant<
        // room service, client to server
        Connect, JoinLobby, LeaveLobby, GetLobbyStats, CreateRoom, JoinRoom, JoinRandomRoom, JoinOrCreateRoom,
        LeaveRoom, SetProperties, SetRoomFlags, RaiseEvent, SetMasterClient, FindFriends, StaffLogin,
        RedeemTicket,
        // both services
        Ping, Pong, DisconnectNotice,
        // room service, server to client
        ConnectResult, LobbyJoined, LobbyLeft, LobbyStats, RoomList, RoomListUpdate, RoomJoined, RoomLeft, PlayerJoined,
        PlayerLeft, MasterClientSwitched, PropertiesChanged, RoomFlagsChanged, EventData, FriendsResult, OperationError,
        StaffLoginResult, RoomRedirect,
        // chat service
        ChatConnect, ChatSubscribe, ChatUnsubscribe, ChatPublish, ChatPrivateMessage, ChatSetStatus, ChatConnectResult,
        ChatSubscribed, ChatUnsubscribed, ChatMessages, ChatPrivateMessageReceived, ChatStatusUpdate, ChatError>;

/// The type tag of the message held.
MessageType TypeOf(const AnyMessage& message);

/// The lane a message travels on: unreliable RaiseEvent and EventData (the server forwards an event on
/// the lane it came on), Ping and Pong go unreliable; everything else reliable.
DeliveryLane LaneFor(const AnyMessage& message);

/// A one-line description for logs: the type and every field, passwords masked.
std::string Describe(const AnyMessage& message);

}  // namespace realtime
