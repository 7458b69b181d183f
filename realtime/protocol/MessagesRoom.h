#pragma once
// Room operations of the room service: create, join, leave, players, master client, room flags.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "realtime/protocol/Limits.h"
#include "realtime/protocol/MessageType.h"
#include "realtime/protocol/Value.h"

namespace realtime {

enum class MatchmakingMode : uint8_t {
    FillRoom = 0,        // the fullest matching room first (oldest on ties)
    SerialMatching = 1,  // matching rooms in turn, spreading joiners
    RandomMatching = 2,  // any matching room
};
const char* ToString(MatchmakingMode mode);
bool IsValid(MatchmakingMode mode);

/// Options of a new room (CreateRoom, JoinOrCreateRoom).
struct RoomOptions {
    int32_t maxPlayers = 0;  // 0: no limit (the server still caps at MaxPlayersPerRoom)
    bool isOpen = true;      // closed rooms refuse joins
    bool isVisible = true;   // invisible rooms are not listed and not matched by JoinRandomRoom
    Hashtable customProperties;
    std::vector<std::string> listedPropertyKeys;  // properties shown in the lobby's room list, in this order
    bool cleanupCacheOnLeave = true;              // a leaver's cached events (and so its objects) leave the cache
    bool publishUserId = false;                   // other players see user ids
    uint32_t emptyRoomTtlMs = 0;                  // how long an empty room survives
    uint32_t playerTtlMs = 0;                     // how long an inactive player keeps its slot (0: leaving frees it)
    std::string password;                         // empty: none. Held by the server, checked at join, never listed

    template <class V>
    bool Visit(V& v) {
        return v.Int("maxPlayers", maxPlayers, 0, MaxPlayersPerRoom) && v.Bool("isOpen", isOpen) &&
               v.Bool("isVisible", isVisible) && v.Table("customProperties", customProperties) &&
               v.TextList("listedPropertyKeys", listedPropertyKeys, MaxListedPropertyKeys, MaxPropertyKeyBytes, 1) &&
               v.Bool("cleanupCacheOnLeave", cleanupCacheOnLeave) && v.Bool("publishUserId", publishUserId) &&
               v.UInt("emptyRoomTtlMs", emptyRoomTtlMs, 0, MaxRoomTtlMs) &&
               v.UInt("playerTtlMs", playerTtlMs, 0, MaxRoomTtlMs) && v.Secret("password", password, MaxPasswordBytes);
    }
};

/// The room's settings as the server holds them (RoomOptions without properties and password).
struct RoomSettings {
    int32_t maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    bool hasPassword = false;
    std::vector<std::string> listedPropertyKeys;
    bool cleanupCacheOnLeave = true;
    bool publishUserId = false;
    uint32_t emptyRoomTtlMs = 0;
    uint32_t playerTtlMs = 0;

    template <class V>
    bool Visit(V& v) {
        return v.Int("maxPlayers", maxPlayers, 0, MaxPlayersPerRoom) && v.Bool("isOpen", isOpen) &&
               v.Bool("isVisible", isVisible) && v.Bool("hasPassword", hasPassword) &&
               v.TextList("listedPropertyKeys", listedPropertyKeys, MaxListedPropertyKeys, MaxPropertyKeyBytes, 1) &&
               v.Bool("cleanupCacheOnLeave", cleanupCacheOnLeave) && v.Bool("publishUserId", publishUserId) &&
               v.UInt("emptyRoomTtlMs", emptyRoomTtlMs, 0, MaxRoomTtlMs) &&
               v.UInt("playerTtlMs", playerTtlMs, 0, MaxRoomTtlMs);
    }
};

/// The settings a room created with these options starts with.
inline RoomSettings SettingsOf(const RoomOptions& options) {
    RoomSettings s;
    s.maxPlayers = options.maxPlayers;
    s.isOpen = options.isOpen;
    s.isVisible = options.isVisible;
    s.hasPassword = !options.password.empty();
    s.listedPropertyKeys = options.listedPropertyKeys;
    s.cleanupCacheOnLeave = options.cleanupCacheOnLeave;
    s.publishUserId = options.publishUserId;
    s.emptyRoomTtlMs = options.emptyRoomTtlMs;
    s.playerTtlMs = options.playerTtlMs;
    return s;
}

/// Create a room and join it as its master. Empty name: the server generates a unique one.
/// Answered by RoomJoined (created = true) or OperationError (RoomAlreadyExists, ServerFull, ...).
struct CreateRoom {
    static constexpr MessageType Type = MessageType::CreateRoom;
    std::string roomName;
    RoomOptions options;
    Hashtable playerProperties;  // the creator's player properties, in place before anyone sees the player

