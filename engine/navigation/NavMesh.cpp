/*
 * Forwards static mesh queries and area costs to the NavigationSystem of the current world. The
 * queries first reset their output and then look the system up, so a world without one gives false
 * and a cleared result, not stale data from an earlier call.
 */
#include "engine/navigation/NavMesh.h"

#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"

namespace engine {

bool NavMesh::SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
    hit = NavMeshHit{};
    const NavigationSystem* system = World::current().FindSystem<NavigationSystem>();
    return system && system->SamplePosition(sourcePosition, hit, maxDistance, areaMask);
}

bool NavMesh::CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path) {
    path.ClearCorners();
    NavigationSystem* system = World::current().FindSystem<NavigationSystem>();
    return system && system->CalculatePath(sourcePosition, targetPosition, areaMask, path);
}

bool NavMesh::Raycast(Vector3 sourcePosition, Vector3 targetPosition, NavMeshHit& hit, int areaMask) {
    hit = NavMeshHit{};
    const NavigationSystem* system = World::current().FindSystem<NavigationSystem>();
    return system && system->Raycast(sourcePosition, targetPosition, hit, areaMask);
}

// The match is exact, including case and spaces: "walkable" gives -1.
int NavMesh::GetAreaFromName(std::string_view name) {
    if (name == "Walkable") return NavMeshAreas::Walkable;
    if (name == "Not Walkable") return NavMeshAreas::NotWalkable;
    if (name == "Jump") return NavMeshAreas::Jump;
    return -1;
}

void NavMesh::SetAreaCost(int areaIndex, float cost) {
    // Unlike the queries, the cost calls take the system by reference and have no fallback for a
    // missing one.
    World::current().System<NavigationSystem>().SetAreaCost(areaIndex, cost);
}

float NavMesh::GetAreaCost(int areaIndex) { return World::current().System<NavigationSystem>().GetAreaCost(areaIndex); }

}  // namespace engine
