/*
 * Names the message types and sorts them by service and direction, using the number bands in which
 * the types are laid out. ToString is also the list of known types, because IsValid is built on
 * it. ServiceOf and DirectionOf look only at the number and give an answer for unknown ones too,
 * so IsClientMessageFor, which combines them, asks IsValid first.
 */
#include "realtime/protocol/MessageType.h"

#include <cstring>

namespace realtime {

const char* ToString(MessageType type) {
    switch (type) {
    case MessageType::Connect: return "Connect";
    case MessageType::JoinLobby: return "JoinLobby";
    case MessageType::LeaveLobby: return "LeaveLobby";
    case MessageType::GetLobbyStats: return "GetLobbyStats";
    case MessageType::CreateRoom: return "CreateRoom";
    case MessageType::JoinRoom: return "JoinRoom";
    case MessageType::JoinRandomRoom: return "JoinRandomRoom";
    case MessageType::JoinOrCreateRoom: return "JoinOrCreateRoom";
    case MessageType::LeaveRoom: return "LeaveRoom";
    case MessageType::SetProperties: return "SetProperties";
    case MessageType::SetRoomFlags: return "SetRoomFlags";
    case MessageType::RaiseEvent: return "RaiseEvent";
    case MessageType::SetMasterClient: return "SetMasterClient";
    case MessageType::FindFriends: return "FindFriends";
    case MessageType::StaffLogin: return "StaffLogin";
    case MessageType::RedeemTicket: return "RedeemTicket";
    case MessageType::Ping: return "Ping";
    case MessageType::ConnectResult: return "ConnectResult";
    case MessageType::LobbyJoined: return "LobbyJoined";
    case MessageType::LobbyLeft: return "LobbyLeft";
    case MessageType::LobbyStats: return "LobbyStats";
    case MessageType::RoomList: return "RoomList";
    case MessageType::RoomListUpdate: return "RoomListUpdate";
    case MessageType::RoomJoined: return "RoomJoined";
    case MessageType::RoomLeft: return "RoomLeft";
    case MessageType::PlayerJoined: return "PlayerJoined";
    case MessageType::PlayerLeft: return "PlayerLeft";
    case MessageType::MasterClientSwitched: return "MasterClientSwitched";
    case MessageType::PropertiesChanged: return "PropertiesChanged";
    case MessageType::RoomFlagsChanged: return "RoomFlagsChanged";
    case MessageType::EventData: return "EventData";
    case MessageType::FriendsResult: return "FriendsResult";
    case MessageType::OperationError: return "OperationError";
    case MessageType::StaffLoginResult: return "StaffLoginResult";
    case MessageType::RoomRedirect: return "RoomRedirect";
    case MessageType::Pong: return "Pong";
    case MessageType::DisconnectNotice: return "DisconnectNotice";
    case MessageType::ChatConnect: return "ChatConnect";
    case MessageType::ChatSubscribe: return "ChatSubscribe";
    case MessageType::ChatUnsubscribe: return "ChatUnsubscribe";
    case MessageType::ChatPublish: return "ChatPublish";
    case MessageType::ChatPrivateMessage: return "ChatPrivateMessage";
    case MessageType::ChatSetStatus: return "ChatSetStatus";
    case MessageType::ChatConnectResult: return "ChatConnectResult";
    case MessageType::ChatSubscribed: return "ChatSubscribed";
    case MessageType::ChatUnsubscribed: return "ChatUnsubscribed";
    case MessageType::ChatMessages: return "ChatMessages";
    case MessageType::ChatPrivateMessageReceived: return "ChatPrivateMessageReceived";
    case MessageType::ChatStatusUpdate: return "ChatStatusUpdate";
    case MessageType::ChatError: return "ChatError";
    }
    // Reached for the unassigned numbers between and beyond the bands, such as 0, 16 or 107.
    return "?";
}

// A type added to the enum also needs its case in ToString, or it is treated as unknown here and
// refused by IsClientMessageFor.
bool IsValid(MessageType type) { return std::strcmp(ToString(type), "?") != 0; }

const char* ToString(ServiceKind service) {
    switch (service) {
    case ServiceKind::Common: return "Common";
    case ServiceKind::Room: return "Room";
    case ServiceKind::Chat: return "Chat";
    }
    return "?";
}

const char* ToString(MessageDirection direction) {
    switch (direction) {
    case MessageDirection::ClientToServer: return "ClientToServer";
    case MessageDirection::ServerToClient: return "ServerToClient";
    }
    return "?";
}

const char* ToString(DeliveryLane lane) {
    switch (lane) {
    case DeliveryLane::Reliable: return "Reliable";
    case DeliveryLane::Unreliable: return "Unreliable";
    }
    return "?";
}

ServiceKind ServiceOf(MessageType type) {
    const auto n = static_cast<unsigned>(type);
    // The shared types must be picked out before the number test: Ping is 30, Pong 70 and
    // DisconnectNotice 71, so all three would otherwise count as Room.
    if (type == MessageType::Ping || type == MessageType::Pong || type == MessageType::DisconnectNotice)
        return ServiceKind::Common;
    // Chat types start at 80: RoomRedirect (60) belongs to Room, ChatConnect (80) to Chat. A new
    // room type must stay below 80.
    return n >= 80 ? ServiceKind::Chat : ServiceKind::Room;
}

MessageDirection DirectionOf(MessageType type) {
    const auto n = static_cast<unsigned>(type);
    // Below 40 and from 80 to 99 the client sends; from 40 to 79 and from 100 up the server does.
    // So RaiseEvent (12) and ChatPublish (83) go to the server, EventData (53) and ChatError (106)
    // to the client. A new type needs a number in the band of its direction.
    const bool toServer = n < 40 || (n >= 80 && n < 100);
    return toServer ? MessageDirection::ClientToServer : MessageDirection::ServerToClient;
}

bool IsClientMessageFor(ServiceKind service, MessageType type) {
    // Validity has to be tested separately, as an unassigned number such as 35 lies in a client
    // band and would pass the direction test.
    if (!IsValid(type) || DirectionOf(type) != MessageDirection::ClientToServer) return false;
    const ServiceKind owner = ServiceOf(type);
    // Ping passes for either service. JoinRoom passes for Room but not for Chat, and Pong has
    // already failed on its direction.
    return owner == ServiceKind::Common || owner == service;
}

}  // namespace realtime
