#pragma once
#include "game/core/Enums.h"
#include "realtime/client/ClientTypes.h"

namespace game {

/// The rules of one game mode. The scene holds one rule component per supported mode; the one whose mode is
/// the room's binds itself to the game manager (hv_GameManager::IsGameMode), which routes match events to it.
class IGameMode {
public:
    virtual ~IGameMode() = default;
    /// Tries to become the match's rule set.
    virtual void Initialize() = 0;
    /// The round has ended; gameOver when the match is one single round.
    virtual void OnFinishTime(bool gameOver) = 0;
    /// A point scored by something other than a player kill (bot kills, captures).
    virtual void OnLocalPoint(int points, Team teamToAddPoint) = 0;
    /// The local player killed a player.
    virtual void OnLocalPlayerKill() = 0;
    virtual void OnLocalPlayerDeath() = 0;
    virtual void OnOtherPlayerEnter(const realtime::Player& newPlayer) = 0;
    virtual void OnOtherPlayerLeave(const realtime::Player& otherPlayer) = 0;
    /// The changed room properties.
    virtual void OnRoomPropertiesUpdate(const realtime::Hashtable& propertiesThatChanged) = 0;
    virtual bool isLocalPlayerWinner() = 0;
};

}  // namespace game
