/*
 * Derives the outcome of a round from the two team scores in the room and stores no result of its
 * own. The final text and the local win test both use LeadingTeam, so they agree while the scores
 * stand. Once the scores are zeroed for a new round, 0 against 0 reads as a tie.
 */
#include "game/match/TeamRoundResult.h"

#include <string>

#include "game/core/GameTexts.h"
#include "game/match/MatchTimeManager.h"
#include "game/network/Extensions.h"
#include "game/network/PropertiesKeys.h"
#include "game/ui/UIReferences.h"
#include "realtime/scene/Network.h"

namespace game {

Team TeamRoundResult::LeadingTeam() {
    const realtime::RoomView room = realtime::Network::room();
    const int team1 = hv_Extensions::GetRoomScore(room, Team::Team1);
    const int team2 = hv_Extensions::GetRoomScore(room, Team::Team2);
    if (team1 > team2) return Team::Team1;
    if (team2 > team1) return Team::Team2;
    return Team::None;
}

void TeamRoundResult::ShowFinalText() {
    const Team winner = LeadingTeam();
    const std::string name =
            winner == Team::None ? std::string(hv_GameTexts::NoOneWonName) : hv_Extensions::GetTeamName(winner);
    auto* timer = hv_MatchTimeManager::Instance();
    if (auto* ui = hv_UIReferences::Instance()) ui->SetFinalText(name, timer ? timer->roundStyle : RoundStyle::Rounds);
}

bool TeamRoundResult::LocalPlayerWon() {
    const Team winner = LeadingTeam();
    // The None test is needed because a player without a side also reads as None and would
    // otherwise match a tie.
    return winner != Team::None && winner == hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer());
}

bool TeamRoundResult::TeamScoreChanged(const realtime::Hashtable& changed) {
    return changed.Contains(std::string(PropertiesKeys::Team1Score)) ||
           changed.Contains(std::string(PropertiesKeys::Team2Score));
}

}  // namespace game
