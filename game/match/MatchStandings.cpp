/*
 * Collects players and active bots into one list, sorts it and strips the sort-only fields before
 * returning it. Each call reads the current values afresh, so a caller holds a snapshot that does
 * not follow later kills.
 */
#include "game/match/MatchStandings.h"

#include <algorithm>
#include <optional>

#include "game/bots/AIMananger.h"
#include "game/network/Extensions.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

// A standing with what orders it beyond its own fields.
struct OrderedStanding {
    MatchStanding standing;
    bool bot = false;
    int32_t actor = 0;
};

int StandingTeamRank(Team team) { return team == Team::Team1 ? 0 : team == Team::Team2 ? 1 : 2; }

}  // namespace

bool MatchStandings::ByTeam() {
    // A room whose mode cannot be read counts as not grouped by team.
    const std::optional<GameMode> mode = hv_Extensions::GetGameMode(realtime::Network::room());
    return mode && *mode != GameMode::FFA;
}

std::vector<MatchStanding> MatchStandings::Read(bool byTeam) {
    std::vector<OrderedStanding> ordered;
    for (realtime::NetworkPlayer p : realtime::Network::playerList())
        ordered.push_back({{p.NickName(), hv_Extensions::GetPlayerTeam(p), hv_Extensions::GetKills(p),
                            hv_Extensions::GetDeaths(p), hv_Extensions::GetPlayerScore(p)},
                           false,
                           p.actorNumber()});
    // Bots all get actor 0, so the actor comparison never separates two of them.
    if (const hv_AIMananger* bots = hv_AIMananger::Instance(); bots && bots->BotsActive())
        for (const BotsStats& bot : bots->BotsStatistics)
            ordered.push_back({{bot.Name, bot.Team, bot.Kills, bot.Deaths, bot.Score}, true, 0});
    // The stable sort keeps equal bots in table order. With byTeam, a Team1 player with 2 kills
    // precedes a Team2 player with 9; without it the 9 kills come first.
    std::stable_sort(ordered.begin(), ordered.end(), [byTeam](const OrderedStanding& a, const OrderedStanding& b) {
        const int rankA = StandingTeamRank(a.standing.team), rankB = StandingTeamRank(b.standing.team);
        if (byTeam && rankA != rankB) return rankA < rankB;
        if (a.standing.kills != b.standing.kills) return a.standing.kills > b.standing.kills;
        // Reached only on equal kills: at 5 each, the player goes above the bot.
        if (a.bot != b.bot) return !a.bot;
        return a.actor < b.actor;
    });
    std::vector<MatchStanding> standings;
    standings.reserve(ordered.size());
    for (OrderedStanding& o : ordered) standings.push_back(std::move(o.standing));
    return standings;
}

}  // namespace game
