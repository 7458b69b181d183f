#pragma once
// The window's input as an engine input source: keyboard and mouse (relative movement while the cursor is locked),
// the first game controller, and the fingers on a touch screen (raw touches that the touch-controls layer maps).
#include <bitset>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <SDL.h>

#include "client/KeyBindings.h"
#include "engine/input/InputSource.h"

namespace client {

/// SDL's key to the engine's key code (None for keys the engine does not name).
engine::KeyCode ToKeyCode(SDL_Keycode key);

class SdlInputSource final : public engine::InputSource {
public:
    SdlInputSource();
    ~SdlInputSource() override;
    SdlInputSource(const SdlInputSource&) = delete;
    SdlInputSource& operator=(const SdlInputSource&) = delete;

    /// Takes one window event. `keyboardToUi` / `pointerToUi`: the interface is using them (typing in a field,
    /// the pointer over a widget), so the game does not see them.
    void HandleEvent(const SDL_Event& event, bool keyboardToUi, bool pointerToUi);
    /// The drawable's size in pixels (touch and mouse positions are turned into engine screen pixels with it).
    void setScreenSize(int width, int height);
    void Poll(const engine::InputFrame& frame, const engine::InputSample& before, engine::InputSample& out) override;

    /// The person's keys for the game's actions (the keys and buttons of the keyboard and mouse go through
    /// them; the pad presses the game's keys directly).
    void setBindings(KeyBindings bindings) { m_bindings = std::move(bindings); }
    const KeyBindings& bindings() const { return m_bindings; }
    /// The next key or mouse button pressed is kept for `TakeCaptured` and not seen by the game or the
    /// interface (rebinding an action by pressing its new key).
    void StartCapture() {
        m_capturing = true;
        m_captured.reset();
    }
    bool capturing() const { return m_capturing; }
    /// The key pressed since StartCapture, once.
    std::optional<engine::KeyCode> TakeCaptured() { return std::exchange(m_captured, std::nullopt); }

    bool hasGamepad() const { return m_pad != nullptr; }
    /// Touches seen since start-up (the touch controls switch on for devices that have them).
    bool sawTouch() const { return m_sawTouch; }

private:
    void Set(engine::KeyCode key, bool down);
    /// True when the press was taken by a capture.
    bool Captured(engine::KeyCode key);
    void PollGamepad(engine::InputSample& out) const;

    std::bitset<engine::KeyCodeLimit> m_held;
    std::bitset<engine::KeyCodeLimit> m_unseen;  // pressed since the last poll (reported held once)
    engine::Vector2 m_mouse;
    engine::Vector2 m_mouseDelta;
    engine::Vector2 m_scroll;
    std::map<SDL_FingerID, engine::Vector2> m_fingers;
    std::map<SDL_FingerID, engine::Vector2> m_fingersUnseen;  // lifted before a poll saw them
    KeyBindings m_bindings = KeyBindings::Default();
    bool m_capturing = false;
    std::optional<engine::KeyCode> m_captured;
    SDL_GameController* m_pad = nullptr;
    int m_width = 1280, m_height = 720;
    bool m_sawTouch = false;
};

}  // namespace client
