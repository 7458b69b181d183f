/*
 * Runs free-for-all on each client. Initialize binds the mode, subscribes to player property
 * changes and shows the panel. A changed kill count or a local point leads to CheckScore, which
 * sorts the players afresh, updates the panel and finishes the round once a player or a bot
 * reaches the room's goal. The final text and the local win test take the leader from
 * MatchStandings and not from the sorted list.
 */
#include "game/match/FreeForAll.h"

#include <algorithm>

#include "game/bots/AIMananger.h"
#include "game/match/GameManager.h"
#include "game/match/MatchRoom.h"
#include "game/match/MatchStandings.h"
#include "game/match/MatchTimeManager.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkCallbacks.h"
#include "game/network/PropertiesKeys.h"
#include "game/ui/ModePanels.h"
#include "game/ui/UIReferences.h"
#include "realtime/scene/Network.h"

namespace game {

void hv_FreeForAll::Awake() {
    if (isConnected()) Initialize();
}

void hv_FreeForAll::Initialize() {
    auto* manager = hv_GameManager::Instance();
    auto* panel = hv_FreeForAllUI::Instance();
    if (manager && manager->IsGameMode(GameMode::FFA, this)) {
        m_bound = true;
        manager->SetGameState(MatchState::Starting);
        m_propsSub = hv_NetworkCallbacks::PlayerPropertiesUpdate().Add(
                *this, [this](const realtime::Player& target, const realtime::Hashtable& changed) {
                    OnPlayerPropertiesUpdate(target, changed);
                });
        if (panel) panel->ShowUp();
        isSub = true;
    } else if (panel && !m_bound) {
        // A panel already shown for a bound mode is not hidden by a later call that finds no
        // match.
        panel->Hide();
    }
}

void hv_FreeForAll::OnDisable() {
    // isSub limits the removal to a handler that was really added, and to one time.
    if (isSub) {
        hv_NetworkCallbacks::PlayerPropertiesUpdate().Remove(m_propsSub);
        isSub = false;
    }
}

void hv_FreeForAll::OnPlayerPropertiesUpdate(const realtime::Player& target, const realtime::Hashtable& changedProps) {
    (void)target;
    if (changedProps.Contains(std::string(PropertiesKeys::KillsKey))) CheckScore();
}

void hv_FreeForAll::OnLocalPoint(int points, Team teamToAddPoint) {
    (void)points;
    (void)teamToAddPoint;
    // Points and team play no part, because the ranking is read from the players' kill counts.
    CheckScore();
}

void hv_FreeForAll::SortPlayers() {
    FFAPlayerSort = realtime::Network::playerList();  // ascending actor number
    // A missing "Kills" reads as 0; a stable sort keeps equal kills by actor number, the same on every client.
    std::stable_sort(FFAPlayerSort.begin(), FFAPlayerSort.end(),
                     [](realtime::NetworkPlayer a, realtime::NetworkPlayer b) {
                         return hv_Extensions::GetKills(a) > hv_Extensions::GetKills(b);
                     });
}

void hv_FreeForAll::CheckScore() {
    SortPlayers();
    // GetBestPlayer takes the front of the list, so the sort must come first. With kills of 7, 12
    // and 12, the player with the lower actor number of the two on 12 leads.
    const realtime::NetworkPlayer best = GetBestPlayer();
    if (auto* panel = hv_FreeForAllUI::Instance()) panel->SetScores(best);
    const int goal = RoomGoal(GameMode::FFA);
    const hv_AIMananger* bots = hv_AIMananger::Instance();
    // Bots are not in the player list, so their best is looked up apart, and only while bots are
    // active.
    const BotsStats* bestBot = bots && bots->BotsActive() ? bots->GetBotWithMoreKills() : nullptr;
    // With a goal of 50, a best player on 48 and a bot on 50 end the round.
    if (hv_Extensions::GetKills(best) >= goal || (bestBot && bestBot->Kills >= goal))
        if (auto* timer = hv_MatchTimeManager::Instance()) timer->FinishRound();
}

realtime::NetworkPlayer hv_FreeForAll::GetBestPlayer() const {
    // Before the first sort the list is empty and the local player stands in as the best.
    return FFAPlayerSort.empty() ? realtime::Network::localPlayer() : FFAPlayerSort.front();
}

std::string hv_FreeForAll::LeaderName() const {
    const std::vector<MatchStanding> standings = MatchStandings::Read(false);
    return standings.empty() ? realtime::Network::localPlayer().NickName() : standings.front().name;
}

void hv_FreeForAll::OnFinishTime(bool gameOver) {
    (void)gameOver;
    auto* timer = hv_MatchTimeManager::Instance();
    if (auto* ui = hv_UIReferences::Instance())
        ui->SetFinalText(LeaderName(), timer ? timer->roundStyle : RoundStyle::Rounds);
}

bool hv_FreeForAll::isLocalPlayerWinner() {
    const std::string name = LeaderName();
    // An empty leader name is not a win, even if the local nickname is empty too.
    return !name.empty() && name == realtime::Network::nickName();
}

}  // namespace game
