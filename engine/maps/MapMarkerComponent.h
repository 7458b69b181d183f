#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/maps/MapData.h"
#include "engine/scene/Component.h"

namespace engine {

/// A map marker placed in a map scene: one object per marker under the "Markers" root, posed by the marker's
/// position and rotation. The game finds markers by kind and turns them into its own components (spawn
/// points, flag bases, kits, trigger volumes ...); the marker adds no collider or behaviour of its own.
/// The transform is the truth for where the marker is; data().position is where the file put it.
class MapMarker final : public Component {
public:
    const MapMarkerData& data() const { return m_data; }
    void setData(MapMarkerData data) { m_data = std::move(data); }

    MapMarkerKind kind() const { return m_data.kind; }
    MapTeam team() const { return m_data.team; }
    /// Volume of an area marker (m), centred on the transform and turned with it.
    const Vector3& size() const { return m_data.size; }
    /// Spawn space or trigger radius (m).
    float radius() const { return m_data.radius; }
    const nlohmann::json& params() const { return m_data.params; }

    /// A number from params, or `fallback` when absent or not a number.
    float ParamFloat(std::string_view key, float fallback = 0.0f) const;
    /// A whole number from params, or `fallback` when absent or not a whole number.
    int ParamInt(std::string_view key, int fallback = 0) const;
    /// A text from params, or `fallback` when absent or not a text.
    std::string ParamText(std::string_view key, std::string fallback = {}) const;

private:
    MapMarkerData m_data;
};

/// The markers of a kind in the current world's loaded scenes, in hierarchy order (inactive objects included).
std::vector<MapMarker*> FindMapMarkers(MapMarkerKind kind);
/// The markers of a kind and side.
std::vector<MapMarker*> FindMapMarkers(MapMarkerKind kind, MapTeam team);

}  // namespace engine
