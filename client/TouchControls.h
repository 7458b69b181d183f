#pragma once
// The game's on-screen controls: the move stick (bottom left), the look pad (the right half above the buttons)
// and the buttons bottom right, each holding the key the game reads for its action: fire (K), aim (the right
// mouse button), jump (space), crouch (C), reload (R) and switch weapon (a wheel step, see WheelButtonSource).
#include "engine/input/TouchControlsSource.h"

namespace client {

/// Named button of the switch-weapon control (turned into a wheel step by WheelButtonSource).
inline constexpr const char* SwitchWeaponButton = "SwitchWeapon";

/// The layout for a screen of `width` x `height` pixels.
engine::TouchLayout GameTouchLayout(float width, float height);

/// Turns the press of a named button (from the touch layer) into one wheel step up, so that a button steps
/// through the weapons as the mouse wheel does. Polled after the touch layer.
class WheelButtonSource final : public engine::InputSource {
public:
    explicit WheelButtonSource(std::string button = SwitchWeaponButton) : m_button(std::move(button)) {}
    int order() const override { return 110; }
    void Poll(const engine::InputFrame& frame, const engine::InputSample& before, engine::InputSample& out) override;

private:
    std::string m_button;
    bool m_held = false;
};

}  // namespace client
