/*
 * Plays named clips by keeping a clock, a blend weight and a fade for each, and reports the event
 * marks those clocks pass. OnEnable hands the component to the world's AnimationSystem and may
 * start the default clip; OnDisable takes it out again and stops everything. Play and CrossFade
 * only set up state, while Advance moves weights and times and stops clips that have ended or
 * faded out. Marks are gathered during that pass and delivered after it, so listeners see clocks
 * that have already moved.
 */
#include "engine/animation/LegacyAnimation.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/AnimationSystem.h"
#include "engine/core/Debug.h"
#include "engine/math/Mathf.h"
#include "engine/scene/GameObject.h"

namespace engine {

const char* ToString(WrapMode mode) {
    switch (mode) {
    case WrapMode::Default: return "Default";
    case WrapMode::Once: return "Once";
    case WrapMode::Loop: return "Loop";
    case WrapMode::PingPong: return "PingPong";
    case WrapMode::ClampForever: return "ClampForever";
    }
    return "Unknown";
}

// States are allocated one by one, so the returned reference survives later additions and lasts
// until RemoveClip. Adding a known name keeps its time, weight, speed and marks.
AnimationState& Animation::AddClip(const std::string& name, float length, WrapMode wrapMode) {
    AnimationState* state = GetState(name);
    if (!state) {
        m_states.push_back(std::make_unique<AnimationState>());
        state = m_states.back().get();
        state->m_name = name;
    }
    state->m_length = std::max(length, 0.0f);
    state->m_wrapMode = wrapMode;
    if (m_clip.empty()) m_clip = name;
    return *state;
}

// Pointers obtained from GetState dangle once their state is erased. The default clip name is left
// alone, even if it names the removed clip.
void Animation::RemoveClip(std::string_view name) {
    m_states.erase(std::remove_if(m_states.begin(), m_states.end(), [&](const auto& s) { return s->m_name == name; }),
                   m_states.end());
}

AnimationState* Animation::GetState(std::string_view name) {
    for (auto& state : m_states)
        if (state->m_name == name) return state.get();
    return nullptr;
}

const AnimationState* Animation::GetState(std::string_view name) const {
    for (const auto& state : m_states)
        if (state->m_name == name) return state.get();
    return nullptr;
}

// Falls back from the state to the component and then to Once, so the result is never Default and
// Advance can handle Once in its default branch.
WrapMode Animation::EffectiveWrap(const AnimationState& state) const {
    const WrapMode mode = state.m_wrapMode == WrapMode::Default ? m_wrapMode : state.m_wrapMode;
    return mode == WrapMode::Default ? WrapMode::Once : mode;
}

// The fade target may stay stale here: it is read only while the rate is above 0, and CrossFade
// sets both.
void Animation::StopState(AnimationState& state) {
    state.m_enabled = false;
    state.m_time = 0.0f;
    state.m_weight = 0.0f;
    state.m_fadeRate = 0.0f;
}

bool Animation::Play() {
    if (m_clip.empty()) return false;
    return Play(m_clip);
}

bool Animation::Play(std::string_view name) {
    AnimationState* target = GetState(name);
    if (!target) {
        Debug::LogWarningFormat("Animation '{}': no clip named '{}'", gameObject().name(), name);
        return false;
    }
    for (auto& state : m_states)
        if (state.get() != target) StopState(*state);
    // Only a stopped clip starts from 0. A ClampForever clip held at its end still counts as
    // enabled, so it needs Rewind to run again.
    if (!target->m_enabled) target->m_time = 0.0f;
    target->m_enabled = true;
    target->m_weight = 1.0f;
    target->m_fadeRate = 0.0f;
    return true;
}

void Animation::CrossFade(std::string_view name, float fadeLength) {
    AnimationState* target = GetState(name);
    if (!target) {
        Debug::LogWarningFormat("Animation '{}': no clip named '{}'", gameObject().name(), name);
        return;
    }
    if (fadeLength <= 0.0f) {
        Play(name);
        return;
    }
    // The rate covers a full 0 to 1 change. With fadeLength 0.5 it is 2 per second, so a clip at
    // weight 0.4 is gone after 0.2 s.
    const float rate = 1.0f / fadeLength;
    for (auto& state : m_states) {
        if (state.get() == target || !state->m_enabled) continue;
        state->m_fadeTarget = 0.0f;
        state->m_fadeRate = rate;
    }
    // A clip that is still playing, even one fading out, keeps its time and weight and turns back
    // towards 1 from there, which avoids a jump.
    if (!target->m_enabled) {
        target->m_time = 0.0f;
        target->m_weight = 0.0f;
    }
    target->m_enabled = true;
    target->m_fadeTarget = 1.0f;
    target->m_fadeRate = rate;
}

void Animation::Stop() {
    for (auto& state : m_states) StopState(*state);
}

void Animation::Stop(std::string_view name) {
    if (AnimationState* state = GetState(name)) StopState(*state);
}

void Animation::Rewind() {
    for (auto& state : m_states) state->m_time = 0.0f;
}

void Animation::Rewind(std::string_view name) {
    if (AnimationState* state = GetState(name)) state->m_time = 0.0f;
}

bool Animation::isPlaying() const {
    return std::any_of(m_states.begin(), m_states.end(), [](const auto& s) { return s->m_enabled; });
}

bool Animation::IsPlaying(std::string_view name) const {
    const AnimationState* state = GetState(name);
    return state && state->m_enabled;
}

void Animation::OnEnable() {
    world().System<AnimationSystem>().Add(*this);
    // The GetState check avoids Play's warning when the default name has no clip.
    if (m_playAutomatically && !m_clip.empty() && GetState(m_clip)) Play(m_clip);
}

void Animation::OnDisable() {
    world().System<AnimationSystem>().Remove(*this);
    Stop();
}

void Animation::CollectEvents(const AnimationState& state, float before, float after,
                              std::vector<AnimationEvent>& out) const {
    // Backward or paused playback passes no marks, and the length check protects the division
    // below.
    if (state.m_events.empty() || !(after > before) || state.m_length <= 0.0f) return;
    for (const AnimationEvent& event : state.m_events) {
        // Finds the first lap k whose copy of the mark is not before the window. With length 2, a
        // mark at 0.5 and a window from 1.75 to 2.75, k is ceil(0.625) = 1 and the mark fires at
        // 2.5. The window excludes its end, so a mark exactly there waits for the next frame. At
        // most 8 laps are reported per call.
        const float first = std::ceil((before - event.time) / state.m_length);
        for (float k = first; event.time + k * state.m_length < after && k < first + 8.0f; k += 1.0f)
            if (event.time + k * state.m_length >= before) out.push_back(event);
    }
}

void Animation::Advance(float deltaTime) {
    std::vector<AnimationEvent> events;
    for (auto& holder : m_states) {
        AnimationState& state = *holder;
        if (!state.m_enabled) continue;
        if (state.m_fadeRate > 0.0f) {
            state.m_weight = Mathf::MoveTowards(state.m_weight, state.m_fadeTarget, state.m_fadeRate * deltaTime);
            if (state.m_weight == state.m_fadeTarget) state.m_fadeRate = 0.0f;
            // A finished fade-out stops the clip before its clock moves, so it reports no marks
            // this frame.
            if (state.m_fadeTarget <= 0.0f && state.m_weight <= 0.0f) {
                StopState(state);
                continue;
            }
        }
        const float before = state.m_time;
        // On an unwrapped line, for the events; each wrap mode then folds the time back.
        const float after = before + deltaTime * state.m_speed;
        const WrapMode mode = EffectiveWrap(state);
        const float length = state.m_length;
        // The cap keeps a long step out of the next lap: with length 2 and after 2.7, a mark at
        // 0.5 would otherwise fire again at 2.5. The small margin lets a mark exactly at the end
        // fire despite the open window.
        if (mode == WrapMode::Once)
            CollectEvents(state, before, std::min(after, length + 1e-6f), events);
        else
            CollectEvents(state, before, after, events);
        switch (mode) {
        case WrapMode::Loop: state.m_time = length > 0.0f ? Mathf::Repeat(after, length) : 0.0f; break;
        // The stored time spans two lengths, so time() can exceed length(): with length 2, 3 stays
        // 3 and 4.5 becomes 0.5.
        case WrapMode::PingPong: state.m_time = length > 0.0f ? Mathf::Repeat(after, 2.0f * length) : 0.0f; break;
        case WrapMode::ClampForever: state.m_time = Mathf::Clamp(after, 0.0f, length); break;
        default:  // Once: stop and rewind at the end
            // The tolerance ends a clip whose summed time lands just short of its length through
            // rounding. Running backwards past 0 ends it too.
            if (after >= length - 1e-6f || after < 0.0f)
                StopState(state);
            else
                state.m_time = after;
            break;
        }
    }
    for (const AnimationEvent& event : events) {
        for (Component* component : gameObject().GetComponents<Component>()) {
            auto* receiver = dynamic_cast<AnimationReceiver*>(component);
            if (!receiver) continue;
            // Receivers that are not Behaviours have no enabled state to check and get the event
            // regardless.
            if (auto* behaviour = dynamic_cast<Behaviour*>(component); behaviour && !behaviour->isActiveAndEnabled())
                continue;
            receiver->OnAnimationEvent(event);
        }
        if (onAnimationEvent) onAnimationEvent(event);
    }
}

}  // namespace engine
