#pragma once
#include <string>
#include <string_view>

namespace engine {

/// A snapshot of a layer's current (or next) state.
struct AnimatorStateInfo {
    std::string name;       // the state's name ("" when there is none)
    int shortNameHash = 0;  // Animator::StringToHash(name)
    int fullPathHash = 0;   // Animator::StringToHash("Layer.State")
    int tagHash = 0;
    /// Integer part: completed loops; fraction: progress in the current loop. Keeps growing past 1 for a
    /// state that does not loop (the clip then holds its last pose).
    float normalizedTime = 0.0f;
    /// Seconds one pass of the state takes at its speed (clip length / |speed x multiplier|).
    float length = 0.0f;
    float speed = 1.0f;
    float speedMultiplier = 1.0f;
    bool loop = false;

    /// True for the state's name or its "Layer.State" path.
    bool IsName(std::string_view stateName) const;
    bool IsTag(std::string_view tag) const;
};

/// Progress of a layer's running transition.
struct AnimatorTransitionInfo {
    float normalizedTime = 0.0f;  // 0..1 through the blend
    float duration = 0.0f;        // seconds
};

}  // namespace engine
