#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "realtime/protocol/Messages.h"
#include "realtime/server/cluster/ClusterConfig.h"

namespace realtime {

/// One live server of the cluster as its heartbeat describes it.
struct ClusterServer {
    std::string id;  // its public address, "host:port"
    ClusterRole role = ClusterRole::Both;
    int32_t rooms = 0;
    int32_t players = 0;  // connected sessions

    /// "address\nrole\nrooms\nplayers": the record's text in the directory.
    std::string Encode() const;
    static std::optional<ClusterServer> Decode(const std::string& id, const std::string& text);
    bool hostsRooms() const { return role != ClusterRole::Lobby; }
};

/// A room some server of the cluster holds, as its lobby lists it.
struct ClusterRoom {
    std::string server;  // id of the server holding it
    std::string appVersion;
    std::string lobbyName;
    RoomInfo info;
};

/// The cluster as last read from the directory: live servers only and their rooms.
struct ClusterView {
    std::vector<ClusterServer> servers;
    std::vector<ClusterRoom> rooms;
    uint64_t generation = 0;  // grows with every read

    const ClusterServer* FindServer(const std::string& id) const;
};

/// The rooms of one server by lobby, as the fields and values of its hv:rooms:{id} hash.
using LobbyRoomFields = std::map<std::string, std::vector<uint8_t>>;
/// Encodes rooms[(appVersion, lobby)] as RoomList frames, MaxRoomsPerList rooms each.
LobbyRoomFields EncodeLobbyRooms(const std::map<std::pair<std::string, std::string>, std::vector<RoomInfo>>& rooms);
/// Adds the rooms of one field to out; false (nothing added) when the field or frame is not valid.
bool DecodeLobbyRooms(const std::string& server, const std::string& field, const std::vector<uint8_t>& frame,
                      std::vector<ClusterRoom>& out);

/// What a server shows the cluster at a heartbeat; each replaces the previous one whole.
struct DirectoryPublication {
    ClusterServer self;
    LobbyRoomFields rooms;
    std::vector<std::string> roomNames;                      // DirectoryKeys::RoomName of every room held
    std::vector<std::pair<std::string, std::string>> users;  // DirectoryKeys::User -> room name ("" outside)
};

}  // namespace realtime
