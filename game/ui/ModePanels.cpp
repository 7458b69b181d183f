#include "game/ui/ModePanels.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "engine/scene/GameObject.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilder.h"
#include "game/bots/AIMananger.h"
#include "game/core/GameTexts.h"
#include "game/core/SceneInstance.h"
#include "game/network/Extensions.h"
#include "game/network/PropertiesKeys.h"
#include "realtime/scene/Network.h"

namespace game {

hv_TeamDeathMatchUI* hv_TeamDeathMatchUI::Instance() { return SceneInstance<hv_TeamDeathMatchUI>(); }

void hv_TeamDeathMatchUI::ShowUp() {
    if (auto* c = Content.get()) c->SetActive(true);
    for (auto& g : Team1UI)
        if (auto* graphic = g.get()) graphic->setColor(hv_Extensions::GetTeamColor(Team::Team1));
    for (auto& g : Team2UI)
        if (auto* graphic = g.get()) graphic->setColor(hv_Extensions::GetTeamColor(Team::Team2));
}

void hv_TeamDeathMatchUI::Hide() {
    if (auto* c = Content.get()) c->SetActive(false);
}

void hv_TeamDeathMatchUI::SetScores(int team1, int team2) {
    if (auto* t = Team1ScoreText.get()) t->setText(std::to_string(team1));
    if (auto* t = Team2ScoreText.get()) t->setText(std::to_string(team2));
}

hv_FreeForAllUI* hv_FreeForAllUI::Instance() { return SceneInstance<hv_FreeForAllUI>(); }

void hv_FreeForAllUI::ShowUp() {
    if (auto* c = Content.get()) c->SetActive(true);
}

void hv_FreeForAllUI::Hide() {
    if (auto* c = Content.get()) c->SetActive(false);
}

void hv_FreeForAllUI::SetScores(realtime::NetworkPlayer bestPlayer) {
    // Nick names are chosen by players: escape them before they go into markup.
    if (auto* t = ScoreText.get())
        t->setText(
                fmt::format(fmt::runtime(hv_GameTexts::PlayerStart), engine::RichText::Escape(bestPlayer.NickName())));
}

hv_GameFinish* hv_GameFinish::Instance() { return SceneInstance<hv_GameFinish>(); }

namespace {

// A standing with what orders it: in a team mode Team1, then Team2, then the rest; then by kills, a player
// before a bot, then by actor number (bots in table order).
struct Standing {
    hv_GameFinish::Row row;
    Team team = Team::None;
    bool bot = false;
    int32_t actor = 0;
};

int TeamRank(Team team) { return team == Team::Team1 ? 0 : team == Team::Team2 ? 1 : 2; }

}  // namespace

void hv_GameFinish::CollectData() {
    const realtime::RoomView room = realtime::Network::room();
    const std::optional<GameMode> mode = hv_Extensions::GetGameMode(room);
    m_byTeam = mode && *mode != GameMode::FFA;
    std::vector<Standing> standings;
    for (realtime::NetworkPlayer p : realtime::Network::playerList()) {
        const Team team = hv_Extensions::GetPlayerTeam(p);
        standings.push_back({{p.NickName(), std::string(ToString(team)), hv_Extensions::GetKills(p),
                              hv_Extensions::GetDeaths(p), hv_Extensions::GetPlayerScore(p)},
                             team,
                             false,
                             p.actorNumber()});
    }
    if (const hv_AIMananger* bots = hv_AIMananger::Instance(); bots && bots->BotsActive())
        for (const BotsStats& bot : bots->BotsStatistics)
            standings.push_back(
                    {{bot.Name, std::string(ToString(bot.Team)), bot.Kills, bot.Deaths, bot.Score}, bot.Team, true, 0});
    const bool byTeam = m_byTeam;
    std::stable_sort(standings.begin(), standings.end(), [byTeam](const Standing& a, const Standing& b) {
        if (byTeam && TeamRank(a.team) != TeamRank(b.team)) return TeamRank(a.team) < TeamRank(b.team);
        if (a.row.kills != b.row.kills) return a.row.kills > b.row.kills;
        if (a.bot != b.bot) return !a.bot;
        return a.actor < b.actor;
    });
    m_rows.clear();
    for (Standing& standing : standings) m_rows.push_back(std::move(standing.row));
    m_team1 = hv_Extensions::GetRoomScore(room, Team::Team1);
    m_team2 = hv_Extensions::GetRoomScore(room, Team::Team2);
}

void hv_GameFinish::Show() {
    if (auto* c = Content.get()) c->SetActive(true);
    engine::GameObject* list = List.get();
    if (!list) return;
    std::string heading;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        if (m_byTeam && row.team != heading) {
            heading = row.team;
            const std::optional<Team> team = ParseTeam(row.team);
            engine::GameObject& title = engine::UIBuilder::CreateElement(row.team + "Heading", &list->transform());
            title.AddComponent<engine::Text>().setText(
                    engine::RichText::Escape(team ? hv_Extensions::GetTeamName(*team) : row.team));
        }
        engine::GameObject& line = engine::UIBuilder::CreateElement(fmt::format("Row{}", i + 1), &list->transform());
        line.AddComponent<engine::Text>().setText(fmt::format(
                "{} {} K {} D {} S {}", i + 1, engine::RichText::Escape(row.name), row.kills, row.deaths, row.score));
    }
    engine::GameObject& teams = engine::UIBuilder::CreateElement("TeamScores", &list->transform());
    teams.AddComponent<engine::Text>().setText(fmt::format("{} - {}", m_team1, m_team2));
}

bool hv_GameFinish::isShown() const {
    const auto* c = Content.get();
    return c && c->activeSelf();
}

}  // namespace game