    template <class V>
    bool Visit(V& v) {
        return v.Text("roomName", roomName, MaxRoomNameBytes) && v.Object("options", options) &&
               v.Table("playerProperties", playerProperties);
    }
};

/// Join a room by name. rejoin: take back this user id's inactive slot (same actor number).
/// Errors: RoomNotFound, RoomFull, RoomClosed, PasswordRequired, WrongPassword, NickNameTaken, AlreadyInRoom.
struct JoinRoom {
    static constexpr MessageType Type = MessageType::JoinRoom;
    std::string roomName;
    std::string password;
    bool rejoin = false;
    Hashtable playerProperties;  // the joiner's player properties, in place before anyone sees the player

    template <class V>
    bool Visit(V& v) {
        return v.Text("roomName", roomName, MaxRoomNameBytes, 1) && v.Secret("password", password, MaxPasswordBytes) &&
               v.Bool("rejoin", rejoin) && v.Table("playerProperties", playerProperties);
    }
};

/// Join any open, visible, not full room of the lobby whose properties match every expected entry
/// (exact type and value; an expected nil means "key absent"). Rooms with a password are never matched.
/// Errors: NoMatchFound.
struct JoinRandomRoom {
    static constexpr MessageType Type = MessageType::JoinRandomRoom;
    Hashtable expectedProperties;
    int32_t expectedMaxPlayers = 0;  // 0: any
    MatchmakingMode mode = MatchmakingMode::FillRoom;
    Hashtable playerProperties;  // the joiner's player properties, in place before anyone sees the player

    template <class V>
    bool Visit(V& v) {
        return v.Table("expectedProperties", expectedProperties) &&
               v.Int("expectedMaxPlayers", expectedMaxPlayers, 0, MaxPlayersPerRoom) && v.Enum("mode", mode) &&
               v.Table("playerProperties", playerProperties);
    }
};

/// Join the named room, or create it with these options when it does not exist. When it exists,
/// options.password is the password typed for the join.
struct JoinOrCreateRoom {
    static constexpr MessageType Type = MessageType::JoinOrCreateRoom;
    std::string roomName;
    RoomOptions options;
    Hashtable playerProperties;  // the joiner's player properties, in place before anyone sees the player

    template <class V>
    bool Visit(V& v) {
        return v.Text("roomName", roomName, MaxRoomNameBytes, 1) && v.Object("options", options) &&
               v.Table("playerProperties", playerProperties);
    }
};

/// Leave the room. becomeInactive keeps the slot for the room's playerTtlMs (rejoin with JoinRoom).
/// Answered by RoomLeft.
struct LeaveRoom {
    static constexpr MessageType Type = MessageType::LeaveRoom;
    bool becomeInactive = false;

    template <class V>
    bool Visit(V& v) {
        return v.Bool("becomeInactive", becomeInactive);
    }
};

struct RoomLeft {
    static constexpr MessageType Type = MessageType::RoomLeft;
    template <class V>
    bool Visit(V&) {
        return true;
    }
};

/// A player of a room.
struct PlayerInfo {
    int32_t actorNumber = 0;  // 1.., unique in the room, never reused while the room lives
    std::string nickName;
    std::string userId;  // empty unless the room publishes user ids (always set for oneself)
    Hashtable properties;
    bool isInactive = false;  // left with becomeInactive and may rejoin

