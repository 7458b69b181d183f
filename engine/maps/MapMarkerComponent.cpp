/*
 * Reads typed values from a marker's free-form params, giving the caller's fallback for a missing
 * key or a wrong type, and finds markers by filtering the current world's components.
 */
#include "engine/maps/MapMarkerComponent.h"

#include <algorithm>
#include <cstdint>

#include "engine/scene/GameObject.h"

namespace engine {

float MapMarker::ParamFloat(std::string_view key, float fallback) const {
    auto it = m_data.params.find(key);
    if (it == m_data.params.end() || !it->is_number()) return fallback;
    return it->get<float>();
}

int MapMarker::ParamInt(std::string_view key, int fallback) const {
    auto it = m_data.params.find(key);
    // A value written as 2.0 is stored as a floating-point number, so it gives the fallback.
    if (it == m_data.params.end() || !it->is_number_integer()) return fallback;
    // Large values are limited, not wrapped: 3000000000 gives 2147483647. Unsigned values are
    // handled apart because the biggest do not fit int64_t.
    if (it->is_number_unsigned()) return static_cast<int>(std::min<uint64_t>(it->get<uint64_t>(), INT32_MAX));
    return static_cast<int>(std::clamp<int64_t>(it->get<int64_t>(), INT32_MIN, INT32_MAX));
}

std::string MapMarker::ParamText(std::string_view key, std::string fallback) const {
    auto it = m_data.params.find(key);
    if (it == m_data.params.end() || !it->is_string()) return fallback;
    return it->get<std::string>();
}

std::vector<MapMarker*> FindMapMarkers(MapMarkerKind kind) {
    std::vector<MapMarker*> out;
    for (MapMarker* marker : FindObjectsOfType<MapMarker>(true))
        if (marker->kind() == kind) out.push_back(marker);
    return out;
}

std::vector<MapMarker*> FindMapMarkers(MapMarkerKind kind, MapTeam team) {
    std::vector<MapMarker*> out;
    // The side must match exactly: asking for Team1 leaves out markers set to All.
    for (MapMarker* marker : FindMapMarkers(kind))
        if (marker->team() == team) out.push_back(marker);
    return out;
}

}  // namespace engine
