#pragma once
#include "game/match/GameMode.h"
#include "game/network/NetworkHelper.h"

namespace game {

/// Team death match: each player kill adds one point to the killer's team ("rTs1"/"rTs2"); the round ends on
/// every client when a team reaches the room's goal; the higher team wins, a tie has no winner.
class hv_TeamDeathMatch : public hv_NetworkHelper, public IGameMode {
public:
    void Initialize() override;
    void OnFinishTime(bool gameOver) override;
    void OnLocalPoint(int points, Team teamToAddPoint) override;
    void OnLocalPlayerKill() override;
    void OnLocalPlayerDeath() override {}
    void OnOtherPlayerEnter(const realtime::Player&) override {}
    void OnOtherPlayerLeave(const realtime::Player&) override {}
    void OnRoomPropertiesUpdate(const realtime::Hashtable& propertiesThatChanged) override;
    /// False on a tie: nobody wins then, a player without a side included.
    bool isLocalPlayerWinner() override;

    void CheckScores(int team1, int team2);
    /// Team1 or Team2 with the higher room score; None on a tie (absent scores count as 0).
    Team GetWinnerTeam() const;
    bool isBound() const { return m_bound; }

protected:
    void Awake() override;

private:
    bool m_bound = false;
};

}  // namespace game
