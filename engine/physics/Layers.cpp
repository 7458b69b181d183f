/*
 * Stores the layer names of the current world and turns names into indices and masks. Each access
 * goes through WorldStatic, so names set in one world belong to that world's LayerNames.
 */
#include "engine/physics/Layers.h"

#include "engine/core/Debug.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// Name returns a reference, so the out-of-range answer needs a string that outlives the call.
const std::string& EmptyName() {
    static const std::string empty;
    return empty;
}
}  // namespace

LayerNames::LayerNames() {
    names[Layers::Default] = "Default";
    names[Layers::TransparentFX] = "TransparentFX";
    names[Layers::IgnoreRaycast] = "Ignore Raycast";
    names[Layers::Water] = "Water";
    names[Layers::UI] = "UI";
}

void Layers::SetName(int index, std::string name) {
    if (index < 0 || index >= Count) {
        Debug::LogErrorFormat("Layer index {} is outside 0..31; name '{}' not set", index, name);
        return;
    }
    WorldStatic<LayerNames>().names[static_cast<size_t>(index)] = std::move(name);
}

const std::string& Layers::Name(int index) {
    if (index < 0 || index >= Count) return EmptyName();
    return WorldStatic<LayerNames>().names[static_cast<size_t>(index)];
}

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers hold an empty string, so an empty name would otherwise match the first of
    // them. With duplicate names the lowest index wins.
    if (name.empty()) return -1;
    const auto& names = WorldStatic<LayerNames>().names;
    for (int i = 0; i < Layers::Count; ++i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) { return Layers::Name(layer); }

// For example, "Water" (4) and "UI" (5) give 16 | 32 = 48.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    unsigned mask = 0;
    for (std::string_view name : names) {
        const int layer = NameToLayer(name);
        if (layer >= 0) mask |= 1u << layer;
    }
    return static_cast<int>(mask);
}

}  // namespace engine
