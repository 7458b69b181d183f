#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/KeyCode.h"

namespace engine {

/// Where a named axis takes its value from, besides values that sources set on it directly.
enum class AxisKind {
    Keys,         // negative/positive keys, smoothed by sensitivity and gravity
    MouseX,       // horizontal mouse movement of the frame x sensitivity
    MouseY,       // vertical mouse movement of the frame x sensitivity
    MouseScroll,  // vertical wheel steps of the frame x sensitivity
};
const char* ToString(AxisKind kind);

/// A named axis. For key axes, GetAxis moves toward the raw value (-1, 0 or 1) at `sensitivity` units per
/// second while a key is held and falls back to 0 at `gravity` units per second when none is (unscaled
/// time, so menus still steer while the game is paused); with `snap`, pressing the opposite direction first
/// jumps to 0. Values below `dead` in magnitude read as 0; `invert` flips the final value.
struct AxisBinding {
    std::string name;
    AxisKind kind = AxisKind::Keys;
    KeyCode negative = KeyCode::None;
    KeyCode positive = KeyCode::None;
    KeyCode altNegative = KeyCode::None;
    KeyCode altPositive = KeyCode::None;
    float gravity = 3.0f;      // units/s back to 0 (key axes)
    float sensitivity = 3.0f;  // units/s toward the raw value (key axes); scale per pixel or step (mouse axes)
    float dead = 0.001f;       // magnitude below which the value reads 0
    bool snap = true;
    bool invert = false;
};

/// A named button held while any of its keys is.
struct ButtonBinding {
    std::string name;
    std::vector<KeyCode> keys;
};

/// The names the game asks for, mapped to keys. Replaceable per world (InputSystem::setMap).
class InputMap {
public:
    /// "Horizontal" (a/d, left/right), "Vertical" (s/w, down/up), "Mouse X", "Mouse Y", "Mouse ScrollWheel";
    /// buttons "Fire1" (left ctrl, mouse 0), "Fire2" (left alt, mouse 1), "Fire3" (left shift, mouse 2),
    /// "Jump" (space), "Submit" (return, keypad enter), "Cancel" (escape).
    static InputMap Default();

    /// Adds or replaces (same name) a binding.
    void SetAxis(AxisBinding axis);
    void SetButton(ButtonBinding button);
    bool RemoveAxis(std::string_view name);
    bool RemoveButton(std::string_view name);
    const AxisBinding* FindAxis(std::string_view name) const;
    const ButtonBinding* FindButton(std::string_view name) const;
    const std::vector<AxisBinding>& axes() const { return m_axes; }
    const std::vector<ButtonBinding>& buttons() const { return m_buttons; }

private:
    std::vector<AxisBinding> m_axes;
    std::vector<ButtonBinding> m_buttons;
};

}  // namespace engine
