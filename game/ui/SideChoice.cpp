/*
 * Balances the two teams by counting everyone but the local player, whose present side therefore
 * has no weight.
 */
#include "game/ui/SideChoice.h"

#include "game/network/Extensions.h"
#include "realtime/scene/Network.h"

namespace game {

Team AutomaticSide(bool oneTeamMode) {
    if (oneTeamMode) return Team::All;
    const realtime::NetworkPlayer local = realtime::Network::localPlayer();
    size_t team1 = 0, team2 = 0;
    for (const realtime::NetworkPlayer player : realtime::Network::playerList()) {
        if (player == local) continue;
        const Team side = hv_Extensions::GetPlayerTeam(player);
        if (side == Team::Team1) ++team1;
        if (side == Team::Team2) ++team2;
    }
    // Players on neither team are not counted: 3 on Team1, 2 on Team2 and 1 elsewhere gives Team2.
    return team2 < team1 ? Team::Team2 : Team::Team1;
}

}  // namespace game
