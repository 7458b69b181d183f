#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/core/Enums.h"
#include "realtime/scene/NetworkBehaviour.h"
#include "realtime/scene/NetworkPlayer.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace realtime {
class NetworkView;
}

namespace game {

/// Base of every networked game component (and, through hv_ManagedBehaviour, of every managed one): queries
/// for the room's game mode, teams, ownership and look-ups. None of them changes network state or creates the
/// world's networking, and all of them work on objects without a networked view and without a connection.
/// It overrides none of the engine hooks.
class hv_NetworkHelper : public realtime::NetworkBehaviour {
public:
    /// Last game mode read from the room (FFA until one was read).
    GameMode mGameMode = GameMode::FFA;
    /// Result buffer of GetPlayersInTeam.
    std::vector<realtime::NetworkPlayer> PlayerList;
    /// Set once mGameMode has been read from the room.
    bool GameModeDownloaded = false;

    /// The local player's "Team" property as text; nullopt without one (or without networking).
    static std::optional<std::string> myTeam();
    /// Connected and in a room.
    static bool isRoomReady();
    /// True in offline mode; otherwise a room client exists and is neither in its initial state nor
    /// disconnected (connecting and joining count).
    static bool isConnected();
    // isMine(): from realtime::NetworkBehaviour: the view is the local client's (owned here, or this client is
    // the master and the owner is none or gone); true for an object without a view.

    /// The component's root transform.
    engine::Transform& Root() const;
    /// The component's parent transform (null at the scene root).
    engine::Transform* Parent() const;

    /// The object of the networked view with id `view`; null when there is none.
    static engine::GameObject* FindPlayerRoot(int32_t view);
    /// The networked view with id `view`; null when there is none.
    static realtime::NetworkView* FindPlayerView(int32_t view);
    /// The view on `obj`, else the first one among its descendants (inactive ones included).
    static realtime::NetworkView* GetNetworkView(const engine::GameObject& obj);
    /// The first active scene object named exactly as the player's nick name; null for none or an empty name.
    static engine::GameObject* FindPlayerObject(realtime::NetworkPlayer player);

    /// The player's "Team" property as text; nullopt for none, without a connection or without the property.
    static std::optional<std::string> GetTeam(realtime::NetworkPlayer player);
    /// "Team2" -> Team2, "Team1" -> Team1; anything else, no property, no player or no connection -> All.
    static Team GetTeamEnum(realtime::NetworkPlayer player);

    /// The room's game mode ("rGm" by value name), read once and then cached in this component; mGameMode when
    /// not connected, not in a room, or when the room names no mode.
    GameMode GetGameMode();
    /// The same read afresh on every call (never cached).
    GameMode GetGameModeUpdated();
    /// The local player's nick name; "None" without a connection.
    static std::string LocalName();
    /// The room's players whose "Team" text equals `team`, ascending by actor number; also kept in PlayerList.
    const std::vector<realtime::NetworkPlayer>& GetPlayersInTeam(const std::string& team);
    /// GetGameMode() is FFA.
    bool isOneTeamMode() { return GetGameMode() == GameMode::FFA; }
    /// GetGameModeUpdated() is FFA.
    bool isOneTeamModeUpdate() { return GetGameModeUpdated() == GameMode::FFA; }

private:
    std::optional<GameMode> ReadRoomGameMode() const;
};

}  // namespace game
