/*
 * Turns map files into scenes in two stages. Registration checks the name and that the file
 * exists, then stores a callback; the file is parsed only when the scene loads, so a registered
 * map can still fail then. The builder checks what it can refuse first, then creates geometry,
 * markers, camera and sun, builds the navigation mesh from the same map data, and last runs the
 * game's hooks. Collision, drawing, bounds and navigation each work out a piece's pose from the
 * same fields, so a change to one must be made in the others.
 */
#include "engine/maps/MapLoader.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <tuple>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/maps/MapInfo.h"
#include "engine/maps/MapMarkerComponent.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/ResourcesSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

// These are starting values: each MapSceneHooks holds its own copy, and BuildMapScene reads that
// copy.
NavMeshBuildSettings MapNavMeshSettings() {
    NavMeshBuildSettings settings;
    settings.agentRadius = 0.4f;
    settings.agentHeight = 2.0f;
    settings.agentMaxClimb = 0.4f;
    settings.agentMaxSlope = 45.0f;
    return settings;
}

int MapSceneHooks::AddOnBuilt(BuiltHook hook) {
    // Ids start at 1, so 0 can mean "not added". An empty std::function would throw when called,
    // so it never enters the list.
    if (!hook) return 0;
    m_onBuilt.emplace_back(m_nextId, std::move(hook));
    return m_nextId++;
}

bool MapSceneHooks::RemoveOnBuilt(int id) {
    auto it = std::find_if(m_onBuilt.begin(), m_onBuilt.end(), [&](const auto& entry) { return entry.first == id; });
    if (it == m_onBuilt.end()) return false;
    // Ids are searched for and not used as positions, so the ids of the remaining hooks stay valid
    // and their order is kept.
    m_onBuilt.erase(it);
    return true;
}

void MapSceneHooks::RunOnBuilt(World& world, const MapData& map) const {
    // Because the copy is what runs, a hook removed by an earlier one during this run is still
    // called once more.
    const auto hooks = m_onBuilt;  // a hook may add or remove hooks
    for (const auto& [id, hook] : hooks) hook(world, map);
}

namespace {

std::string FileOf(const MapData& map) { return "maps/" + map.name + ".json"; }

Quaternion RotationOf(const Vector3& euler) { return Quaternion::Euler(euler); }

std::shared_ptr<Mesh> BoxMesh(const Vector3& size) {
    std::shared_ptr<Mesh> mesh = Mesh::CreatePrimitive(PrimitiveType::Cube);
    std::vector<Vector3> vertices = mesh->vertices();
    // Only the size goes into the vertices; the piece's scale stays on the transform. The box
    // collider gets the same split, which keeps the drawn and the solid box equal.
    for (Vector3& v : vertices) v = Vector3::Scale(v, size);
    mesh->setVertices(std::move(vertices));
    mesh->setName("Box");
    return mesh;
}

std::shared_ptr<Mesh> TriangleMesh(const MapGeometry& g) {
    auto mesh = std::make_shared<Mesh>(g.name);
    mesh->setVertices(g.vertices);
    // Indices must not be negative: -1 would become 4294967295 in this conversion.
    std::vector<uint32_t> triangles(g.triangles.begin(), g.triangles.end());
    mesh->setTriangles(std::move(triangles));
    // Map geometry carries no normals, so they are computed here, once both vertices and triangles
    // are set.
    mesh->RecalculateNormals();
    return mesh;
}

// Shares meshes and materials between pieces that look the same.
struct SharedLooks {
    // The key is the size before scale, compared exactly: two boxes of size (2, 1, 1) share a mesh
    // even if their scales differ.
    std::map<std::tuple<float, float, float>, std::shared_ptr<Mesh>> boxes;
    std::map<std::tuple<float, float, float, float, std::string>, std::shared_ptr<Material>> materials;

