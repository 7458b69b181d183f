#pragma once
#include <memory>
#include <string_view>

#include "engine/input/InputMap.h"
#include "engine/input/InputSource.h"
#include "engine/input/KeyCode.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class InputSystem;

/// The current world's input, as sampled at the start of this frame (see InputSystem).
struct Input {
    /// Smoothed axis value in -1..1 for key axes (see AxisBinding); mouse axes give movement x sensitivity.
    static float GetAxis(std::string_view axisName);
    /// The axis without smoothing: -1, 0 or 1 for key axes.
    static float GetAxisRaw(std::string_view axisName);
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    /// By input name ("a", "space", "left shift") or enum name ("LeftShift").
    static bool GetKey(std::string_view keyName);
    static bool GetKeyDown(std::string_view keyName);
    static bool GetKeyUp(std::string_view keyName);
    static bool GetButton(std::string_view buttonName);
    static bool GetButtonDown(std::string_view buttonName);
    static bool GetButtonUp(std::string_view buttonName);
    /// 0 left, 1 right, 2 middle.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    /// Screen pixels, origin bottom left, z 0.
    static Vector3 mousePosition();
    /// Wheel steps this frame (y: away from the user is positive).
    static Vector2 mouseScrollDelta();
    static int touchCount();
    static Touch GetTouch(int index);
    /// Any key, mouse button or named button held / pressed this frame.
    static bool anyKey();
    static bool anyKeyDown();
    static void ResetInputAxes();

    static void AddSource(std::shared_ptr<InputSource> source);
    static bool RemoveSource(const InputSource* source);
    static const InputMap& map();
    static void setMap(InputMap map);
    static InputSystem& system();
};

}  // namespace engine
