#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "realtime/client/ConnectionSettings.h"
#include "realtime/protocol/Limits.h"
#include "realtime/server/StaffAccount.h"

namespace realtime {

/// Everything a RoomClient is set up with: who it is, where it connects, and (from ConnectionSettings) how
/// it keeps the connection. Defaults suit the game; Validate() before use (ConnectUsingSettings refuses
/// settings that do not validate).
struct ClientSettings : ConnectionSettings {
    /// Clients of different application versions never meet (own lobbies, rooms, friends).
    std::string appVersion = "1.0";
    /// Shown to everyone in a room; unique within a room (the server refuses a join with a taken nick name).
    std::string nickName = "Player";
    /// The identity friends look-ups use. Empty: none is generated; the server registers the nick name as the
    /// user id and the client reports the registered one through RoomClient::userId().
    std::string userId;
    /// Region code ("eu", "us", ...). Sent with Connect; also picks the address from regionAddresses.
    std::string regionCode = "eu";
    /// "host:port" of the room server (UDP), or the name of a loopback server. Used when regionAddresses has
    /// no entry for regionCode.
    std::string serverAddress = "127.0.0.1:7350";
    /// Region code -> server address; a region found here wins over serverAddress.
    std::map<std::string, std::string> regionAddresses;
    /// Join the default lobby on its own once connected, and again after leaving a room.
    bool autoJoinLobby = false;
    /// The staff accounts the server of offline mode accepts (see OfflineRoomServer); an online server has its
    /// own and never sees these.
    std::vector<StaffAccount> offlineStaffAccounts;

    /// Each problem as "field = value: rule"; empty when the settings are usable.
    std::vector<std::string> Validate() const;
    /// The address ConnectUsingSettings dials: regionAddresses[regionCode] when present, else serverAddress.
    std::string ResolvedAddress() const;
};

}  // namespace realtime
