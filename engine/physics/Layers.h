#pragma once
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

/// The 32 named layers of the current world. Built-in names: "Default" 0, "TransparentFX" 1,
/// "Ignore Raycast" 2, "Water" 4, "UI" 5; the game names the others.
struct Layers {
    static constexpr int Count = 32;
    static constexpr int Default = 0;
    static constexpr int TransparentFX = 1;
    static constexpr int IgnoreRaycast = 2;
    static constexpr int Water = 4;
    static constexpr int UI = 5;

    /// Names a layer (index 0..31); built-in layers may be renamed too. Refused with an error out of range.
    static void SetName(int index, std::string name);
    /// The layer's name, "" when unnamed or out of range.
    static const std::string& Name(int index);
};

/// A set of layers as bits (bit i = layer i). Converts to and from int.
struct LayerMask {
    int value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(int bits) : value(bits) {}
    constexpr operator int() const { return value; }

    /// The index of the named layer in the current world, -1 when no layer has the name.
    static int NameToLayer(std::string_view name);
    /// The name of a layer, "" when unnamed.
    static std::string LayerToName(int layer);
    /// The mask of the named layers; unknown names are skipped.
    static int GetMask(std::initializer_list<std::string_view> names);
};

/// Per-world storage behind Layers (reached through WorldStatic).
struct LayerNames {
    LayerNames();
    std::array<std::string, Layers::Count> names;
};

}  // namespace engine
