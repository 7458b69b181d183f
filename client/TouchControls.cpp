/*
 * Gives the touch layer its sticks and buttons, sized from the screen, and turns one named button
 * into wheel steps. The switch button carries a name and no key; WheelButtonSource looks for that
 * name among the held buttons, so it has to be polled after the source that fills them in.
 */
#include "client/TouchControls.h"

#include <algorithm>

namespace client {

engine::TouchLayout GameTouchLayout(float width, float height) {
    using engine::KeyCode;
    // Taken from the shorter side, so turning the screen keeps the size: 1920 x 1080 gives 183.6
    // px.
    const float unit = std::min(width, height) * 0.17f;  // a button's side
    const float gap = unit * 0.15f;
    engine::TouchLayout layout;
    layout.sticks.push_back({.name = "Move",
                             .area = {0.0f, 0.0f, width * 0.35f, height * 0.5f},
                             .mode = engine::TouchStickMode::Joystick,
                             .radius = unit * 0.7f});
    layout.sticks.push_back({.name = "Look",
                             .area = {width * 0.5f, height * 0.3f, width * 0.5f, height * 0.7f},
                             .mode = engine::TouchStickMode::DeltaPad,
                             .horizontalAxis = "Mouse X",
                             .verticalAxis = "Mouse Y"});
    // Two rows of three from the bottom right corner: fire, jump, crouch below; reload, aim, switch above.
    const auto at = [&](int column, int row) {
        // Column 0 is the rightmost, and its right edge stays one gap inside the screen.
        return engine::ScreenRect{width - (unit + gap) * static_cast<float>(column + 1),
                                  gap + (unit + gap) * static_cast<float>(row), unit, unit};
    };
    layout.buttons.push_back({"Fire", at(0, 0), KeyCode::K, ""});
    layout.buttons.push_back({"Jump", at(1, 0), KeyCode::Space, ""});
    layout.buttons.push_back({"Crouch", at(2, 0), KeyCode::C, ""});
    layout.buttons.push_back({"Reload", at(0, 1), KeyCode::R, ""});
    layout.buttons.push_back({"Aim", at(1, 1), KeyCode::Mouse1, ""});
    layout.buttons.push_back({"Switch", at(2, 1), KeyCode::None, SwitchWeaponButton});
    return layout;
}

void WheelButtonSource::Poll(const engine::InputFrame&, const engine::InputSample& before, engine::InputSample& out) {
    const bool held = before.buttons.contains(m_button);
    // Fires only on the poll where the button goes down; holding it gives no further steps.
    if (held && !m_held) out.scrollDelta.y = 1.0f;
    m_held = held;
}

}  // namespace client