    std::shared_ptr<Mesh> Box(const Vector3& size) {
        auto& slot = boxes[{size.x, size.y, size.z}];
        if (!slot) slot = BoxMesh(size);
        return slot;
    }
    std::shared_ptr<Material> MaterialOf(const MapGeometry& g) {
        // The surface kind is part of the key because it becomes the material's name. Two grey
        // pieces, one "metal" and one "concrete", therefore get separate materials.
        auto& slot = materials[{g.color.r, g.color.g, g.color.b, g.color.a, g.material}];
        if (!slot) {
            slot = Material::Create(g.material.empty() ? "MapDefault" : g.material);
            slot->setColor(g.color);
        }
        return slot;
    }
};

void BuildGeometry(World& world, const MapGeometry& g, int layer, Transform& parent, SharedLooks& looks) {
    GameObject& object = world.CreateGameObject(g.name);
    // The map's coordinates are used as local ones here but as world ones by GeometryBounds and
    // MapNavMeshSources, so the "Map" root must stay unmoved for them to agree.
    object.transform().SetParent(&parent, false);
    object.transform().setLocalPosition(g.position);
    object.transform().setLocalRotation(RotationOf(g.rotation));
    object.transform().setLocalScale(g.scale);
    object.setLayer(layer);
    object.setTag(g.tag);
    const bool box = g.shape == MapGeometry::Shape::Box;
    // Collider and renderer are independent: a piece with only the first is an invisible wall, one
    // with only the second is decoration.
    if (g.collider) {
        if (box) {
            object.AddComponent<BoxCollider>().setSize(g.size);
        } else {
            object.AddComponent<MeshCollider>().SetMesh(g.vertices, g.triangles);
        }
    }
    if (g.visible) {
        auto& renderer = object.AddComponent<MeshRenderer>();
        // Only boxes share meshes; each visible mesh piece gets its own, even if its triangles
        // repeat another's.
        renderer.setSharedMesh(box ? looks.Box(g.size) : TriangleMesh(g));
        renderer.setSharedMaterial(looks.MaterialOf(g));
    }
}

void BuildMarker(World& world, const MapMarkerData& m, Transform& parent) {
    GameObject& object = world.CreateGameObject(m.name);
    object.transform().SetParent(&parent, false);
    object.transform().setLocalPosition(m.position);
    object.transform().setLocalRotation(RotationOf(m.rotation));
    // The marker's size and radius are not applied to the transform; they are read from this
    // component.
    object.AddComponent<MapMarker>().setData(m);
}

// World box around the geometry (box corners and mesh vertices), for the default overview.
void GeometryBounds(const MapData& map, Vector3& min, Vector3& max) {
    // Starting from infinities lets the first point replace both limits. Without any point they
    // would stay infinite, so the geometry must not be empty.
    min = Vector3::positiveInfinity();
    max = Vector3::negativeInfinity();
    auto add = [&](const Vector3& p) {
        min = Vector3::Min(min, p);
        max = Vector3::Max(max, p);
    };
    for (const MapGeometry& g : map.geometry) {
        const Matrix4x4 m = Matrix4x4::TRS(g.position, RotationOf(g.rotation), g.scale);
        if (g.shape == MapGeometry::Shape::Box) {
            for (int corner = 0; corner < 8; ++corner) {
                // Each bit of `corner` picks a side on one axis: 5 is binary 101, giving +x, -y,
                // +z. All eight are needed because rotation can make any of them the outermost.
                const Vector3 local((corner & 1 ? 0.5f : -0.5f) * g.size.x, (corner & 2 ? 0.5f : -0.5f) * g.size.y,
                                    (corner & 4 ? 0.5f : -0.5f) * g.size.z);
                add(m.MultiplyPoint3x4(local));
            }
        } else {
            for (const Vector3& v : g.vertices) add(m.MultiplyPoint3x4(v));
        }
    }
}

void BuildOverviewCamera(World& world, const MapData& map, const MapSceneHooks& hooks) {
    GameObject& object = world.CreateGameObject("OverviewCamera");
    object.setTag(hooks.overviewCameraTag);
    auto markers = map.MarkersOfKind(MapMarkerKind::OverviewCamera);
    if (!markers.empty()) {
        // The first marker wins. Further ones get no object at all, since BuildMapScene skips this
        // kind in its marker loop.
        object.transform().SetPositionAndRotation(markers.front()->position, RotationOf(markers.front()->rotation));
        object.AddComponent<MapMarker>().setData(*markers.front());
    } else {
        Vector3 min, max;
        GeometryBounds(map, min, max);
        const Vector3 centre = (min + max) * 0.5f;
        const float reach = std::max(max.x - min.x, max.z - min.z);
        // The camera sits as far above the top as it sits behind the centre, so its 45 degree view
        // meets the top height at the centre. Bounds from (-50, 0, -50) to (50, 10, 50) give reach
        // 100 and position (0, 70, -60).
        object.transform().SetPositionAndRotation(Vector3(centre.x, max.y + reach * 0.6f, centre.z - reach * 0.6f),
                                                  Quaternion::Euler(45.0f, 0.0f, 0.0f));
    }
    Camera& camera = object.AddComponent<Camera>();
    camera.setFieldOfView(60.0f);
    camera.setFarClipPlane(1000.0f);
}

void BuildSun(World& world) {
    GameObject& object = world.CreateGameObject("Sun");
    // A directional light needs only a direction, so no position is set.
    object.transform().setRotation(Quaternion::Euler(50.0f, -30.0f, 0.0f));
    Light& light = object.AddComponent<Light>();
    light.setType(LightType::Directional);
    light.setColor(Color(1.0f, 0.96f, 0.88f, 1.0f));
    light.setIntensity(1.0f);
    light.setShadows(LightShadows::Soft);
}

}  // namespace

