#pragma once
#include <bitset>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/InputMap.h"
#include "engine/input/InputSource.h"
#include "engine/math/Vector3.h"

namespace engine {

/// The input of one world: polls its sources at BeginFrame and keeps what this frame reads. Key and
/// button down/up edges hold for exactly the frame they were sampled in. Read through the Input facade.
class InputSystem : public WorldSystem {
public:
    explicit InputSystem(World& world);
    /// Samples before every other system of BeginFrame.
    int order() const override { return -1000; }
    void OnPhase(FramePhase phase, float deltaTime) override;

    /// Adds a source (polled from the next frame on). Adding the same source twice does nothing.
    void AddSource(std::shared_ptr<InputSource> source);
    bool RemoveSource(const InputSource* source);
    void ClearSources() { m_sources.clear(); }
    const std::vector<std::shared_ptr<InputSource>>& sources() const { return m_sources; }

    const InputMap& map() const { return m_map; }
    /// Replaces the names-to-keys map; smoothed axis values start again from 0.
    void setMap(InputMap map);

    /// Polls every source and works out this frame's edges, axes and touches (BeginFrame calls it).
    void Sample(const InputFrame& frame);

    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    /// Unknown names log a warning (once per name) and read false.
    bool GetKey(std::string_view name);
    bool GetKeyDown(std::string_view name);
    bool GetKeyUp(std::string_view name);
    bool GetButton(std::string_view name);
    bool GetButtonDown(std::string_view name);
    bool GetButtonUp(std::string_view name);
    /// Smoothed value (key axes move toward the raw value; values that sources set directly, and mouse
    /// axes, are not smoothed). Unknown names log a warning (once per name) and read 0.
    float GetAxis(std::string_view name);
    /// -1, 0 or 1 for key axes; the direct value for analog ones (the larger magnitude when both).
    float GetAxisRaw(std::string_view name);
    bool anyKey() const { return m_keys.any() || !m_buttonsHeld.empty(); }
    bool anyKeyDown() const { return m_keysDown.any() || !m_buttonsDown.empty(); }
    /// Screen pixels, origin bottom left; z is 0.
    Vector3 mousePosition() const { return {m_mousePosition.x, m_mousePosition.y, 0.0f}; }
    /// Wheel steps of this frame.
    Vector2 mouseScrollDelta() const { return m_scrollDelta; }
    /// Mouse movement of this frame in pixels.
    Vector2 mouseDelta() const { return m_mouseDelta; }
    int touchCount() const { return static_cast<int>(m_touches.size()); }
    /// Out-of-range indices log an error and give a default touch.
    Touch GetTouch(int index) const;
    const std::vector<Touch>& touches() const { return m_touches; }
    /// Sets every smoothed axis back to 0.
    void ResetInputAxes();
    /// What the sources reported this frame, combined.
    const InputSample& sample() const { return m_sample; }

private:
    struct AxisState {
        float raw = 0.0f;       // from keys or mouse, before direct values
        float smoothed = 0.0f;  // key axes only
    };
    void UpdateAxes(float deltaTime);
    void UpdateButtons();
    void UpdateTouches(float deltaTime);
    float KeyAxisRaw(const AxisBinding& axis) const;
    float ReadAxis(std::string_view name, bool smoothed);
    void WarnOnce(std::string_view what, std::string_view name);

    World& m_world;
    InputMap m_map;
    std::vector<std::shared_ptr<InputSource>> m_sources;
    InputSample m_sample;
    std::bitset<KeyCodeLimit> m_keys;
    std::bitset<KeyCodeLimit> m_keysDown;
    std::bitset<KeyCodeLimit> m_keysUp;
    std::set<std::string, std::less<>> m_buttonsHeld;
    std::set<std::string, std::less<>> m_buttonsDown;
    std::set<std::string, std::less<>> m_buttonsUp;
    std::set<std::string, std::less<>> m_knownButtons;  // named by the map or reported by a source once
    std::set<std::string, std::less<>> m_knownAxes;
    std::map<std::string, AxisState, std::less<>> m_axes;
    std::set<std::string, std::less<>> m_warned;
    Vector2 m_mousePosition;
    Vector2 m_mouseDelta;
    Vector2 m_scrollDelta;
    std::vector<Touch> m_touches;
    std::map<int, Vector2> m_previousTouches;  // finger id -> last position
};

}  // namespace engine
