#pragma once
#include <memory>

#include "engine/maps/MapData.h"
#include "engine/scene/Component.h"

namespace engine {

/// On the "Map" root of a map scene: the map it was built from and its map-wide values.
class MapInfo final : public Component {
public:
    /// The parsed map file (shared, never null once built).
    const std::shared_ptr<const MapData>& map() const { return m_map; }
    void setMap(std::shared_ptr<const MapData> map) {
        if (map) m_map = std::move(map);
    }

    const std::string& mapName() const { return m_map->name; }
    const std::string& displayName() const { return m_map->displayName; }
    /// Below this height (m) a body is out of the map.
    float killHeight() const { return m_map->killHeight; }
    const Color& ambient() const { return m_map->ambient; }

private:
    std::shared_ptr<const MapData> m_map = std::make_shared<const MapData>();
};

}  // namespace engine
