/*
 * Checks the bot flags, sizes the room, installs the bot content in a world and turns the bots'
 * match into a JSON report and an SVG picture. InstallBots hooks the map build so that each world
 * keeps its own copy of the map data, which WriteSvg draws later. While the match runs,
 * BotWatch::Sample gathers path points; Report joins them with the bot manager's tables, and
 * WriteSvg reads its paths and kills back from that JSON, so it comes after Report. The sampling,
 * reporting and drawing work on the current world, so the caller must have the right world's scope
 * open.
 */
#include "apps/hv-match/BotMatch.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/maps/MapLoader.h"
#include "engine/navigation/NavMesh.h"
#include "game/bots/AICoverPoint.h"
#include "game/bots/AIMananger.h"
#include "game/bots/AIShooterAgent.h"
#include "game/bots/BotScene.h"
#include "game/content/BotTemplates.h"
#include "game/content/WeaponContent.h"

namespace hvmatch {

namespace {

/// The map of the world's last built scene, for the picture.
struct BuiltMap {
    engine::MapData map;
    bool built = false;
};

// Rounds to two decimals to keep the report short: 12.3456 becomes 1234.56, then 1235, then 12.35.
double Round2(double v) { return std::round(v * 100.0) / 100.0; }

const char* TeamColour(game::Team team) {
    switch (team) {
    case game::Team::Team1: return "#2f6fde";
    case game::Team::Team2: return "#2aa84a";
    // Players without one of the two sides, as in a free-for-all, share this third colour.
    default: return "#d98c1a";
    }
}

}  // namespace

// Appends to the list and carries on after a problem, so one run can name several wrong flags at
// once.
void CheckBotOptions(std::vector<std::string>& problems, const RunnerOptions& o) {
    if (o.bots < 0 || o.bots > MaxBots)
        problems.push_back(fmt::format("--bots must be 0 to {} (got {})", MaxBots, o.bots));
    // Two clients and four bots make 6 and pass; three and four make 7 and are refused. Without
    // bots the test is skipped, so an odd number of clients alone is not refused here.
    if (o.bots > 0 && o.mode == "TDM" && (o.clients + o.bots) % 2 != 0)
        problems.push_back(
                fmt::format("--bots {}: in TDM the clients and bots must fill two equal sides ({} + {} is odd)", o.bots,
                            o.clients, o.bots));
    if (!o.svg.empty() && o.bots == 0) problems.push_back("--svg draws the bots' match: it needs --bots");
}

int RoomSeats(const RunnerOptions& o) {
    if (o.bots <= 0) return o.clients;
    // TDM adds both kinds: 2 clients and 6 bots need 8 seats. The other modes take the larger
    // number, so 2 clients and 6 bots need 6 seats, while 8 clients and 6 bots need 8.
    return o.mode == "TDM" ? o.clients + o.bots : std::max(o.clients, o.bots);
}

void InstallBots(engine::World& world) {
    game::InstallWeaponContent(world);  // the bots' bullets and grenades
    game::InstallBotScene(world);
    game::RegisterBotTemplates(world);
    // Must be registered before the map loads, or the hook misses the build. It copies the map, so
    // the picture does not depend on how long the loader's own data lives, and a later build
    // replaces the earlier copy.
    world.Static<engine::MapSceneHooks>().AddOnBuilt([](engine::World& w, const engine::MapData& map) {
        BuiltMap& kept = w.Static<BuiltMap>();
        kept.map = map;
        kept.built = true;
    });
}

nlohmann::json BotStandings() {
    nlohmann::json rows = nlohmann::json::array();
    if (const game::hv_AIMananger* manager = game::hv_AIMananger::Instance())
        for (const game::BotsStats& record : manager->BotsStatistics)
            rows.push_back({{"name", record.Name}, {"kills", record.Kills}, {"deaths", record.Deaths}});
    return rows;
}

// Meant to be called every frame and does its own throttling. The next time is counted from the
// sample just taken, so points lie at least one second apart, and it is set before the manager
// test, so a missing manager is also asked for only once a second.
void BotWatch::Sample(double gameSeconds) {
    if (gameSeconds < m_nextSample) return;
    m_nextSample = gameSeconds + 1.0;
    const game::hv_AIMananger* manager = game::hv_AIMananger::Instance();
    if (!manager) return;
    // The first two bots of the table once the sides are settled (a human's seat removes its bot).
    if (m_paths.empty() && manager->BotsStatistics.size() >= 2 && gameSeconds >= m_firstSample + 5.0)
        for (size_t i = 0; i < 2; ++i) m_paths.push_back({manager->BotsStatistics[i].Name, {}});
    if (m_firstSample == 0.0) m_firstSample = gameSeconds;
    const std::vector<game::hv_AIShooterAgent*> bots = engine::FindObjectsOfType<game::hv_AIShooterAgent>();
    for (Path& path : m_paths) {
        const game::hv_AIShooterAgent* alive = nullptr;
        // Bots are matched by name, not by a stored pointer, so a path goes on with whichever
        // living agent carries the name at this sample.
        for (const game::hv_AIShooterAgent* bot : bots)
            if (bot->AIName() == path.bot && !bot->death) alive = bot;
        if (!alive) {  // dead: the next life starts a new line
            // Opens a new line only if the last one has points: a bot that is dead for five
            // samples adds one empty life, not five.
            if (path.lives.empty() || !path.lives.back().empty()) path.lives.emplace_back();
            continue;
        }
        if (path.lives.empty()) path.lives.emplace_back();
        path.lives.back().push_back(alive->transform().position());
    }
}

nlohmann::json BotWatch::Report(double playingSeconds) const {
    nlohmann::json out;
    const game::hv_AIMananger* manager = game::hv_AIMananger::Instance();
    if (!manager) return out;
    nlohmann::json bots = nlohmann::json::array();
    int kills = 0;
    for (const game::BotsStats& record : manager->BotsStatistics) {
        const auto combat = manager->Combat.find(record.Name);
        // A bot with no entry in the combat table gets a default record instead of being left out
        // of the report.
        const game::BotCombat c = combat == manager->Combat.end() ? game::BotCombat{} : combat->second;
        bots.push_back({{"name", record.Name},
                        {"team", std::string(game::ToString(record.Team))},
                        {"kills", record.Kills},
                        {"deaths", record.Deaths},
                        {"score", record.Score},
                        {"headShots", c.headShots},
                        {"shotsFired", c.shots},
                        {"shotsHit", c.hits}});
        kills += record.Kills;
    }
    nlohmann::json spots = nlohmann::json::array();
    for (const game::KillSpot& spot : manager->KillSpots)
        spots.push_back({{"victim", spot.victim},
                         {"victimTeam", std::string(game::ToString(spot.victimTeam))},
                         {"position", {Round2(spot.position.x), Round2(spot.position.y), Round2(spot.position.z)}}});
    out["bots"] = bots;
    out["killPositions"] = spots;
    out["botSuicides"] = manager->Suicides;
    // Eight bots over 300 s make 8 * 300 / 60 = 40 bot-minutes, so 30 kills give 0.75. With no
    // bots or no playing time the rate is set to 0, which avoids a division by zero.
    const double botMinutes = static_cast<double>(manager->BotsStatistics.size()) * playingSeconds / 60.0;
    out["botKills"] = kills;
    out["killsPerBotMinute"] = botMinutes > 0.0 ? Round2(kills / botMinutes) : 0.0;
    nlohmann::json paths = nlohmann::json::array();
    for (const Path& path : m_paths) {
        nlohmann::json lives = nlohmann::json::array();
        for (const std::vector<engine::Vector3>& life : path.lives) {
            // Sample opens a life before it has a point, so a bot that is dead at the end leaves
            // an empty one.
            if (life.empty()) continue;
            nlohmann::json points = nlohmann::json::array();
            // Path points hold x and z only, at indexes 0 and 1, while kill positions hold x, y
            // and z. WriteSvg depends on both layouts.
            for (const engine::Vector3& p : life) points.push_back({Round2(p.x), Round2(p.z)});
            lives.push_back(points);
        }
        paths.push_back({{"bot", path.bot}, {"lives", lives}});
    }
    out["paths"] = paths;
    return out;
}

// Builds the whole picture as one string, in layers from the ground up: mesh cells, walls,
// markers, paths, kills. Later shapes cover earlier ones, so the order of the blocks matters.
bool BotWatch::WriteSvg(const std::string& path, const nlohmann::json& botReport) const {
    const BuiltMap& built = engine::World::current().Static<BuiltMap>();
    // The bounds start inside out, so the first grow call sets all four. If the map has no box
    // they stay that way, which the test minX > maxX below detects, and a 100 m square is used
    // instead.
    float minX = std::numeric_limits<float>::max(), maxX = -minX, minZ = minX, maxZ = -minX;
    auto grow = [&](float x, float z) {
        minX = std::min(minX, x), maxX = std::max(maxX, x), minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
    };
    for (const engine::MapGeometry& g : built.map.geometry)
        if (g.shape == engine::MapGeometry::Shape::Box) {
            // Half the scaled size: a box 4 m wide with scale 2 at x = 10 reaches 4 m each way,
            // from 6 to 14.
            const float hx = g.size.x * g.scale.x / 2.0f, hz = g.size.z * g.scale.z / 2.0f;
            grow(g.position.x - hx, g.position.z - hz);
            grow(g.position.x + hx, g.position.z + hz);
        }
    if (minX > maxX) minX = minZ = -50.0f, maxX = maxZ = 50.0f;
    // Eight pixels per metre and a 2 m border: a map 100 m wide gives (100 + 4) * 8 = 832 pixels.
    const float scale = 8.0f, margin = 2.0f;
    const float width = (maxX - minX + 2 * margin) * scale, height = (maxZ - minZ + 2 * margin) * scale;
    // Seen from above with north (+z) up.
    auto X = [&](float x) { return (x - minX + margin) * scale; };
    // SVG's y grows downwards, so z is flipped: with z from -50 to 50, z = 50 lands at 16 and z =
    // -50 at 816.
    auto Y = [&](float z) { return (maxZ - z + margin) * scale; };
    std::string svg = fmt::format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{:.0f}\" height=\"{:.0f}\" "
                                  "viewBox=\"0 0 {:.0f} {:.0f}\">\n"
                                  "<rect width=\"100%\" height=\"100%\" fill=\"#f4f1ea\"/>\n<title>{}</title>\n",
                                  width, height, width, height, built.map.name);
    // The navigation mesh: every metre cell whose centre lies on the mesh.
    svg += "<g fill=\"#cfe3cf\" stroke=\"none\">\n";
    for (float x = minX; x <= maxX; x += 1.0f)
        for (float z = minZ; z <= maxZ; z += 1.0f) {
            // The hit may be anywhere within 0.6 m of the cell's centre, so its x and z are
            // checked too: a centre at 10.5 with a hit at 11.05 is in range but 0.55 m off, and
            // the cell stays blank.
            engine::NavMeshHit hit;
            if (engine::NavMesh::SamplePosition(engine::Vector3(x + 0.5f, 0.5f, z + 0.5f), hit, 0.6f,
                                                engine::NavMesh::AllAreas) &&
                std::abs(hit.position.x - (x + 0.5f)) < 0.5f && std::abs(hit.position.z - (z + 0.5f)) < 0.5f)
                svg += fmt::format("<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\"/>\n", X(x),
                                   Y(z + 1.0f), scale, scale);
        }
    svg += "</g>\n<g fill=\"#555\" fill-opacity=\"0.85\">\n";
    for (const engine::MapGeometry& g : built.map.geometry) {
        // Leaves only solid boxes that cannot be walked on, so floors do not cover the mesh drawn
        // under them.
        if (g.shape != engine::MapGeometry::Shape::Box || g.walkable || !g.collider) continue;
        const float w = g.size.x * g.scale.x, d = g.size.z * g.scale.z;
        // The box is placed unrotated by its top left corner, which is its least x and greatest z,
        // and then turned about its centre. SVG's rotate takes degrees, clockwise on the screen.
        svg += fmt::format("<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" "
                           "transform=\"rotate({:.1f} {:.1f} {:.1f})\"/>\n",
                           X(g.position.x - w / 2), Y(g.position.z + d / 2), w * scale, d * scale, g.rotation.y,
                           X(g.position.x), Y(g.position.z));
    }
    svg += "</g>\n";
    for (const engine::MapMarkerData& m : built.map.markers) {
        if (m.kind == engine::MapMarkerKind::Spawn) {
            const char* colour = m.team == engine::MapTeam::Team1   ? TeamColour(game::Team::Team1)
                                 : m.team == engine::MapTeam::Team2 ? TeamColour(game::Team::Team2)
                                                                    : "#888";
            // The offsets are pixels, not metres, so the triangle keeps its size whatever the
            // scale.
            svg += fmt::format("<polygon points=\"{:.1f},{:.1f} {:.1f},{:.1f} {:.1f},{:.1f}\" fill=\"{}\"/>\n",
                               X(m.position.x), Y(m.position.z) - 6, X(m.position.x) - 5, Y(m.position.z) + 4,
                               X(m.position.x) + 5, Y(m.position.z) + 4, colour);
        } else if (m.kind == engine::MapMarkerKind::Cover) {
            svg += fmt::format("<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"6\" height=\"6\" fill=\"none\" "
                               "stroke=\"#7a3db8\" stroke-width=\"1.5\"/>\n",
                               X(m.position.x) - 3, Y(m.position.z) - 3);
        }
    }
    const char* pathColours[] = {"#c0392b", "#16a085"};
    size_t index = 0;
    for (const auto& p : botReport.value("paths", nlohmann::json::array())) {
        const char* colour = pathColours[index++ % 2];
        for (const auto& life : p["lives"]) {
            std::string points;
            for (const auto& xz : life)
                points += fmt::format("{:.1f},{:.1f} ", X(xz[0].get<float>()), Y(xz[1].get<float>()));
            svg += fmt::format("<polyline points=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"1.5\">"
                               "<title>{}</title></polyline>\n",
                               points, colour, p["bot"].get<std::string>());
        }
    }
    for (const auto& k : botReport.value("killPositions", nlohmann::json::array())) {
        const std::string team = k["victimTeam"].get<std::string>();
        // Turns the team name written by Report back into a side; any other text falls to the
        // third colour.
        const game::Team side = team == "Team1"   ? game::Team::Team1
                                : team == "Team2" ? game::Team::Team2
                                                  : game::Team::All;
        svg += fmt::format(
                "<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"4\" fill=\"{}\" stroke=\"#000\" stroke-width=\"0.8\">"
                "<title>{}</title></circle>\n",
                X(k["position"][0].get<float>()), Y(k["position"][2].get<float>()), TeamColour(side),
                k["victim"].get<std::string>());
    }
    svg += "</svg>\n";
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    out << svg;
    // A file that could not be opened leaves the stream failed, and the write does not clear that,
    // so this one test covers it.
    return static_cast<bool>(out);
}

}  // namespace hvmatch
