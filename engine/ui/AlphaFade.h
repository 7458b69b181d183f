#pragma once
#include "engine/math/Mathf.h"

namespace engine {

/// A timed change of an opacity from one value to another, advanced once per frame by the UISystem.
struct AlphaFade {
    float from = 0.0f;
    float to = 0.0f;
    double duration = 0.0;  // s
    double elapsed = 0.0;   // s
    bool active = false;
    bool ignoreTimeScale = false;

    /// A frame's timing error that still counts as having arrived: float frame lengths summed in double
    /// fall a few nanoseconds short of round durations (25 frames of 0.02 s for 0.5 s).
    static constexpr double ArrivalTolerance = 1e-6;

    void Start(float current, float target, float seconds, bool unscaled) {
        from = current;
        to = target;
        duration = seconds;
        elapsed = 0.0;
        active = true;
        ignoreTimeScale = unscaled;
    }
    /// Advances by the frame's time and returns the opacity to show; `active` turns false on arrival.
    float Advance(float scaledDelta, float unscaledDelta) {
        elapsed += ignoreTimeScale ? unscaledDelta : scaledDelta;
        if (elapsed + ArrivalTolerance >= duration) {
            active = false;
            return to;
        }
        return Mathf::LerpUnclamped(from, to, static_cast<float>(elapsed / duration));
    }
};

}  // namespace engine
