#pragma once
#include "engine/core/Ref.h"
#include "game/match/GameMode.h"
#include "game/network/NetworkHelper.h"

namespace engine {
class GameObject;
}

namespace game {

class hv_FlagPoint;

/// Capture the flag: each team takes the enemy flag to its own flag at home; a capture gives the capturing team
/// one point ("rTs1"/"rTs2") and the capturer ScorePerCapture; the round ends on every client when a team
/// reaches CapturesToWin. Kills give no team point.
class hv_CaptureOfFlag : public hv_NetworkHelper, public IGameMode {
public:
    static hv_CaptureOfFlag* Instance();

    int ScorePerCapture = 500;
    int CapturesToWin = 3;
    /// The mode's scene content (the flags); active only in capture-the-flag rooms.
    engine::Ref<engine::GameObject> Content;
    engine::Ref<hv_FlagPoint> Team1Flag;
    engine::Ref<hv_FlagPoint> Team2Flag;

    void Initialize() override;
    void OnFinishTime(bool gameOver) override;
    void OnLocalPoint(int points, Team teamToAddPoint) override;
    void OnLocalPlayerKill() override {}
    void OnLocalPlayerDeath() override {}
    void OnOtherPlayerEnter(const realtime::Player&) override {}
    void OnOtherPlayerLeave(const realtime::Player&) override {}
    void OnRoomPropertiesUpdate(const realtime::Hashtable& propertiesThatChanged) override;
    bool isLocalPlayerWinner() override;

    /// Team1 or Team2 with more captures; None on a tie.
    Team GetWinnerTeam() const;
    void CheckScores();
    /// Team1Flag for Team1, Team2Flag for any other team.
    hv_FlagPoint* GetFlag(Team team) const;
    static Team GetOppositeTeam(Team team);
    /// The local player captured a flag: one team point and ScorePerCapture.
    void OnLocalCaptureOne();
    bool isBound() const { return m_bound; }

protected:
    void Awake() override;

private:
    bool m_bound = false;
};

}  // namespace game
