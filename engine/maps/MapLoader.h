#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/maps/MapData.h"
#include "engine/navigation/NavMeshBuildSettings.h"
#include "engine/navigation/NavMeshBuildSource.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/resources/Result.h"

namespace engine {

class World;

/// The navigation settings map scenes build with: agent radius 0.4 m, height 2 m, climb 0.4 m, slope 45.
NavMeshBuildSettings MapNavMeshSettings();

/// Per-world settings and hooks of map scenes (reach it with WorldStatic<MapSceneHooks>()).
/// The game adds its managers (game manager, match timer ...) to every map scene with an onBuilt hook.
class MapSceneHooks {
public:
    using BuiltHook = std::function<void(World&, const MapData&)>;

    /// Tag of the overview camera object.
    std::string overviewCameraTag = "MainCamera";
    /// How the navigation mesh of a map is built.
    NavMeshBuildSettings navMeshSettings = MapNavMeshSettings();

    /// Adds a hook run by every BuildMapScene after the map's objects and navigation mesh exist, inside the
    /// same construction scope (creation hooks of everything run after the last hook). Returns its id.
    int AddOnBuilt(BuiltHook hook);
    /// Removes a hook by id; false when there is none.
    bool RemoveOnBuilt(int id);
    int onBuiltCount() const { return static_cast<int>(m_onBuilt.size()); }
    /// Runs the hooks in the order they were added (hooks added while running wait for the next build).
    void RunOnBuilt(World& world, const MapData& map) const;

private:
    std::vector<std::pair<int, BuiltHook>> m_onBuilt;
    int m_nextId = 1;
};

/// What BuildMapScene made.
struct MapBuildResult {
    int geometryObjects = 0;  // children of "Map"
    int markerObjects = 0;    // children of "Markers"
    NavMeshBuildResult navMesh;
};

/// Builds a map into the world's active scene, inside one construction scope:
///  - "Map" (with MapInfo): one child per geometry piece with its name, layer, tag, a BoxCollider of the box
///    size or a MeshCollider of the triangles (unless `collider` is false), and a MeshRenderer with a
///    material of the piece's colour (unless `visible` is false);
///  - "Markers": one child per marker, posed, with a MapMarker component holding the marker's data;
///  - "OverviewCamera": a Camera (tagged MapSceneHooks::overviewCameraTag) at the overviewCamera marker,
///    or above the map looking down when the file has none;
///  - "Sun": a directional Light;
///  - the navigation mesh from the collidable geometry (walkable pieces as ground, the others as obstacles);
///  - then the onBuilt hooks.
/// Refused before anything is created when a layer name is unknown (the error names the field). A failed
/// navigation build is logged and reported in the result; the scene is still built.
Result<MapBuildResult> BuildMapScene(World& world, const MapData& map);

/// The navigation sources of a map: the walkable collidable pieces in one Walkable source, the other
/// collidable pieces in one NotWalkable source. Pieces without a collider are left out.
std::vector<NavMeshBuildSource> MapNavMeshSources(const MapData& map);

/// Registers a scene named `mapName` that loads assets/maps/<mapName>.json and builds it. False (with an
/// error logged) when the name is not valid or the file does not exist. A file that fails to parse when the
/// scene loads leaves the scene empty and logs the error.
bool RegisterMapScene(World& world, const std::string& mapName);
/// Registers every assets/maps/*.json of the world as a scene named after the file; returns the names, sorted.
/// Files whose names are not valid map names are skipped with a warning.
std::vector<std::string> RegisterMapScenes(World& world);

}  // namespace engine