std::vector<NavMeshBuildSource> MapNavMeshSources(const MapData& map) {
    NavMeshBuildSource ground(NavMeshAreas::Walkable);
    NavMeshBuildSource obstacles(NavMeshAreas::NotWalkable);
    for (const MapGeometry& g : map.geometry) {
        // `visible` plays no part here: an invisible wall still shapes the navigation mesh.
        if (!g.collider) continue;
        NavMeshBuildSource& source = g.walkable ? ground : obstacles;
        const Quaternion rotation = RotationOf(g.rotation);
        if (g.shape == MapGeometry::Shape::Box) {
            // No transform applies the scale here, so it is multiplied in: size 2 with scale 3
            // adds a box 6 m long.
            source.AddBox(g.position, Vector3::Scale(g.size, g.scale), rotation);
        } else {
            source.AddMesh(g.vertices, g.triangles, Matrix4x4::TRS(g.position, rotation, g.scale));
        }
    }
    std::vector<NavMeshBuildSource> sources;
    // Ground goes first and empty sources are dropped, so BuildMapScene can tell from the first
    // entry whether there is any ground.
    if (ground.triangleCount() > 0) sources.push_back(std::move(ground));
    if (obstacles.triangleCount() > 0) sources.push_back(std::move(obstacles));
    return sources;
}

