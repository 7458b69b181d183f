#pragma once
// Connection, lobby, room list and friends messages of the room service. Field lists are documented in
// docs/protocol.md; each Visit drives encode, decode, measure and log description (see Messages.h).
#include <cstdint>
#include <string>
#include <vector>

#include "realtime/protocol/ErrorCode.h"
#include "realtime/protocol/Limits.h"
#include "realtime/protocol/MessageType.h"
#include "realtime/protocol/Value.h"

namespace realtime {

/// First message of a room-service session. Answered by ConnectResult.
struct Connect {
    static constexpr MessageType Type = MessageType::Connect;
    uint32_t protocolVersion = ProtocolVersion;
    std::string appVersion;  // clients of different versions never meet (own lobbies and rooms)
    std::string nickName;
    std::string userId;      // empty: the server uses the nick name
    std::string regionCode;  // e.g. "eu"; informational for an embedded server

    template <class V>
    bool Visit(V& v) {
        return v.UInt("protocolVersion", protocolVersion, 0, 0xFFFFFFFFu) &&
               v.Text("appVersion", appVersion, MaxAppVersionBytes, 1) &&
               v.Text("nickName", nickName, MaxNickNameBytes) && v.Text("userId", userId, MaxUserIdBytes) &&
               v.Text("regionCode", regionCode, MaxRegionCodeBytes);
    }
};

/// Answer to Connect. result Ok: the session is open; anything else: the server closes it after this.
struct ConnectResult {
    static constexpr MessageType Type = MessageType::ConnectResult;
    ErrorCode result = ErrorCode::Ok;
    std::string message;
    uint32_t sessionId = 0;   // server-assigned, unique while the server runs
    double serverTime = 0.0;  // seconds since the server started
    uint32_t serverProtocolVersion = ProtocolVersion;
    std::string userId;      // the user id the server registered (the nick name when none was given)
    std::string regionCode;  // the region that answered

    template <class V>
    bool Visit(V& v) {
        return v.Enum("result", result) && v.Text("message", message, MaxNoticeTextBytes) &&
               v.UInt("sessionId", sessionId, 0, 0xFFFFFFFFu) && v.Double("serverTime", serverTime) &&
               v.UInt("serverProtocolVersion", serverProtocolVersion, 0, 0xFFFFFFFFu) &&
               v.Text("userId", userId, MaxUserIdBytes) && v.Text("regionCode", regionCode, MaxRegionCodeBytes);
    }
};

/// Clock probe; valid on both services. Answered by Pong on the unreliable lane.
struct Ping {
    static constexpr MessageType Type = MessageType::Ping;
    double clientTime = 0.0;  // seconds on the client's own clock, echoed back

    template <class V>
    bool Visit(V& v) {
        return v.Double("clientTime", clientTime);
    }
};

struct Pong {
    static constexpr MessageType Type = MessageType::Pong;
    double clientTime = 0.0;  // the Ping's clientTime
    double serverTime = 0.0;  // seconds since the server started, when the Ping was answered

    template <class V>
    bool Visit(V& v) {
        return v.Double("clientTime", clientTime) && v.Double("serverTime", serverTime);
    }
};

/// Enter a lobby of the client's application version (empty name: the default lobby). Idempotent.
struct JoinLobby {
    static constexpr MessageType Type = MessageType::JoinLobby;
    std::string lobbyName;

    template <class V>
    bool Visit(V& v) {
        return v.Text("lobbyName", lobbyName, MaxLobbyNameBytes);
    }
};

/// Answer to JoinLobby; the full RoomList follows.
struct LobbyJoined {
    static constexpr MessageType Type = MessageType::LobbyJoined;
    std::string lobbyName;

    template <class V>
    bool Visit(V& v) {
        return v.Text("lobbyName", lobbyName, MaxLobbyNameBytes);
    }
};

struct LeaveLobby {
    static constexpr MessageType Type = MessageType::LeaveLobby;
    template <class V>
    bool Visit(V&) {
        return true;
    }
};

struct LobbyLeft {
    static constexpr MessageType Type = MessageType::LobbyLeft;
    template <class V>
    bool Visit(V&) {
        return true;
    }
};

/// Ask for LobbyStats (also pushed to lobby members when the server chooses).
struct GetLobbyStats {
    static constexpr MessageType Type = MessageType::GetLobbyStats;
    template <class V>
    bool Visit(V&) {
        return true;
    }
};

struct LobbyStatEntry {
    std::string lobbyName;
    int32_t roomCount = 0;
    int32_t playerCount = 0;  // players in the lobby plus players in its rooms

