/*
 * Turns raw touches into stick axes, keys and buttons according to a layout of screen areas. Poll
 * reads the touches in the earlier sample and matches them by finger id with m_fingers, which
 * remembers each finger's last position and the stick it holds. A finger is given a stick only
 * when it first appears and keeps it until it lifts or the layout changes; fingers without a stick
 * press the buttons under them.
 */
#include "engine/input/TouchControlsSource.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace engine {

const char* ToString(TouchStickMode mode) {
    switch (mode) {
    case TouchStickMode::Joystick: return "Joystick";
    case TouchStickMode::DeltaPad: return "DeltaPad";
    }
    return "?";
}

TouchLayout TouchLayout::Default(float width, float height) {
    // Sizes follow the shorter side: at 1920 x 1080 the unit is 216, so buttons are 216 pixels
    // wide and the Move radius is 129.6.
    const float unit = std::min(width, height) * 0.2f;
    TouchLayout layout;
    layout.sticks.push_back({.name = "Move",
                             .area = {0.0f, 0.0f, width * 0.35f, height * 0.5f},
                             .mode = TouchStickMode::Joystick,
                             .radius = unit * 0.6f});
    layout.sticks.push_back({.name = "Look",
                             .area = {width * 0.5f, height * 0.3f, width * 0.5f, height * 0.7f},
                             .mode = TouchStickMode::DeltaPad,
                             .horizontalAxis = "Mouse X",
                             .verticalAxis = "Mouse Y"});
    layout.buttons.push_back({"Fire", {width - unit * 1.2f, unit * 0.2f, unit, unit}, KeyCode::None, "Fire1"});
    layout.buttons.push_back({"Jump", {width - unit * 2.4f, unit * 0.2f, unit, unit}, KeyCode::None, "Jump"});
    // Overlaps the Look area: at 1080 high it spans 302.4 to 518.4, while Look starts at 324.
    // Poll's button check keeps such a touch off the stick.
    layout.buttons.push_back({"Reload", {width - unit * 1.2f, unit * 1.4f, unit, unit}, KeyCode::R, ""});
    return layout;
}

void TouchControlsSource::setLayout(TouchLayout layout) {
    m_layout = std::move(layout);
    // Stored indices point into the old layout. Fingers already down stay known, so they get no
    // new stick until lifted, but can still press buttons.
    for (auto& [id, finger] : m_fingers) finger.stick = -1;
}

void TouchControlsSource::setEnabled(bool enabled) {
    m_enabled = enabled;
    // Forgetting the fingers makes them count as new when enabled again, so a delta pad does not
    // jump by the distance moved meanwhile.
    if (!enabled) m_fingers.clear();
}

bool TouchControlsSource::OnButton(Vector2 position) const {
    for (const TouchButton& button : m_layout.buttons)
        if (button.area.Contains(position)) return true;
    return false;
}

int TouchControlsSource::StickOf(int fingerId) const {
    auto it = m_fingers.find(fingerId);
    return it == m_fingers.end() ? -1 : it->second.stick;
}

void TouchControlsSource::Poll(const InputFrame&, const InputSample& before, InputSample& out) {
    if (!m_enabled) return;
    const size_t stickCount = m_layout.sticks.size();
    std::vector<Vector2> stickValues(stickCount);
    std::map<int, Finger> fingers;
    std::set<int> present;
    for (const RawTouch& touch : before.touches) present.insert(touch.fingerId);
    // Checks the fingers handled so far and last poll's fingers that are still down, so list order
    // cannot let a new finger steal a stick. A lifted finger frees its stick at once.
    auto stickTaken = [&](int stick) {
        for (const auto& [id, other] : fingers)
            if (other.stick == stick) return true;
        for (const auto& [id, other] : m_fingers)
            if (other.stick == stick && present.contains(id)) return true;
        return false;
    };

    for (const RawTouch& touch : before.touches) {
        // The finger also drops out of m_fingers, so it counts as new once its position is finite
        // again.
        if (!touch.position.isFinite()) continue;
        Finger finger;
        finger.position = touch.position;
        auto known = m_fingers.find(touch.fingerId);
        if (known != m_fingers.end()) {
            // Kept wherever the finger slides, even outside the area or over a button.
            finger.stick = known->second.stick;
        } else if (!OnButton(touch.position)) {
            // A new finger takes the first stick whose area it lands in and that no other finger holds.
            // Buttons lie over sticks (a look pad may cover half the screen), so a finger on one is not taken.
            for (size_t i = 0; i < stickCount; ++i) {
                if (!m_layout.sticks[i].area.Contains(touch.position) || stickTaken(static_cast<int>(i))) continue;
                finger.stick = static_cast<int>(i);
                break;
            }
        }
        if (finger.stick >= 0 && static_cast<size_t>(finger.stick) < stickCount) {
            const TouchStick& stick = m_layout.sticks[static_cast<size_t>(finger.stick)];
            Vector2 value;
            if (stick.mode == TouchStickMode::Joystick) {
                const float radius = stick.radius > 0.0f ? stick.radius : 1.0f;
                // With radius 100, a finger 50 pixels right of the center gives 0.5, and one 250
                // pixels away is cut to length 1.
                value = Vector2::ClampMagnitude((touch.position - stick.area.center()) / radius, 1.0f);
                if (value.magnitude() < stick.deadZone) value = Vector2::zero();
            } else if (known != m_fingers.end()) {
                // Movement since the last poll. A new finger has no earlier position, so its first
                // frame reads zero.
                value = (touch.position - known->second.position) * stick.deltaScale;
            }
            stickValues[static_cast<size_t>(finger.stick)] = value;
        } else {
            finger.stick = -1;
            // Tested afresh each poll: sliding onto a button presses it, sliding off lets go, and
            // overlapping buttons all respond.
            for (const TouchButton& button : m_layout.buttons) {
                if (!button.area.Contains(touch.position)) continue;
                out.SetKey(button.key);
                if (!button.button.empty()) out.buttons.insert(button.button);
            }
        }
        fingers[touch.fingerId] = finger;
    }
    // Replaced only after the loop, which still needs the old positions. Lifted fingers vanish
    // here.
    m_fingers = std::move(fingers);

    // Every stick reports its axes, 0 while untouched, so the names always read as set up.
    for (size_t i = 0; i < stickCount; ++i) {
        const TouchStick& stick = m_layout.sticks[i];
        if (!stick.horizontalAxis.empty()) out.CombineAxis(stick.horizontalAxis, stickValues[i].x);
        if (!stick.verticalAxis.empty()) out.CombineAxis(stick.verticalAxis, stickValues[i].y);
    }
}

}  // namespace engine
