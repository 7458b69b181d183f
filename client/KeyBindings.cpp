/*
 * Translates the keys a person holds into the fixed keys the game reads, through a table with one
 * row per action. Default fills the table, Rebind and Load change only the pressed side of a row,
 * and Map applies the rows to a whole set of held keys. Store saves the pressed keys under the
 * names that Load reads.
 */
#include "client/KeyBindings.h"

#include "engine/prefs/PlayerPrefs.h"

namespace client {

KeyBindings KeyBindings::Default() {
    using engine::KeyCode;
    KeyBindings b;
    // Fire is the one row whose two keys differ from the start.
    b.m_actions = {
            {"Forward", KeyCode::W, KeyCode::W},
            {"Back", KeyCode::S, KeyCode::S},
            {"Left", KeyCode::A, KeyCode::A},
            {"Right", KeyCode::D, KeyCode::D},
            {"Jump", KeyCode::Space, KeyCode::Space},
            {"Crouch", KeyCode::C, KeyCode::C},
            {"Run", KeyCode::LeftShift, KeyCode::LeftShift},
            {"Fire", KeyCode::K, KeyCode::Mouse0},
            {"Aim", KeyCode::Mouse1, KeyCode::Mouse1},
            {"Reload", KeyCode::R, KeyCode::R},
            {"PickUp", KeyCode::E, KeyCode::E},
            {"Throw", KeyCode::J, KeyCode::J},
            {"Scoreboard", KeyCode::N, KeyCode::N},
            {"Chat", KeyCode::T, KeyCode::T},
    };
    return b;
}

const KeyAction* KeyBindings::Find(std::string_view action) const {
    for (const KeyAction& a : m_actions)
        if (a.name == action) return &a;
    return nullptr;
}

// A key that already serves another action is accepted too; Map then sets the game keys of both.
bool KeyBindings::Rebind(std::string_view action, engine::KeyCode pressed) {
    if (pressed == engine::KeyCode::None) return false;
    for (KeyAction& a : m_actions)
        if (a.name == action) {
            a.pressed = pressed;
            return true;
        }
    return false;
}

KeyBindings::Keys KeyBindings::Map(const Keys& held) const {
    Keys out = held;
    // All game keys are cleared before any is set, and the second pass reads `held`, not `out`;
    // that is what lets two actions swap keys. With Forward on S and Back on W, holding S clears
    // both and then sets only W. Keys that are no action's game key pass through unchanged.
    for (const KeyAction& a : m_actions) out[static_cast<size_t>(a.gameKey)] = false;
    for (const KeyAction& a : m_actions)
        if (held[static_cast<size_t>(a.pressed)]) out[static_cast<size_t>(a.gameKey)] = true;
    return out;
}

std::string KeyBindings::StoredKey(std::string_view action) { return "hv-client.bind." + std::string(action); }

void KeyBindings::Load() {
    for (KeyAction& a : m_actions) {
        // The current key is the fallback, so an action without a stored setting keeps it. The
        // range check matters because Map uses the code as a bitset index.
        const int code = engine::PlayerPrefs::GetInt(StoredKey(a.name), static_cast<int>(a.pressed));
        if (code > 0 && code < engine::KeyCodeLimit && engine::IsValidKeyCode(code))
            a.pressed = static_cast<engine::KeyCode>(code);
    }
}

void KeyBindings::Store() const {
    for (const KeyAction& a : m_actions) engine::PlayerPrefs::SetInt(StoredKey(a.name), static_cast<int>(a.pressed));
}

}  // namespace client
