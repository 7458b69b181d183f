/*
 * Shows match scores in the interface through two mode panels, which callers switch on, fill and
 * switch off, and a results screen that works in two steps. CollectData copies the standings and
 * team scores into the object, and Show builds text elements from that copy. CollectData therefore
 * has to run first, and later changes in the room do not alter the rows. Scene references are
 * tested before use, so an unassigned widget is skipped.
 */
#include "game/ui/ModePanels.h"

#include <optional>

#include <fmt/format.h>

#include "engine/scene/GameObject.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilder.h"
#include "game/core/GameTexts.h"
#include "game/core/SceneInstance.h"
#include "game/match/MatchStandings.h"
#include "game/network/Extensions.h"
#include "game/network/PropertiesKeys.h"
#include "realtime/scene/Network.h"

namespace game {

hv_TeamDeathMatchUI* hv_TeamDeathMatchUI::Instance() { return SceneInstance<hv_TeamDeathMatchUI>(); }

void hv_TeamDeathMatchUI::ShowUp() {
    if (auto* c = Content.get()) c->SetActive(true);
    // The tint is applied on each showing, so the graphics take whatever team colour is in force
    // at that moment.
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

void hv_GameFinish::CollectData() {
    const realtime::RoomView room = realtime::Network::room();
    // Read takes this flag to choose the grouping, and Show uses it later for the headings, so it
    // is set before the standings are read.
    m_byTeam = MatchStandings::ByTeam();
    m_rows.clear();
    for (MatchStanding& s : MatchStandings::Read(m_byTeam))
        m_rows.push_back({std::move(s.name), std::string(ToString(s.team)), s.kills, s.deaths, s.score});
    m_team1 = hv_Extensions::GetRoomScore(room, Team::Team1);
    m_team2 = hv_Extensions::GetRoomScore(room, Team::Team2);
}

void hv_GameFinish::Show() {
    if (auto* c = Content.get()) c->SetActive(true);
    engine::GameObject* list = List.get();
    // Without a list the screen still counts as shown, because Content is already active, but no
    // text is built.
    if (!list) return;
    std::string heading;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        // A heading is added whenever the team differs from the previous row's, which gives one
        // per team only because CollectData's rows are grouped by team. Teams Team1, Team1, Team2
        // give headings before rows 1 and 3, and the row numbers run on as 1, 2, 3 instead of
        // restarting.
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
