/*
 * Gives the navigation enums their names as text and measures the length of a path.
 */
#include "engine/navigation/NavMeshTypes.h"

namespace engine {

const char* ToString(NavMeshPathStatus status) {
    switch (status) {
    case NavMeshPathStatus::PathComplete: return "PathComplete";
    case NavMeshPathStatus::PathPartial: return "PathPartial";
    case NavMeshPathStatus::PathInvalid: return "PathInvalid";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "?";
}

const char* ToString(ObstacleAvoidanceType type) {
    switch (type) {
    case ObstacleAvoidanceType::None: return "None";
    case ObstacleAvoidanceType::LowQuality: return "LowQuality";
    case ObstacleAvoidanceType::MedQuality: return "MedQuality";
    case ObstacleAvoidanceType::GoodQuality: return "GoodQuality";
    case ObstacleAvoidanceType::HighQuality: return "HighQuality";
    }
    return "?";
}

float NavMeshPath::length() const {
    float total = 0.0f;
    // Starts at the second corner, so an empty or one-corner path has length 0. Corners (0,0,0),
    // (3,0,0), (3,0,4) give 3 + 4 = 7.
    for (size_t i = 1; i < corners.size(); ++i) total += Vector3::Distance(corners[i - 1], corners[i]);
    return total;
}

}  // namespace engine
