#pragma once
// The bots of a headless match: the room's bot seats, the bot content of every client world, what the report
// adds about them (each bot's and player's fighting, where every kill happened, kills per bot-minute) and the
// top-down picture of the match.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/hv-match/RunnerOptions.h"
#include "engine/math/Vector3.h"

namespace engine {
class World;
}

namespace hvmatch {

inline constexpr int MaxBots = 32;

/// The problems of --bots and --svg, each naming the flag.
void CheckBotOptions(std::vector<std::string>& problems, const RunnerOptions& options);
/// The room's player limit: the bot manager seats one bot per free place (TDM: humans take bots' seats).
int RoomSeats(const RunnerOptions& options);
/// Bot templates and the bots' scene objects in every map scene of `world`; the map is kept for the picture.
void InstallBots(engine::World& world);

/// The current world's bot table: name, kills, deaths, in table order.
nlohmann::json BotStandings();

/// Follows the bots of the room's master while the match runs.
class BotWatch {
public:
    /// In the master's world: the path of the first two bots, one point a second.
    void Sample(double gameSeconds);
    /// In the master's world: per bot (kills, deaths, head shots, shots fired and hit), every kill's place,
    /// suicides and kills per bot-minute over `playingSeconds`.
    nlohmann::json Report(double playingSeconds) const;
    /// In the master's world: the SVG picture; false when the file cannot be written.
    bool WriteSvg(const std::string& path, const nlohmann::json& botReport) const;

private:
    struct Path {
        std::string bot;
        std::vector<std::vector<engine::Vector3>> lives;  // one line per life
    };
    std::vector<Path> m_paths;
    double m_nextSample = 0.0;
    double m_firstSample = 0.0;
};

}  // namespace hvmatch
