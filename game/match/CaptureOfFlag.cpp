/*
 * Runs the capture-the-flag rules on each client. Initialize binds the mode and shows its content
 * and panel, a team point is written to the room's properties, and the property change that
 * follows redraws the panel and tests for the end of the round. The scores are read from the room
 * each time and not held in this object, so the panel and the win test work from the same data.
 * The winner and the final text come from TeamRoundResult.
 */
#include "game/match/CaptureOfFlag.h"

#include "engine/scene/GameObject.h"
#include "game/core/GameTexts.h"
#include "game/core/SceneInstance.h"
#include "game/match/CaptureOfFlagUI.h"
#include "game/match/FlagPoint.h"
#include "game/match/GameManager.h"
#include "game/match/MatchTimeManager.h"
#include "game/match/TeamRoundResult.h"
#include "game/network/Extensions.h"
#include "game/ui/UIReferences.h"
#include "realtime/scene/Network.h"

namespace game {

hv_CaptureOfFlag* hv_CaptureOfFlag::Instance() { return SceneInstance<hv_CaptureOfFlag>(); }

void hv_CaptureOfFlag::Awake() {
    if (isConnected()) Initialize();
}

void hv_CaptureOfFlag::Initialize() {
    auto* manager = hv_GameManager::Instance();
    auto* panel = hv_CaptureOfFlagUI::Instance();
    if (manager && manager->IsGameMode(GameMode::CTF, this)) {
        m_bound = true;
        if (auto* content = Content.get()) content->SetActive(true);
        manager->WaitForPlayers(2);
        if (panel) panel->ShowUp();
        return;
    }
    // Once the mode is bound, a later call that finds no match leaves the content and the panel as
    // they are.
    if (m_bound) return;
    if (auto* content = Content.get()) content->SetActive(false);
    if (panel) panel->Hide();
}

void hv_CaptureOfFlag::OnLocalPoint(int points, Team teamToAddPoint) {
    (void)points;  // every capture is one point
    if (teamToAddPoint == Team::None) return;
    hv_Extensions::SetTeamScore(realtime::Network::room(), teamToAddPoint, 1);
}

void hv_CaptureOfFlag::OnLocalCaptureOne() {
    if (auto* manager = hv_GameManager::Instance()) manager->SetPointFromLocalPlayer(1, GameMode::CTF);
    // The capturer's personal score is posted apart from the team point: by default 500 against 1.
    hv_Extensions::PostScore(realtime::Network::localPlayer(), ScorePerCapture);
}

void hv_CaptureOfFlag::OnRoomPropertiesUpdate(const realtime::Hashtable& changed) {
    if (!TeamRoundResult::TeamScoreChanged(changed)) return;
    const realtime::RoomView room = realtime::Network::room();
    if (auto* panel = hv_CaptureOfFlagUI::Instance())
        panel->SetScores(hv_Extensions::GetRoomScore(room, Team::Team1),
                         hv_Extensions::GetRoomScore(room, Team::Team2));
    CheckScores();
}

void hv_CaptureOfFlag::CheckScores() {
    const realtime::RoomView room = realtime::Network::room();
    // With the default goal of 3, a score of 2 to 2 plays on and 3 to 2 ends the round; a total
    // that jumps past the goal ends it too.
    if (hv_Extensions::GetRoomScore(room, Team::Team1) >= CapturesToWin ||
        hv_Extensions::GetRoomScore(room, Team::Team2) >= CapturesToWin)
        if (auto* timer = hv_MatchTimeManager::Instance()) timer->FinishRound();
}

Team hv_CaptureOfFlag::GetWinnerTeam() const { return TeamRoundResult::LeadingTeam(); }

void hv_CaptureOfFlag::OnFinishTime(bool gameOver) {
    (void)gameOver;
    TeamRoundResult::ShowFinalText();
}

bool hv_CaptureOfFlag::isLocalPlayerWinner() { return TeamRoundResult::LocalPlayerWon(); }

hv_FlagPoint* hv_CaptureOfFlag::GetFlag(Team team) const {
    return team == Team::Team1 ? Team1Flag.get() : Team2Flag.get();
}

// Any value other than Team1, None included, gives Team1.
Team hv_CaptureOfFlag::GetOppositeTeam(Team team) { return team == Team::Team1 ? Team::Team2 : Team::Team1; }

}  // namespace game
