#pragma once
#include <string>
#include <string_view>

namespace realtime {

/// Where the shared directory keeps what: every key and channel name the servers of a cluster agree on.
/// Parts that come from clients (application versions, room names, user ids) are length-prefixed, so no
/// choice of names can make two keys meet.
///
///   hv:servers                     set of server ids (each server's public address)
///   hv:server:{id}                 the server's record, expires unless the heartbeat renews it
///   hv:rooms:{id}                  hash: "{len}:{app}{len}:{lobby}{len}:{part}" -> RoomList frame
///   hv:room-name:{len}:{app}{room} the id of the server holding the room name (claimed with NX)
///   hv:user:{len}:{app}{userId}    the room the user is in ("" when outside rooms), while online
///   hv:chat:{channel}              publish/subscribe channel of a public chat channel
class DirectoryKeys {
public:
    static constexpr std::string_view ServerSet = "hv:servers";
    static std::string Server(std::string_view serverId);
    static std::string Rooms(std::string_view serverId);
    /// The field of hv:rooms:{id} holding one part of one lobby's rooms (a RoomList frame holds at most
    /// MaxRoomsPerList rooms).
    static std::string LobbyField(std::string_view appVersion, std::string_view lobbyName, size_t part);
    /// Splits a LobbyField; false when it is not one.
    static bool ParseLobbyField(std::string_view field, std::string& appVersion, std::string& lobbyName);
    static std::string RoomName(std::string_view appVersion, std::string_view roomName);
    static std::string User(std::string_view appVersion, std::string_view userId);
    static std::string ChatChannel(std::string_view channel);
    /// The pattern every chat channel matches (for PSUBSCRIBE).
    static constexpr std::string_view ChatPattern = "hv:chat:*";
    static constexpr std::string_view ChatPrefix = "hv:chat:";

    /// "{len}:{part}": how a part that comes from a client goes into a key.
    static std::string Prefixed(std::string_view part);
    /// Takes one Prefixed part off the front of `in`; false when `in` does not start with one.
    static bool TakePrefixed(std::string_view& in, std::string& out);
};

}  // namespace realtime
