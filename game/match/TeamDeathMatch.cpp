/*
 * Runs team death match on the team scores kept in the room. A kill or a point only requests a
 * score change; the panel and the goal check react later, in OnRoomPropertiesUpdate, so a client
 * ends the round on the room's values and not on its own count. TeamRoundResult works out the
 * winner from the same scores.
 */
#include "game/match/TeamDeathMatch.h"

#include "engine/core/Debug.h"
#include "game/core/GameTexts.h"
#include "game/match/GameManager.h"
#include "game/match/MatchRoom.h"
#include "game/match/MatchTimeManager.h"
#include "game/match/TeamRoundResult.h"
#include "game/network/Extensions.h"
#include "game/ui/ModePanels.h"
#include "game/ui/UIReferences.h"
#include "realtime/scene/Network.h"

namespace game {

void hv_TeamDeathMatch::Awake() {
    if (isConnected()) Initialize();
}

void hv_TeamDeathMatch::Initialize() {
    auto* manager = hv_GameManager::Instance();
    auto* panel = hv_TeamDeathMatchUI::Instance();
    // The manager decides whether this mode is the one being played. Once bound, a later call that
    // fails this test leaves the panel visible, because hiding is limited to instances that were
    // never bound.
    if (manager && manager->IsGameMode(GameMode::TDM, this)) {
        m_bound = true;
        manager->SetGameState(MatchState::Starting);
        if (panel) panel->ShowUp();
    } else if (panel && !m_bound) {
        panel->Hide();
    }
}

void hv_TeamDeathMatch::OnLocalPlayerKill() {
    const Team team = hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer());
    if (team == Team::None) return;
    hv_Extensions::SetTeamScore(realtime::Network::room(), team, 1);
}

void hv_TeamDeathMatch::OnLocalPoint(int points, Team teamToAddPoint) {
    (void)points;  // every caller scores one point
    if (teamToAddPoint == Team::None) return;
    hv_Extensions::SetTeamScore(realtime::Network::room(), teamToAddPoint, 1);
}

void hv_TeamDeathMatch::OnRoomPropertiesUpdate(const realtime::Hashtable& changed) {
    if (!TeamRoundResult::TeamScoreChanged(changed)) return;
    const realtime::RoomView room = realtime::Network::room();
    const int team1 = hv_Extensions::GetRoomScore(room, Team::Team1);
    const int team2 = hv_Extensions::GetRoomScore(room, Team::Team2);
    if (auto* panel = hv_TeamDeathMatchUI::Instance()) panel->SetScores(team1, team2);
    CheckScores(team1, team2);
}

void hv_TeamDeathMatch::CheckScores(int team1, int team2) {
    const int goal = RoomGoal(GameMode::TDM);
    // The test is "at least", so a score that jumps past the goal still ends the round: with a
    // goal of 50, 51 passes as well as 50.
    if (team1 >= goal || team2 >= goal)
        if (auto* timer = hv_MatchTimeManager::Instance()) timer->FinishRound();
}

Team hv_TeamDeathMatch::GetWinnerTeam() const { return TeamRoundResult::LeadingTeam(); }

void hv_TeamDeathMatch::OnFinishTime(bool gameOver) {
    (void)gameOver;
    TeamRoundResult::ShowFinalText();
}

bool hv_TeamDeathMatch::isLocalPlayerWinner() { return TeamRoundResult::LocalPlayerWon(); }

}  // namespace game