    template <class V>
    bool Visit(V& v) {
        return v.Int("actorNumber", actorNumber, 1, MaxActorNumber) && v.Text("nickName", nickName, MaxNickNameBytes) &&
               v.Text("userId", userId, MaxUserIdBytes) && v.Table("properties", properties) &&
               v.Bool("isInactive", isInactive);
    }
};

/// The room state a joiner gets before anything else of the room: then the cached events in order
/// (EventData with fromCache), then live traffic.
struct RoomJoined {
    static constexpr MessageType Type = MessageType::RoomJoined;
    std::string roomName;
    int32_t actorNumber = 0;  // the receiver's own actor number
    int32_t masterActorNumber = 0;
    std::vector<PlayerInfo> players;  // ascending actor number, the receiver included
    Hashtable roomProperties;
    RoomSettings settings;
    bool created = false;     // true when this operation created the room
    double serverTime = 0.0;  // seconds since the server started

    template <class V>
    bool Visit(V& v) {
        return v.Text("roomName", roomName, MaxRoomNameBytes, 1) &&
               v.Int("actorNumber", actorNumber, 1, MaxActorNumber) &&
               v.Int("masterActorNumber", masterActorNumber, 1, MaxActorNumber) &&
               v.List("players", players, static_cast<size_t>(MaxPlayersPerRoom)) &&
               v.Table("roomProperties", roomProperties) && v.Object("settings", settings) &&
               v.Bool("created", created) && v.Double("serverTime", serverTime);
    }
};

/// Another player entered (or an inactive one came back with the same actor number).
struct PlayerJoined {
    static constexpr MessageType Type = MessageType::PlayerJoined;
    PlayerInfo player;

    template <class V>
    bool Visit(V& v) {
        return v.Object("player", player);
    }
};

struct PlayerLeft {
    static constexpr MessageType Type = MessageType::PlayerLeft;
    int32_t actorNumber = 0;
    bool becameInactive = false;  // the slot is kept for playerTtlMs

    template <class V>
    bool Visit(V& v) {
        return v.Int("actorNumber", actorNumber, 1, MaxActorNumber) && v.Bool("becameInactive", becameInactive);
    }
};

/// Ask the server to make another active actor the master (any actor may ask; the server applies it).
struct SetMasterClient {
    static constexpr MessageType Type = MessageType::SetMasterClient;
    int32_t newMasterActor = 0;

    template <class V>
    bool Visit(V& v) {
        return v.Int("newMasterActor", newMasterActor, 1, MaxActorNumber);
    }
};

/// Sent to every player of the room when the master changes (request, or the master left: then the
/// lowest remaining active actor number).
struct MasterClientSwitched {
    static constexpr MessageType Type = MessageType::MasterClientSwitched;
    int32_t newMasterActor = 0;
    int32_t previousMasterActor = 0;  // 0 when unknown

    template <class V>
    bool Visit(V& v) {
        return v.Int("newMasterActor", newMasterActor, 1, MaxActorNumber) &&
               v.Int("previousMasterActor", previousMasterActor, 0, MaxActorNumber);
    }
};

/// Open/close and show/hide the room; an absent field is left as it is. Any actor in the room may
/// send it. Answered to everyone by RoomFlagsChanged.
struct SetRoomFlags {
    static constexpr MessageType Type = MessageType::SetRoomFlags;
    uint32_t requestId = 0;  // chosen by the client, echoed in the answer or the error
    std::optional<bool> isOpen;
    std::optional<bool> isVisible;

    template <class V>
    bool Visit(V& v) {
        return v.UInt("requestId", requestId, 0, 0xFFFFFFFFu) &&
               v.Optional("isOpen", isOpen, [](V& w, bool& b) { return w.Bool("isOpen", b); }) &&
               v.Optional("isVisible", isVisible, [](V& w, bool& b) { return w.Bool("isVisible", b); });
    }
};

struct RoomFlagsChanged {
    static constexpr MessageType Type = MessageType::RoomFlagsChanged;
    bool isOpen = true;
    bool isVisible = true;
    int32_t senderActor = 0;
    uint32_t requestId = 0;

    template <class V>
    bool Visit(V& v) {
        return v.Bool("isOpen", isOpen) && v.Bool("isVisible", isVisible) &&
               v.Int("senderActor", senderActor, 0, MaxActorNumber) && v.UInt("requestId", requestId, 0, 0xFFFFFFFFu);
    }
};

}  // namespace realtime
