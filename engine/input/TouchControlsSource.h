#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/input/InputSource.h"

namespace engine {

/// A rectangle in screen pixels (origin bottom left, y up).
struct ScreenRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool Contains(Vector2 point) const {
        return point.x >= x && point.x <= x + width && point.y >= y && point.y <= y + height;
    }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

enum class TouchStickMode {
    Joystick,  // the finger's offset from the stick's centre / radius, clamped to the unit circle
    DeltaPad,  // the finger's movement this frame in pixels x deltaScale (a look pad, like mouse movement)
};
const char* ToString(TouchStickMode mode);

/// An on-screen stick: a touch that begins inside `area` (and not on a button) drives two named axes until it
/// lifts, even if it slides out of the area.
struct TouchStick {
    std::string name;
    ScreenRect area;
    TouchStickMode mode = TouchStickMode::Joystick;
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    float radius = 80.0f;     // pixels of full deflection (Joystick)
    float deadZone = 0.1f;    // deflection below which both axes read 0 (Joystick)
    float deltaScale = 0.1f;  // axis units per pixel moved (DeltaPad)
};

/// An on-screen button: held while a touch that does not drive a stick is inside `area`. It holds the key
/// and/or the named button.
struct TouchButton {
    std::string name;
    ScreenRect area;
    KeyCode key = KeyCode::None;
    std::string button;
};

struct TouchLayout {
    std::vector<TouchStick> sticks;
    std::vector<TouchButton> buttons;

    /// A move stick bottom left ("Horizontal"/"Vertical"), a look pad over the right half ("Mouse X"/"Mouse Y"),
    /// and "Fire1", "Jump" and a reload key (R) bottom right, sized for a screen of `width` x `height` pixels.
    static TouchLayout Default(float width, float height);
};

/// The touch-controls layer: maps the touches other sources report onto sticks and buttons. Drawing the
/// controls is the client's job. Disabled, it reports nothing.
class TouchControlsSource : public InputSource {
public:
    explicit TouchControlsSource(TouchLayout layout = {}) : m_layout(std::move(layout)) {}

    /// After the sources that report raw touches.
    int order() const override { return 100; }
    void Poll(const InputFrame& frame, const InputSample& before, InputSample& out) override;

    const TouchLayout& layout() const { return m_layout; }
    /// Replaces the layout; touches in progress let go of their sticks.
    void setLayout(TouchLayout layout);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    /// Index of the stick a finger drives, -1 if none (for drawing the knob).
    int StickOf(int fingerId) const;

private:
    struct Finger {
        int stick = -1;
        Vector2 position;
    };

    bool OnButton(Vector2 position) const;

    TouchLayout m_layout;
    bool m_enabled = true;
    std::map<int, Finger> m_fingers;  // fingers seen in the last poll
};

}  // namespace engine