Result<MapBuildResult> BuildMapScene(World& world, const MapData& map) {
    // Hooks run inside this scope, so calls that work on the current world, such as
    // FindMapMarkers, reach this one.
    World::Scope scope(world);
    // Every layer name is checked before anything is made, so a refused map leaves no half-built scene.
    std::vector<int> layers;
    // Runs parallel to map.geometry: layers[i] belongs to piece i.
    layers.reserve(map.geometry.size());
    for (size_t i = 0; i < map.geometry.size(); ++i) {
        const int layer = LayerMask::NameToLayer(map.geometry[i].layer);
        if (layer < 0)
            return Failure(FileOf(map) + ": geometry[" + std::to_string(i) + "].layer: \"" + map.geometry[i].layer +
                           "\" is not a named physics layer");
        layers.push_back(layer);
    }
    if (map.geometry.empty()) return Failure(FileOf(map) + ": geometry: a map needs at least one piece of geometry");

    MapSceneHooks& hooks = world.Static<MapSceneHooks>();
    MapBuildResult result;
    // Keep every refusal above this line: no return stands between here and EndConstruction, which
    // keeps the pair balanced.
    world.BeginConstruction();

    GameObject& root = world.CreateGameObject("Map");
    // MapInfo gets its own copy because the caller's map may be gone soon; in a registered scene
    // it dies when the load callback returns.
    root.AddComponent<MapInfo>().setMap(std::make_shared<const MapData>(map));
    SharedLooks looks;
    for (size_t i = 0; i < map.geometry.size(); ++i) {
        BuildGeometry(world, map.geometry[i], layers[i], root.transform(), looks);
        ++result.geometryObjects;
    }

    GameObject& markers = world.CreateGameObject("Markers");
    for (const MapMarkerData& m : map.markers) {
        if (m.kind == MapMarkerKind::OverviewCamera) continue;
        BuildMarker(world, m, markers.transform());
        ++result.markerObjects;
    }
    BuildOverviewCamera(world, map, hooks);
    BuildSun(world);

    std::vector<NavMeshBuildSource> sources = MapNavMeshSources(map);
    if (sources.empty() || sources.front().area != NavMeshAreas::Walkable) {
        result.navMesh.error = "no walkable geometry";
        Debug::LogWarning(FileOf(map) + ": no walkable geometry, the map has no navigation mesh");
    } else {
        // The settings are read before the hooks run, so a hook that changes them affects the next
        // build, not this one.
        result.navMesh = world.System<NavigationSystem>().Build(sources, hooks.navMeshSettings);
        if (!result.navMesh.ok) Debug::LogError(FileOf(map) + ": navigation mesh not built: " + result.navMesh.error);
    }

    // Hooks run even when the navigation mesh is missing or failed, so a hook must not take it for
    // granted.
    hooks.RunOnBuilt(world, map);
    world.EndConstruction();
    return result;
}

bool RegisterMapScene(World& world, const std::string& mapName) {
    World::Scope scope(world);
    // The name becomes part of a path; the allowed characters leave no room for a slash or a dot.
    if (!IsValidMapName(mapName)) {
        Debug::LogError("Map scene \"" + mapName + "\" not registered: not a valid map name");
        return false;
    }
    if (!world.System<ResourcesSystem>().Exists("maps/" + mapName)) {
        Debug::LogError("Map scene \"" + mapName + "\" not registered: maps/" + mapName + ".json does not exist");
        return false;
    }
    // The name is captured by value because the callback outlives this call.
    world.scenes().Register(mapName, [mapName](World& w) {
        Result<MapData> data = LoadMapData(w, mapName);
        if (!data) {
            Debug::LogError("Map scene \"" + mapName + "\" is empty: " + data.error().message);
            return;
        }
        Result<MapBuildResult> built = BuildMapScene(w, data.value());
        // Both refusals of BuildMapScene come before the first object is made, so the scene really
        // is empty here.
        if (!built) Debug::LogError("Map scene \"" + mapName + "\" is empty: " + built.error().message);
    });
    return true;
}

std::vector<std::string> RegisterMapScenes(World& world) {
    World::Scope scope(world);
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(world.System<ResourcesSystem>().assetsDir()) / "maps";
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code overload a missing folder gives a warning and an empty list instead of
    // an exception.
    fs::directory_iterator it(folder, error);
    if (error) {
        Debug::LogWarning("No map scenes: cannot list " + folder.string() + ": " + error.message());
        return names;
    }
    for (const fs::directory_entry& entry : it) {
        std::error_code typeError;
        // Only regular files directly in the folder: links could lead outside it.
        if (!entry.is_regular_file(typeError) || entry.is_symlink(typeError)) continue;
        // The comparison is case-sensitive: "Arena.JSON" is passed over without a warning.
        if (entry.path().extension() != ".json") continue;
        // stem() drops only the last extension, so "a.b.json" becomes "a.b", which the name check
        // then rejects.
        const std::string name = entry.path().stem().string();
        if (!IsValidMapName(name)) {
            Debug::LogWarning("Map file " + entry.path().filename().string() + " skipped: not a valid map name");
            continue;
        }
        names.push_back(name);
    }
    // Directory order is unspecified; sorting makes the registration order the same on every run.
    std::sort(names.begin(), names.end());
    std::vector<std::string> registered;
    for (const std::string& name : names)
        if (RegisterMapScene(world, name)) registered.push_back(name);
    return registered;
}

}  // namespace engine
