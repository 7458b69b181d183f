#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationEvent.h"
#include "engine/scene/Behaviour.h"

namespace engine {

/// What a clip does at its end. Default means the Animation component's own wrap mode.
enum class WrapMode { Default, Once, Loop, PingPong, ClampForever };
const char* ToString(WrapMode mode);

/// Playback of one named clip on an Animation component.
class AnimationState {
public:
    const std::string& name() const { return m_name; }
    /// Clip length in seconds.
    float length() const { return m_length; }
    float speed() const { return m_speed; }
    void setSpeed(float value) { m_speed = value; }
    /// Seconds into the clip (looping and ping-pong clips wrap).
    float time() const { return m_time; }
    void setTime(float seconds) { m_time = seconds; }
    float normalizedTime() const { return m_length > 0.0f ? m_time / m_length : 0.0f; }
    void setNormalizedTime(float value) { m_time = value * m_length; }
    /// Blend weight 0..1 (cross-fades move it).
    float weight() const { return m_weight; }
    void setWeight(float value) { m_weight = value; }
    WrapMode wrapMode() const { return m_wrapMode; }
    void setWrapMode(WrapMode mode) { m_wrapMode = mode; }
    /// True while the clip plays.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool value) { m_enabled = value; }
    /// Marks that call AnimationReceiver::OnAnimationEvent when playback passes them.
    void AddEvent(AnimationEvent event) { m_events.push_back(std::move(event)); }
    const std::vector<AnimationEvent>& events() const { return m_events; }

private:
    friend class Animation;
    std::string m_name;
    float m_length = 0.0f;
    float m_speed = 1.0f;
    float m_time = 0.0f;
    float m_weight = 0.0f;
    WrapMode m_wrapMode = WrapMode::Default;
    bool m_enabled = false;
    float m_fadeTarget = 1.0f;
    float m_fadeRate = 0.0f;  // weight per second towards the target; 0: no fade
    std::vector<AnimationEvent> m_events;
};

/// Named clips played one at a time or cross-faded (the simple player weapons use). Time advances at the
/// PreLateUpdate phase by scaled frame time x each state's speed. A clip that plays once stops at its end
/// and rewinds; ClampForever holds the end and keeps playing.
class Animation : public Behaviour {
public:
    /// Adds (or replaces the length and wrap mode of) a clip.
    AnimationState& AddClip(const std::string& name, float length, WrapMode wrapMode = WrapMode::Default);
    void RemoveClip(std::string_view name);
    int GetClipCount() const { return static_cast<int>(m_states.size()); }
    /// The clip's state, or null.
    AnimationState* operator[](std::string_view name) { return GetState(name); }
    AnimationState* GetState(std::string_view name);
    const AnimationState* GetState(std::string_view name) const;

    /// Plays the default clip. False when there is none.
    bool Play();
    /// Plays a clip and stops the others; a clip already playing keeps its time. False for an unknown clip.
    bool Play(std::string_view name);
    /// Fades the clip in over fadeLength seconds while the others fade out (and stop).
    void CrossFade(std::string_view name, float fadeLength = 0.3f);
    /// Stops every clip and rewinds it.
    void Stop();
    void Stop(std::string_view name);
    /// Puts clips back to time 0 without stopping them.
    void Rewind();
    void Rewind(std::string_view name);
    bool isPlaying() const;
    bool IsPlaying(std::string_view name) const;

    /// The default clip.
    const std::string& clip() const { return m_clip; }
    void setClip(std::string name) { m_clip = std::move(name); }
    /// Plays the default clip when the component becomes enabled (default true).
    bool playAutomatically() const { return m_playAutomatically; }
    void setPlayAutomatically(bool value) { m_playAutomatically = value; }
    /// Wrap mode of clips whose own is Default (Once unless set).
    WrapMode wrapMode() const { return m_wrapMode; }
    void setWrapMode(WrapMode mode) { m_wrapMode = mode; }

    /// Called for each event mark a playing clip passes (after AnimationReceiver::OnAnimationEvent).
    std::function<void(const AnimationEvent&)> onAnimationEvent;

    /// Moves every playing clip on by deltaTime seconds (the animation system calls this each frame).
    void Advance(float deltaTime);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    WrapMode EffectiveWrap(const AnimationState& state) const;
    void StopState(AnimationState& state);
    void CollectEvents(const AnimationState& state, float before, float after, std::vector<AnimationEvent>& out) const;

    std::vector<std::unique_ptr<AnimationState>> m_states;
    std::string m_clip;
    bool m_playAutomatically = true;
    WrapMode m_wrapMode = WrapMode::Once;
};

}  // namespace engine
