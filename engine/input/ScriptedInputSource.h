#pragma once
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/InputSource.h"

namespace engine {

/// Input driven by code: tests and autopilot players. Calls take effect at the next poll (the start of the
/// next frame); scheduled calls run just before the poll of a given world frame. A press that is released
/// before any poll saw it still shows as held for one frame, so no press is lost.
class ScriptedInputSource : public InputSource {
public:
    using Action = std::function<void(ScriptedInputSource&)>;

    void Press(KeyCode key);
    void Release(KeyCode key);
    /// Held for exactly the next polled frame: down in that frame, up in the one after.
    void Tap(KeyCode key);
    void PressButton(std::string_view name);
    void ReleaseButton(std::string_view name);
    void TapButton(std::string_view name);
    /// Sets a named axis directly (-1..1 for sticks) until cleared.
    void SetAxis(std::string_view name, float value);
    void ClearAxis(std::string_view name);
    void SetMousePosition(Vector2 position);
    /// Mouse movement in pixels, reported in the next polled frame only (calls add up).
    void MoveMouse(Vector2 delta);
    /// Wheel steps, reported in the next polled frame only (calls add up).
    void Scroll(Vector2 delta);
    void TouchDown(int fingerId, Vector2 position);
    void TouchMove(int fingerId, Vector2 position);
    void TouchUp(int fingerId);
    /// Releases every key, button and touch and clears the axes (scheduled actions stay).
    void ReleaseAll();

    /// Runs `action` just before the poll of world frame `frame` (frames count from 1; a frame's input is
    /// sampled at its start). Actions for frames already past run at the next poll, in the order given.
    void At(int64_t frame, Action action);
    void PressAt(int64_t frame, KeyCode key);
    void ReleaseAt(int64_t frame, KeyCode key);
    void TapAt(int64_t frame, KeyCode key);
    void PressButtonAt(int64_t frame, std::string name);
    void ReleaseButtonAt(int64_t frame, std::string name);
    void SetAxisAt(int64_t frame, std::string name, float value);
    size_t pendingActions() const { return m_actions.size(); }

    bool isHeld(KeyCode key) const;

    void Poll(const InputFrame& frame, const InputSample& before, InputSample& out) override;

private:
    static bool Valid(KeyCode key);
    void RunDueActions(int64_t frame);

    std::bitset<KeyCodeLimit> m_held;
    std::bitset<KeyCodeLimit> m_unseen;  // pressed since the last poll
    std::bitset<KeyCodeLimit> m_once;    // to report for one poll only
    std::set<std::string, std::less<>> m_buttonsHeld;
    std::set<std::string, std::less<>> m_buttonsUnseen;
    std::set<std::string, std::less<>> m_buttonsOnce;
    std::map<std::string, float, std::less<>> m_axes;
    std::optional<Vector2> m_mousePosition;
    Vector2 m_mouseDelta;
    Vector2 m_scroll;
    std::vector<RawTouch> m_touches;
    std::set<int> m_touchesUnseen;
    std::vector<RawTouch> m_touchesOnce;
    std::multimap<int64_t, Action> m_actions;  // by frame; equal frames keep insertion order
};

}  // namespace engine
