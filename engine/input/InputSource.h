#pragma once
#include <bitset>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/KeyCode.h"
#include "engine/math/Vector2.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
const char* ToString(TouchPhase phase);

/// One finger on the screen. Positions are in screen pixels, origin at the bottom left, y up.
struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;   // pixels moved since the last frame
    float deltaTime = 0.0f;  // s since the previous frame (unscaled)
    TouchPhase phase = TouchPhase::Began;
};

/// A finger as a source reports it: only where it is. The input system works out phases and deltas.
struct RawTouch {
    int fingerId = 0;
    Vector2 position;
};

/// What one source (or all sources together) reports for one frame.
struct InputSample {
    std::bitset<KeyCodeLimit> keys;                  // keys and mouse buttons held
    std::set<std::string, std::less<>> buttons;      // named buttons held directly ("Fire1", "Jump")
    std::map<std::string, float, std::less<>> axes;  // named axis values set directly, -1..1
    bool hasMousePosition = false;
    Vector2 mousePosition;  // screen pixels, origin bottom left
    Vector2 mouseDelta;     // pixels moved since the last poll
    Vector2 scrollDelta;    // wheel steps since the last poll
    std::vector<RawTouch> touches;

    void SetKey(KeyCode key, bool held = true);
    bool Key(KeyCode key) const;
    /// Keeps the value of larger magnitude when the axis is already set.
    void CombineAxis(std::string_view name, float value);
    /// Merges another sample: keys and buttons OR, axes and deltas by larger magnitude, touches appended
    /// (a finger id already present is kept), the mouse position of `other` when it reports one.
    void Combine(const InputSample& other);
};

/// Facts about the frame being sampled.
struct InputFrame {
    int64_t frameCount = 0;          // the world's frame number (1 for the first Tick)
    float unscaledDeltaTime = 0.0f;  // s
};

/// Something that reports keys, axes, the mouse and touches: the keyboard and mouse of a window, the
/// touch-controls layer, a script. The input system polls every source once per frame at BeginFrame.
/// A key pressed and released between two polls should be reported held for one poll, so that its
/// down edge is seen.
class InputSource {
public:
    virtual ~InputSource() = default;
    /// Sources poll in ascending order (ties keep the order they were added in). Layers that read
    /// other sources' touches use a higher order.
    virtual int order() const { return 0; }
    /// Writes what this source reports for the frame into `out` (empty on entry). `before` holds what the
    /// sources polled earlier in this frame reported, combined.
    virtual void Poll(const InputFrame& frame, const InputSample& before, InputSample& out) = 0;
};

}  // namespace engine
