#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/core/Enums.h"
#include "realtime/client/ClientTypes.h"
#include "realtime/client/RoomView.h"
#include "realtime/protocol/MessagesRoom.h"

namespace game {

/// The settings of one room, decoded from its properties (a lobby list entry or the room the client is in).
struct RoomProperties {
    std::string mapName;                // "rCsn"
    std::string sceneName;              // "rLn"
    std::string password;               // "rPsw": the room service's marker, "*" for a room with a password, else empty
    GameMode gameMode = GameMode::TDM;  // "rGm", by value name
    int32_t goal = 0;                   // "rG"
    int32_t time = 0;                   // "rTr", s
    int32_t maxPing = 0;                // "rMp", ms
    realtime::RoomListing room;         // the room it was read from (for the current room: its settings and properties)
    int32_t maxPlayers = 0;             // the room's maximum player count (0: no limit)
    bool friendlyFire = false;          // "rFf"
    bool withBots = false;              // "rWb"
    bool autoTeamSelection = false;     // "rAt"

    /// True when the room asks for a password (one published in "rPsw", or one the room service holds).
    bool isPrivate() const { return !password.empty() || room.hasPassword; }

    /// The room's name and map name, made inert for rich-text display (both are chosen by the room's creator).
    std::string displayRoomName() const;
    std::string displayMapName() const;

    /// The options a room is created with from the creator's choices: the settings as its properties ("rTr",
    /// "rGm", "rLn", "rGpr" = `roundStyle`, "rAt", "rCsn", "rG", "rFf", "rMp", "rWb"), the lobby-listed keys in
    /// order, visible, open, `maxPlayers` slots, a leaver's cached calls and objects removed, user ids
    /// published. `password` is the typed password: it goes to the room service, which checks it at join and
    /// publishes only the "rPsw" marker. Bots ("rWb") only for TDM and FFA; automatic team selection ("rAt")
    /// also whenever the mode's row of the settings asset asks for it.
    realtime::RoomOptions CreateRoomOptions(RoundStyle roundStyle) const;

    /// Decodes a lobby list entry. Nullopt, with a warning naming the room and the key, when a numeric or
    /// boolean key is missing or mistyped, when a text key is mistyped, or when "rGm" names no GameMode; a
    /// missing text key reads as empty.
    static std::optional<RoomProperties> Read(const realtime::RoomListing& room);
    /// The same for the room the client is in; nullopt for an invalid view.
    static std::optional<RoomProperties> Read(const realtime::RoomView& room);
    /// Every entry of a room list that decodes, in list order; entries that do not decode are skipped one by
    /// one (each logged) and entries marked as removed are left out.
    static std::vector<RoomProperties> ReadList(const std::vector<realtime::RoomListing>& rooms);
};

}  // namespace game