    template <class V>
    bool Visit(V& v) {
        return v.Text("lobbyName", lobbyName, MaxLobbyNameBytes) && v.Int("roomCount", roomCount, 0, 0x7FFFFFFF) &&
               v.Int("playerCount", playerCount, 0, 0x7FFFFFFF);
    }
};

/// Counts for the client's application version.
struct LobbyStats {
    static constexpr MessageType Type = MessageType::LobbyStats;
    int32_t roomCount = 0;
    int32_t playersOnline = 0;  // connected sessions
    int32_t playersInRooms = 0;
    int32_t playersInLobby = 0;
    std::vector<LobbyStatEntry> lobbies;

    template <class V>
    bool Visit(V& v) {
        return v.Int("roomCount", roomCount, 0, 0x7FFFFFFF) && v.Int("playersOnline", playersOnline, 0, 0x7FFFFFFF) &&
               v.Int("playersInRooms", playersInRooms, 0, 0x7FFFFFFF) &&
               v.Int("playersInLobby", playersInLobby, 0, 0x7FFFFFFF) &&
               v.List("lobbies", lobbies, MaxLobbyStatEntries);
    }
};

/// One room as the lobby lists it.
struct RoomInfo {
    std::string name;
    int32_t playerCount = 0;  // active players
    int32_t maxPlayers = 0;   // 0: no limit
    bool isOpen = true;
    bool isVisible = true;
    bool hasPassword = false;    // the password itself never leaves the server
    Hashtable listedProperties;  // only the keys the room lists, with their current values

    template <class V>
    bool Visit(V& v) {
        return v.Text("name", name, MaxRoomNameBytes, 1) && v.Int("playerCount", playerCount, 0, MaxPlayersPerRoom) &&
               v.Int("maxPlayers", maxPlayers, 0, MaxPlayersPerRoom) && v.Bool("isOpen", isOpen) &&
               v.Bool("isVisible", isVisible) && v.Bool("hasPassword", hasPassword) &&
               v.Table("listedProperties", listedProperties);
    }
};

/// The full list of visible rooms, sent after LobbyJoined. More rooms than fit follow as RoomListUpdate.
struct RoomList {
    static constexpr MessageType Type = MessageType::RoomList;
    std::vector<RoomInfo> rooms;

    template <class V>
    bool Visit(V& v) {
        return v.List("rooms", rooms, MaxRoomsPerList);
    }
};

/// Changes since the last list: new entries, changed entries (full records) and names to drop.
/// A room that becomes invisible or is removed appears in `removed`.
struct RoomListUpdate {
    static constexpr MessageType Type = MessageType::RoomListUpdate;
    std::vector<RoomInfo> added;
    std::vector<RoomInfo> changed;
    std::vector<std::string> removed;

    template <class V>
    bool Visit(V& v) {
        return v.List("added", added, MaxRoomsPerList) && v.List("changed", changed, MaxRoomsPerList) &&
               v.TextList("removed", removed, MaxRoomsPerList, MaxRoomNameBytes, 1);
    }
};

/// Look up users by id; allowed outside rooms. Answered by FriendsResult in request order.
struct FindFriends {
    static constexpr MessageType Type = MessageType::FindFriends;
    std::vector<std::string> userIds;

    template <class V>
    bool Visit(V& v) {
        return v.TextList("userIds", userIds, MaxFriendQueries, MaxUserIdBytes);
    }
};

struct FriendInfo {
    std::string userId;
    bool isOnline = false;
    bool isInRoom = false;
    std::string roomName;  // empty unless isInRoom

    template <class V>
    bool Visit(V& v) {
        return v.Text("userId", userId, MaxUserIdBytes) && v.Bool("isOnline", isOnline) &&
               v.Bool("isInRoom", isInRoom) && v.Text("roomName", roomName, MaxRoomNameBytes);
    }
};

struct FriendsResult {
    static constexpr MessageType Type = MessageType::FriendsResult;
    std::vector<FriendInfo> friends;  // one per requested id, in request order

    template <class V>
    bool Visit(V& v) {
        return v.List("friends", friends, MaxFriendQueries);
    }
};

}  // namespace realtime
