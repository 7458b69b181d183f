#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/resources/Result.h"

namespace engine {

class World;

/// Farthest a map reaches from the origin, m: every position, vertex, size, scale and radius, and the farthest point
/// of each scaled piece of geometry, must lie within it, or the map is refused when read. It keeps the grids built
/// from a map (navigation tiles, physics broadphase) within their integer ranges.
inline constexpr float MaxMapCoordinate = 100000.0f;

/// A piece of static geometry: a box or a triangle mesh, placed in the world.
struct MapGeometry {
    enum class Shape { Box, Mesh };
    std::string name;
    Shape shape = Shape::Box;
    Vector3 position;                // box centre or mesh origin, m
    Vector3 rotation;                // Euler degrees (z, then x, then y)
    Vector3 size = Vector3::one();   // box size before scale, m
    Vector3 scale = Vector3::one();  // object scale (multiplies the box size or the mesh)
    std::vector<Vector3> vertices;   // mesh, local space
    std::vector<int> triangles;      // mesh, three indices per triangle, clockwise seen from the front
    std::string layer = "Default";   // physics layer name
    std::string tag = "Untagged";
    Color color = Color::gray();
    std::string material;  // surface kind for impact effects ("concrete", "metal" ...)
    bool walkable = true;  // feeds the navigation mesh as walkable ground (else as an obstacle)
    bool collider = true;
    bool visible = true;
};
const char* ToString(MapGeometry::Shape shape);

/// What a marker stands for. The game turns each kind into its own components.
enum class MapMarkerKind {
    Spawn,           // "spawnPoints": where players and bots appear
    Cover,           // "coverPoints": where bots take cover, facing away from it
    Flag,            // "flags": a team's flag base (capture the flag)
    Kit,             // "kits": ammunition or medical kit
    WeaponPickup,    // "weaponPickups": a weapon lying in the map
    Ladder,          // "ladders": forward points up the ladder
    JumpPad,         // "jumpPads"
    DamageArea,      // "damageAreas": hurts while inside
    DeathZone,       // "deathZones": kills after a while inside
    DropZone,        // "dropZones": where air drops may land
    OverviewCamera,  // "overviewCamera": the view before a player spawns
};
/// "spawn", "cover", "flag", "kit", "weaponPickup", "ladder", "jumpPad", "damageArea", "deathZone",
/// "dropZone", "overviewCamera".
const char* ToString(MapMarkerKind kind);
/// The top-level key of a map file that lists markers of the kind ("spawnPoints" ...).
const char* MapFileKey(MapMarkerKind kind);
/// Every kind, in file order.
std::span<const MapMarkerKind> AllMapMarkerKinds();

/// The side a marker belongs to.
enum class MapTeam { All, Team1, Team2, None };
/// "All", "Team1", "Team2", "None".
const char* ToString(MapTeam team);

/// A placed point or volume the game gives meaning to (spawn point, flag base, kit ...).
struct MapMarkerData {
    MapMarkerKind kind = MapMarkerKind::Spawn;
    std::string name;
    MapTeam team = MapTeam::All;
    Vector3 position;                                  // m; the centre of an area marker's volume
    Vector3 rotation;                                  // Euler degrees
    Vector3 size = Vector3::one();                     // volume of area markers, m
    float radius = 1.0f;                               // spawn space, trigger radius, m
    nlohmann::json params = nlohmann::json::object();  // values of that kind, handed to the game as they are
};

/// One map file: geometry, markers and a few map-wide values.
struct MapData {
    std::string name;  // file name without extension, the scene's name
    std::string displayName;
    std::vector<MapGeometry> geometry;
    std::vector<MapMarkerData> markers;  // in file order, kinds grouped in AllMapMarkerKinds() order
    float killHeight = -50.0f;           // below this height bodies are out of the map, m
    Color ambient = Color(0.4f, 0.4f, 0.45f, 1.0f);

    /// The markers of one kind (pointers into `markers`), in file order.
    std::vector<const MapMarkerData*> MarkersOfKind(MapMarkerKind kind) const;
    /// The markers of one kind and side.
    std::vector<const MapMarkerData*> MarkersOfKind(MapMarkerKind kind, MapTeam team) const;
};

/// True for names a map file may have: 1 to 64 letters, digits, '_' or '-'.
bool IsValidMapName(std::string_view name);

/// Parses a map document. Errors name the file and the field: "maps/Arena.json: spawnPoints[2].position: ...".
Result<MapData> ParseMap(const nlohmann::json& document, const std::string& mapName);
/// Reads assets/maps/<name>.json of the world and parses it.
Result<MapData> LoadMapData(World& world, const std::string& mapName);
/// LoadMapData for the current world.
Result<MapData> LoadMapData(const std::string& mapName);

}  // namespace engine
