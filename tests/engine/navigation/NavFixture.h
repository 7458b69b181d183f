#pragma once
// A small map for navigation tests: a 20 x 20 m floor (top at y 0), a wall along z = 0 with a gap between
// x = 6 and x = 8.5, a platform (top at y 1.5) reached by a ramp from the east, and a tall box (top at y 3)
// with no way up.
#include <cmath>
#include <vector>

#include "engine/navigation/Navigation.h"

namespace navtest {

using engine::NavMeshBuildSource;
using engine::Quaternion;
using engine::Vector3;

inline constexpr Vector3 GapCenter{7.25f, 0.0f, 0.0f};
inline constexpr float GapMinX = 6.0f;
inline constexpr float GapMaxX = 8.5f;
inline constexpr Vector3 PlatformTop{-5.0f, 1.5f, 6.0f};
inline constexpr Vector3 TallBoxTop{-5.0f, 3.0f, -6.0f};

inline std::vector<NavMeshBuildSource> FixtureSources() {
    NavMeshBuildSource level;
    level.AddBox({0.0f, -0.25f, 0.0f}, {20.0f, 0.5f, 20.0f});  // floor
    level.AddBox({-2.0f, 1.0f, 0.0f}, {16.0f, 3.0f, 0.4f});    // wall, x -10..6
    level.AddBox({9.25f, 1.0f, 0.0f}, {1.5f, 3.0f, 0.4f});     // wall, x 8.5..10
    level.AddBox({-5.0f, 0.75f, 6.0f}, {5.0f, 1.5f, 5.0f});    // platform, x -7.5..-2.5, z 3.5..8.5
    level.AddBox({-5.0f, 1.5f, -6.0f}, {4.0f, 3.0f, 4.0f});    // tall box, x -7..-3, z -8..-4
    // Ramp: its top runs from the platform's east edge (x -2.5, y 1.5) down to the floor at x 2.5.
    const Vector3 down = Vector3(5.0f, -1.5f, 0.0f).normalized();
    const Vector3 normal = Vector3(1.5f, 5.0f, 0.0f).normalized();
    const float length = std::sqrt(5.0f * 5.0f + 1.5f * 1.5f) + 0.6f;
    const float thickness = 0.2f;
    level.AddBox(Vector3(0.0f, 0.75f, 6.0f) - normal * (thickness * 0.5f), {length, thickness, 2.5f},
                 Quaternion::FromToRotation(Vector3::right(), down));
    return {level};
}

}  // namespace navtest
