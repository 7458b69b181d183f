/*
 * Holds the tables that tie the names game code asks for to keys and mouse movement, and supplies
 * a default set. Setting a binding replaces one of the same name, so a name occurs at most once
 * per table. Lookups scan linearly and compare names exactly, including case. The Find methods
 * return pointers into the vectors, which a later Set or Remove can invalidate.
 */
#include "engine/input/InputMap.h"

#include <algorithm>

namespace engine {

const char* ToString(AxisKind kind) {
    switch (kind) {
    case AxisKind::Keys: return "Keys";
    case AxisKind::MouseX: return "MouseX";
    case AxisKind::MouseY: return "MouseY";
    case AxisKind::MouseScroll: return "MouseScroll";
    }
    return "?";
}

InputMap InputMap::Default() {
    InputMap map;
    // Fields left out keep the AxisBinding defaults: at sensitivity 3 a held key takes about 1/3 s
    // to bring the axis from 0 to 1.
    map.SetAxis({.name = "Horizontal",
                 .negative = KeyCode::A,
                 .positive = KeyCode::D,
                 .altNegative = KeyCode::LeftArrow,
                 .altPositive = KeyCode::RightArrow});
    map.SetAxis({.name = "Vertical",
                 .negative = KeyCode::S,
                 .positive = KeyCode::W,
                 .altNegative = KeyCode::DownArrow,
                 .altPositive = KeyCode::UpArrow});
    // Sensitivity scales pixels here, so 10 pixels in one frame read as 1.0. With dead at 0 even
    // the smallest movement gets through.
    map.SetAxis({.name = "Mouse X", .kind = AxisKind::MouseX, .gravity = 0.0f, .sensitivity = 0.1f, .dead = 0.0f});
    map.SetAxis({.name = "Mouse Y", .kind = AxisKind::MouseY, .gravity = 0.0f, .sensitivity = 0.1f, .dead = 0.0f});
    map.SetAxis({.name = "Mouse ScrollWheel",
                 .kind = AxisKind::MouseScroll,
                 .gravity = 0.0f,
                 .sensitivity = 0.1f,
                 .dead = 0.0f});
    // Either key holds the button, so letting go of one while the other is down does not release
    // it.
    map.SetButton({"Fire1", {KeyCode::LeftControl, KeyCode::Mouse0}});
    map.SetButton({"Fire2", {KeyCode::LeftAlt, KeyCode::Mouse1}});
    map.SetButton({"Fire3", {KeyCode::LeftShift, KeyCode::Mouse2}});
    map.SetButton({"Jump", {KeyCode::Space}});
    map.SetButton({"Submit", {KeyCode::Return, KeyCode::KeypadEnter}});
    map.SetButton({"Cancel", {KeyCode::Escape}});
    return map;
}

void InputMap::SetAxis(AxisBinding axis) {
    for (AxisBinding& existing : m_axes)
        if (existing.name == axis.name) {
            // Overwriting in place keeps the binding's position in the list.
            existing = std::move(axis);
            return;
        }
    m_axes.push_back(std::move(axis));
}

void InputMap::SetButton(ButtonBinding button) {
    for (ButtonBinding& existing : m_buttons)
        if (existing.name == button.name) {
            existing = std::move(button);
            return;
        }
    m_buttons.push_back(std::move(button));
}

bool InputMap::RemoveAxis(std::string_view name) {
    // The erased count tells whether the name was bound; an unknown name changes nothing and gives
    // false.
    return std::erase_if(m_axes, [&](const AxisBinding& a) { return a.name == name; }) > 0;
}

bool InputMap::RemoveButton(std::string_view name) {
    return std::erase_if(m_buttons, [&](const ButtonBinding& b) { return b.name == name; }) > 0;
}

const AxisBinding* InputMap::FindAxis(std::string_view name) const {
    for (const AxisBinding& axis : m_axes)
        if (axis.name == name) return &axis;
    return nullptr;
}

const ButtonBinding* InputMap::FindButton(std::string_view name) const {
    for (const ButtonBinding& button : m_buttons)
        if (button.name == name) return &button;
    return nullptr;
}

}  // namespace engine
