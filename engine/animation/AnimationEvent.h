#pragma once
#include <string>

namespace engine {

/// A mark in a clip that calls a named function when playback passes it.
struct AnimationEvent {
    float time = 0.0f;  // seconds into the clip
    std::string functionName;
    int intParameter = 0;
    float floatParameter = 0.0f;
    std::string stringParameter;
};

/// Mix into a component on an animated object to hear from its Animator or Animation:
/// `class Weapon : public engine::Behaviour, public engine::AnimationReceiver`.
/// Only receivers on the same object as the animator are called (behaviours only while active and enabled).
class AnimationReceiver {
public:
    virtual ~AnimationReceiver() = default;
    /// Playback passed an event mark.
    virtual void OnAnimationEvent(const AnimationEvent& event) { (void)event; }
    /// After the animator posed the body, once per layer with its IK pass on: set look-at and limb goals here.
    virtual void OnAnimatorIK(int layerIndex) { (void)layerIndex; }
};

}  // namespace engine
