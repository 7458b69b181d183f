#pragma once
// The mode score panels, the start countdown display and the results screen of the in-match interface.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "realtime/scene/NetworkPlayer.h"

namespace engine {
class GameObject;
class Text;
class Graphic;
}  // namespace engine

namespace game {

/// Team death match panel: two team scores, graphics tinted with the team colours.
class hv_TeamDeathMatchUI : public engine::Behaviour {
public:
    static hv_TeamDeathMatchUI* Instance();
    engine::Ref<engine::GameObject> Content;
    engine::Ref<engine::Text> Team1ScoreText, Team2ScoreText;
    std::vector<engine::Ref<engine::Graphic>> Team1UI, Team2UI;

    void ShowUp();
    void Hide();
    void SetScores(int team1, int team2);
};

/// Free-for-all panel: the best player.
class hv_FreeForAllUI : public engine::Behaviour {
public:
    static hv_FreeForAllUI* Instance();
    engine::Ref<engine::GameObject> Content;
    engine::Ref<engine::Text> ScoreText;

    void ShowUp();
    void Hide();
    void SetScores(realtime::NetworkPlayer bestPlayer);
};

/// The results screen of a one-match game: standings collected at the end of the round, shown after the end
/// countdown.
class hv_GameFinish : public engine::Behaviour {
public:
    static hv_GameFinish* Instance();
    struct Row {
        std::string name;
        std::string team;
        int32_t kills = 0;
        int32_t deaths = 0;
        int32_t score = 0;
    };
    engine::Ref<engine::GameObject> Content;
    engine::Ref<engine::GameObject> List;

    /// Reads the room's players and the bots of the bots' score table, and the team scores. By kills, a player
    /// before a bot and then by actor number on a tie; in a team mode grouped by team, Team1 first.
    void CollectData();
    /// Shows the collected standings as text rows under "ResultsList", in a team mode under a heading per team.
    void Show();
    const std::vector<Row>& rows() const { return m_rows; }
    bool isShown() const;

private:
    std::vector<Row> m_rows;
    int32_t m_team1 = 0, m_team2 = 0;
    bool m_byTeam = false;
};

}  // namespace game
