#pragma once
#include <string>
#include <vector>

#include "game/core/Multicast.h"
#include "game/match/GameMode.h"
#include "game/network/NetworkHelper.h"
#include "realtime/scene/NetworkPlayer.h"

namespace game {

/// Free-for-all: the players' own "Kills" are the standings; the round ends on every client when the best
/// player reaches the room's goal.
class hv_FreeForAll : public hv_NetworkHelper, public IGameMode {
public:
    bool isSub = false;
    /// The room's players by kills at the last check (most first, equal kills by ascending actor number).
    std::vector<realtime::NetworkPlayer> FFAPlayerSort;

    void Initialize() override;
    void OnFinishTime(bool gameOver) override;
    void OnLocalPoint(int points, Team teamToAddPoint) override;
    void OnLocalPlayerKill() override {}
    void OnLocalPlayerDeath() override {}
    void OnOtherPlayerEnter(const realtime::Player&) override {}
    void OnOtherPlayerLeave(const realtime::Player&) override {}
    void OnRoomPropertiesUpdate(const realtime::Hashtable&) override {}
    bool isLocalPlayerWinner() override;

    void OnPlayerPropertiesUpdate(const realtime::Player& target, const realtime::Hashtable& changedProps);
    void CheckScore();
    /// The first of FFAPlayerSort, or the local player when it is empty.
    realtime::NetworkPlayer GetBestPlayer() const;
    /// The round's leader by kills, bots included (a player keeps a tie): the name the final screen shows.
    std::string LeaderName() const;
    bool isBound() const { return m_bound; }

protected:
    void Awake() override;
    void OnDisable() override;

private:
    void SortPlayers();

    bool m_bound = false;
    SubscriptionId m_propsSub = 0;
};

}  // namespace game
