#pragma once
// The person's keys for the game's actions. The game reads fixed keys (W to walk forward, K to fire, R to
// reload); each action names the key the game reads and the key the person presses for it. A key the game reads
// for an action is held only while the person's key of that action is, so a rebound action no longer answers
// to its old key, and two actions can swap keys.
#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/KeyCode.h"

namespace client {

struct KeyAction {
    std::string name;         // "Fire", "Jump"
    engine::KeyCode gameKey;  // what the game reads
    engine::KeyCode pressed;  // what the person presses
};

class KeyBindings {
public:
    using Keys = std::bitset<engine::KeyCodeLimit>;

    /// Walking, jumping, crouching, running, firing (left mouse button), aiming, reloading, picking up,
    /// throwing, the scoreboard and the chat, on the keys the game reads (fire on the left mouse button).
    static KeyBindings Default();

    const std::vector<KeyAction>& actions() const { return m_actions; }
    const KeyAction* Find(std::string_view action) const;
    /// The person's key for `action`; false for an unknown action or KeyCode::None.
    bool Rebind(std::string_view action, engine::KeyCode pressed);
    /// The keys the game sees while the person holds `held`.
    Keys Map(const Keys& held) const;

    /// Stored setting of an action's key (its key-code number): "hv-client.bind.Fire".
    static std::string StoredKey(std::string_view action);
    /// Reads the stored keys of the current world (unknown or invalid numbers keep the default key).
    void Load();
    /// Writes every action's key into the current world's stored settings (not to disk: PlayerPrefs::Save).
    void Store() const;

private:
    std::vector<KeyAction> m_actions;
};

}  // namespace client
