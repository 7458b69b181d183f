/*
 * Plays a layered state machine described by shared controller data. setRuntimeAnimatorController
 * turns its names into hashes and indices once, and parameters, Play and CrossFade then act on
 * that runtime copy. Evaluate steps the layers, dispatches the events they queued, poses the rig,
 * calls the IK receivers, applies IK and zeroes the goal weights, in that order. Runtime layers
 * point into the controller's data, so m_controller has to hold it for as long as they exist.
 */
#include "engine/animation/Animator.h"

#include <cmath>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/HumanoidRig.h"
#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"

namespace engine {

// Matches the bare state name as well as the path "Layer.State". An info that describes no state
// has an empty name and matches nothing, whatever its hashes hold.
bool AnimatorStateInfo::IsName(std::string_view stateName) const {
    if (name.empty()) return false;
    const int hash = Animator::StringToHash(stateName);
    return hash == shortNameHash || hash == fullPathHash;
}

bool AnimatorStateInfo::IsTag(std::string_view tag) const {
    return !name.empty() && Animator::StringToHash(tag) == tagHash;
}

void Animator::OnEnable() { world().System<AnimationSystem>().Add(*this); }
void Animator::OnDisable() { world().System<AnimationSystem>().Remove(*this); }

// Replaces the controller and rebuilds the runtime tables. A controller that fails Validate is
// logged and refused, leaving the old one playing; null clears everything and counts as success.
// Setting the same controller again still restarts it from its defaults.
bool Animator::setRuntimeAnimatorController(std::shared_ptr<const AnimatorController> controller) {
    if (controller) {
        if (auto valid = controller->Validate(); !valid) {
            Debug::LogErrorFormat("Animator '{}': {}", name(), valid.error().message);
            return false;
        }
    }
    // This may free the old controller while m_layers still points into it, so the clears below
    // have to come before anything reads the layers.
    m_controller = std::move(controller);
    m_parameters.clear();
    m_parameterIndex.clear();
    m_layers.clear();
    if (!m_controller) return true;

    // m_parameters keeps the order of the controller's list, because ResetToDefaults pairs the two
    // by index.
    for (const auto& p : m_controller->parameters) {
        m_parameterIndex[StringToHash(p.name)] = static_cast<int>(m_parameters.size());
        m_parameters.push_back({p.name, p.type});
    }
    // Gives -1 for an empty or unknown name. Users of the index read that as a speed multiplier of
    // 1, a blend value of 0, or a condition that never holds.
    const auto parameterOf = [&](const std::string& parameterName) {
        auto it = m_parameterIndex.find(StringToHash(parameterName));
        return parameterName.empty() || it == m_parameterIndex.end() ? -1 : it->second;
    };
    for (const auto& layerData : m_controller->layers) {
        RuntimeLayer layer;
        layer.data = &layerData;
        for (const auto& state : layerData.states) {
            // The full hash covers layer and state name joined by a dot: state "Run" in layer
            // "Base" is found as "Run" or "Base.Run".
            layer.states.push_back({&state, StringToHash(state.name), StringToHash(layerData.name + "." + state.name),
                                    StringToHash(state.tag), parameterOf(state.speedParameter),
                                    state.blendTree ? parameterOf(state.blendTree->parameter) : -1});
            if (state.name == layerData.defaultState) layer.defaultState = static_cast<int>(layer.states.size()) - 1;
        }
        // An index into layerData.states is valid for layer.states too, since the loop above
        // filled it in the same order.
        const auto stateOf = [&](const std::string& stateName) {
            for (size_t i = 0; i < layerData.states.size(); ++i)
                if (layerData.states[i].name == stateName) return static_cast<int>(i);
            return -1;
        };
        for (int pass = 0; pass < 2; ++pass)  // Any State transitions are checked first
            for (const auto& t : layerData.transitions) {
                const bool fromAny = t.from == AnimatorController::AnyState;
                // Pass 0 keeps the Any State transitions and pass 1 the others, each in the order
                // of the data. StepLayer takes the first one that qualifies, so this order is
                // their priority.
                if (fromAny != (pass == 0)) continue;
                // A source of -1 is what StepLayer takes as Any State.
                RuntimeTransition runtime{fromAny ? -1 : stateOf(t.from), stateOf(t.to), {}, &t};
                for (const auto& c : t.conditions)
                    runtime.conditions.push_back({c.mode, parameterOf(c.parameter), c.threshold});
                layer.transitions.push_back(std::move(runtime));
            }
        m_layers.push_back(std::move(layer));
    }
    ResetToDefaults();
    return true;
}

// Puts parameters and layers back to the controller's defaults, with each layer at the start of
// its default state and no blend running. Triggers start unset whatever their default says. The
// animator's own speed is not touched.
void Animator::ResetToDefaults() {
    if (!m_controller) return;
    for (size_t i = 0; i < m_parameters.size(); ++i) {
        const auto& data = m_controller->parameters[i];
        m_parameters[i].floatValue = data.defaultFloat;
        m_parameters[i].intValue = data.defaultInt;
        m_parameters[i].boolValue = data.type == AnimatorControllerParameterType::Trigger ? false : data.defaultBool;
    }
    for (RuntimeLayer& layer : m_layers) {
        layer.weight = Mathf::Clamp01(layer.data->defaultWeight);
        layer.current = {layer.defaultState, 0.0f};
        layer.next = {};
        layer.inTransition = false;
        layer.transitionElapsed = layer.transitionDuration = 0.0f;
    }
}

// Without a controller the state part does nothing, but the rig still returns to its bind pose.
void Animator::Rebind() {
    ResetToDefaults();
    if (HumanoidRig* r = rig()) r->ResetToBindPose();
}

// ---- parameters ----

const Animator::Parameter* Animator::Find(int id, AnimatorControllerParameterType type, const char* caller,
                                          std::string_view label) const {
    // Common lookup for the getters and setters, which treat null as "do nothing" or return zero.
    // The label is the name the string overloads were given, so the warning can show it instead of
    // a bare hash.
    auto it = m_parameterIndex.find(id);
    if (it == m_parameterIndex.end()) {
        // Without a controller no parameter exists, so calls made before one is assigned are
        // dropped without a warning.
        if (m_controller) {
            if (label.empty())
                Debug::LogWarningFormat("Animator '{}': {}: parameter {} does not exist", name(), caller, id);
            else
                Debug::LogWarningFormat("Animator '{}': {}: parameter '{}' does not exist", name(), caller, label);
        }
        return nullptr;
    }
    const Parameter& p = m_parameters[static_cast<size_t>(it->second)];
    const auto boolLike = [](AnimatorControllerParameterType t) {
        return t == AnimatorControllerParameterType::Bool || t == AnimatorControllerParameterType::Trigger;
    };
    // Bool and Trigger both live in boolValue, so either kind of call works on either type. Float
    // and Int are not converted: GetFloat on an Int parameter warns and returns 0.
    if (p.type != type && !(boolLike(type) && boolLike(p.type))) {
        Debug::LogWarningFormat("Animator '{}': {}: parameter '{}' is a {} parameter", name(), caller, p.name,
                                ToString(p.type));
        return nullptr;
    }
    return &p;
}

Animator::Parameter* Animator::Find(int id, AnimatorControllerParameterType type, const char* caller,
                                    std::string_view label) {
    // The cast only takes off the const added on this line to pick the other overload; the object
    // itself is not const here.
    return const_cast<Parameter*>(static_cast<const Animator*>(this)->Find(id, type, caller, label));
}

namespace {
constexpr auto FloatType = AnimatorControllerParameterType::Float;
constexpr auto IntType = AnimatorControllerParameterType::Int;
constexpr auto BoolType = AnimatorControllerParameterType::Bool;
constexpr auto TriggerType = AnimatorControllerParameterType::Trigger;
}  // namespace

// A value takes effect on transitions at the next Evaluate, but one that drives a state's speed or
// blend tree changes the length in the state info at once.
void Animator::SetFloat(int id, float value) {
    if (Parameter* p = Find(id, FloatType, "SetFloat")) p->floatValue = value;
}
void Animator::SetFloat(std::string_view n, float value) {
    if (Parameter* p = Find(StringToHash(n), FloatType, "SetFloat", n)) p->floatValue = value;
}
void Animator::SetInteger(int id, int value) {
    if (Parameter* p = Find(id, IntType, "SetInteger")) p->intValue = value;
}
void Animator::SetInteger(std::string_view n, int value) {
    if (Parameter* p = Find(StringToHash(n), IntType, "SetInteger", n)) p->intValue = value;
}
void Animator::SetBool(int id, bool value) {
    if (Parameter* p = Find(id, BoolType, "SetBool")) p->boolValue = value;
}
void Animator::SetBool(std::string_view n, bool value) {
    if (Parameter* p = Find(StringToHash(n), BoolType, "SetBool", n)) p->boolValue = value;
}
// The trigger stays set across frames until a transition that lists it among its conditions is
// taken, or ResetTrigger clears it.
void Animator::SetTrigger(int id) {
    if (Parameter* p = Find(id, TriggerType, "SetTrigger")) p->boolValue = true;
}
void Animator::SetTrigger(std::string_view n) {
    if (Parameter* p = Find(StringToHash(n), TriggerType, "SetTrigger", n)) p->boolValue = true;
}
void Animator::ResetTrigger(int id) {
    if (Parameter* p = Find(id, TriggerType, "ResetTrigger")) p->boolValue = false;
}
void Animator::ResetTrigger(std::string_view n) {
    if (Parameter* p = Find(StringToHash(n), TriggerType, "ResetTrigger", n)) p->boolValue = false;
}
// A failed lookup also returns 0, so the result alone can't tell a missing parameter from a zero
// one; TryGetFloat can.
float Animator::GetFloat(int id) const {
    const Parameter* p = Find(id, FloatType, "GetFloat");
    return p ? p->floatValue : 0.0f;
}
float Animator::GetFloat(std::string_view n) const {
    const Parameter* p = Find(StringToHash(n), FloatType, "GetFloat", n);
    return p ? p->floatValue : 0.0f;
}
int Animator::GetInteger(int id) const {
    const Parameter* p = Find(id, IntType, "GetInteger");
    return p ? p->intValue : 0;
}
int Animator::GetInteger(std::string_view n) const {
    const Parameter* p = Find(StringToHash(n), IntType, "GetInteger", n);
    return p ? p->intValue : 0;
}
bool Animator::GetBool(int id) const {
    const Parameter* p = Find(id, BoolType, "GetBool");
    return p && p->boolValue;
}
bool Animator::GetBool(std::string_view n) const {
    const Parameter* p = Find(StringToHash(n), BoolType, "GetBool", n);
    return p && p->boolValue;
}
bool Animator::HasParameter(std::string_view parameterName) const {
    return m_parameterIndex.count(StringToHash(parameterName)) != 0;
}

// Unlike GetFloat it logs nothing, and it leaves `value` as it was when the parameter is missing
// or not a Float.
bool Animator::TryGetFloat(std::string_view parameterName, float& value) const {
    auto it = m_parameterIndex.find(StringToHash(parameterName));
    if (it == m_parameterIndex.end()) return false;
    const Parameter& p = m_parameters[static_cast<size_t>(it->second)];
    if (p.type != FloatType) return false;
    value = p.floatValue;
    return true;
}

// ---- states ----

int Animator::ResolveLayer(int stateHash, int layer, int& stateIndex) const {
    // Accepts the short or the full hash, and writes stateIndex only when it finds a match.
    const auto search = [&](int l) {
        const auto& states = m_layers[static_cast<size_t>(l)].states;
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i].shortHash == stateHash || states[i].fullHash == stateHash) {
                stateIndex = static_cast<int>(i);
                return true;
            }
        return false;
    };
    // A layer of 0 or more is searched alone, and one past the end fails. A negative layer
    // searches them all from the lowest, so a name used in two layers resolves to the lower one.
    if (layer >= 0) return layer < layerCount() && search(layer) ? layer : -1;
    for (int l = 0; l < layerCount(); ++l)
        if (search(l)) return l;
    return -1;
}

// A negative layer is refused here rather than searching every layer as Play does.
bool Animator::HasState(int layer, std::string_view stateName) const {
    int index = -1;
    return layer >= 0 && ResolveLayer(StringToHash(stateName), layer, index) >= 0;
}

// Resolves the name first so that a failure can be reported by name, then hands the hash and the
// layer it found to the other overload.
void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    int index = -1;
    const int l = ResolveLayer(StringToHash(stateName), layer, index);
    if (l < 0) {
        if (m_controller)
            Debug::LogWarningFormat("Animator '{}': Play: state '{}' not found (layer {})", name(), stateName, layer);
        return;
    }
    Play(m_layers[static_cast<size_t>(l)].states[static_cast<size_t>(index)].shortHash, l, normalizedTime);
}

void Animator::Play(int stateNameHash, int layer, float normalizedTime) {
    int index = -1;
    const int l = ResolveLayer(stateNameHash, layer, index);
    if (l < 0) {
        if (m_controller)
            Debug::LogWarningFormat("Animator '{}': Play: state {} not found (layer {})", name(), stateNameHash, layer);
        return;
    }
    RuntimeLayer& target = m_layers[static_cast<size_t>(l)];
    // Negative infinity means no time was given: the state already current keeps its position,
    // another starts at 0. During a blend the current state is still the source, so playing the
    // blend's target restarts it at 0.
    if (std::isinf(normalizedTime) && normalizedTime < 0.0f)
        normalizedTime = target.current.state == index ? target.current.normalizedTime : 0.0f;
    // Play cuts straight to the state and drops a running blend.
    target.current = {index, normalizedTime};
    target.inTransition = false;
    target.next = {};
}

void Animator::CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer,
                         float normalizedTimeOffset) {
    int index = -1;
    const int l = ResolveLayer(StringToHash(stateName), layer, index);
    if (l < 0) {
        if (m_controller)
            Debug::LogWarningFormat("Animator '{}': CrossFade: state '{}' not found (layer {})", name(), stateName,
                                    layer);
        return;
    }
    // Only a blend already heading for the requested state is left alone. With no blend running,
    // fading to the current state starts a blend from it into a fresh pass of itself.
    RuntimeLayer& target = m_layers[static_cast<size_t>(l)];
    if (target.inTransition) {
        if (target.next.state == index) return;  // already blending there
        target.current = target.next;            // the running blend completes at once
        target.inTransition = false;
    }
    // The duration is a fraction of the current state's length with its speed counted: 0.25 of a 2
    // s state is 0.5 s, or 0.25 s when it plays at double speed. It is measured after the blend
    // above was completed, so that blend's target is the state that counts.
    const float seconds = normalizedTransitionDuration * Info(target, target.current).length;
    StartTransition(target, index, seconds, normalizedTimeOffset);
}

void Animator::CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer, float fixedTimeOffset) {
    int index = -1;
    const int l = ResolveLayer(StringToHash(stateName), layer, index);
    if (l < 0) {
        if (m_controller)
            Debug::LogWarningFormat("Animator '{}': CrossFadeInFixedTime: state '{}' not found (layer {})", name(),
                                    stateName, layer);
        return;
    }
    RuntimeLayer& target = m_layers[static_cast<size_t>(l)];
    if (target.inTransition) {
        if (target.next.state == index) return;
        target.current = target.next;
        target.inTransition = false;
    }
    const RuntimeState& state = target.states[static_cast<size_t>(index)];
    // Seconds become a fraction of the clip, without regard to the state's speed: 0.5 s into a 2 s
    // clip is 0.25. ClipLength is always positive, so the division holds.
    const float offset = fixedTimeOffset / ClipLength(state);
    StartTransition(target, index, seconds, offset);
}

void Animator::StartTransition(RuntimeLayer& layer, int state, float durationSeconds, float normalizedOffset) {
    // Zero, negative and NaN durations all switch at once; the negated test is what catches NaN.
    // So transitionDuration is above 0 whenever inTransition is set, and the code that divides by
    // it relies on that.
    if (!(durationSeconds > 0.0f)) {
        layer.current = {state, normalizedOffset};
        layer.inTransition = false;
        layer.next = {};
        return;
    }
    // The target waits in `next` while `current` keeps the source state; StepLayer moves it over
    // when the blend ends.
    layer.next = {state, normalizedOffset};
    layer.inTransition = true;
    layer.transitionElapsed = 0.0f;
    layer.transitionDuration = durationSeconds;
}

// One-dimensional blend: the value lies between two neighbouring thresholds and their children
// share the weight. With thresholds 0, 2 and 6, a value of 3 gives t = (3 - 2) / (6 - 2) = 0.25,
// so the weights are 0, 0.75 and 0.25. The state must have a blend tree with at least one child,
// and thresholds in ascending order.
void Animator::BlendWeights(const RuntimeState& state, std::vector<float>& weights) const {
    const auto& children = state.data->blendTree->children;
    weights.assign(children.size(), 0.0f);
    const float v =
            state.blendParameter >= 0 ? m_parameters[static_cast<size_t>(state.blendParameter)].floatValue : 0.0f;
    // Values outside the thresholds are held at the first or last child, which gets the full
    // weight.
    if (v <= children.front().threshold) {
        weights.front() = 1.0f;
        return;
    }
    if (v >= children.back().threshold) {
        weights.back() = 1.0f;
        return;
    }
    for (size_t i = 0; i + 1 < children.size(); ++i) {
        const float lo = children[i].threshold, hi = children[i + 1].threshold;
        if (v >= lo && v <= hi) {
            // The test keeps the division off zero when two thresholds are equal.
            const float t = hi > lo ? (v - lo) / (hi - lo) : 0.0f;
            weights[i] = 1.0f - t;
            weights[i + 1] = t;
            return;
        }
    }
}

// Seconds one pass takes at speed 1. Missing or negative lengths count as 1 so that callers can
// divide by the result.
float Animator::ClipLength(const RuntimeState& state) const {
    const auto positive = [](float seconds) { return seconds > 0.0f ? seconds : 1.0f; };
    if (!state.data->blendTree) return positive(state.data->length);
    std::vector<float> weights;
    BlendWeights(state, weights);
    // A blend tree's length is the weighted mean of its children's, each shortened by its time
    // scale. A 1 s child at weight 0.75 and a 3 s child at time scale 2 and weight 0.25 give 0.75
    // + 0.375 = 1.125 s. It therefore moves with the blend parameter.
    float length = 0.0f;
    const auto& children = state.data->blendTree->children;
    for (size_t i = 0; i < children.size(); ++i)
        length += weights[i] * positive(children[i].length) /
                  (children[i].timeScale > 0.0f ? children[i].timeScale : 1.0f);
    return positive(length);
}

// The result keeps its sign: a negative speed runs the state backwards, and a multiplier parameter
// at 0 freezes it.
float Animator::StateSpeed(const RuntimeState& state) const {
    const float multiplier =
            state.speedParameter >= 0 ? m_parameters[static_cast<size_t>(state.speedParameter)].floatValue : 1.0f;
    return state.data->speed * multiplier;
}

AnimatorStateInfo Animator::Info(const RuntimeLayer& layer, const Playing& playing) const {
    AnimatorStateInfo info;
    // No state gives a default info, whose empty name makes IsName and IsTag answer false.
    if (playing.state < 0) return info;
    const RuntimeState& state = layer.states[static_cast<size_t>(playing.state)];
    info.name = state.data->name;
    info.shortNameHash = state.shortHash;
    info.fullPathHash = state.fullHash;
    info.tagHash = state.tagHash;
    info.normalizedTime = playing.normalizedTime;
    info.speed = state.data->speed;
    info.speedMultiplier =
            state.speedParameter >= 0 ? m_parameters[static_cast<size_t>(state.speedParameter)].floatValue : 1.0f;
    // Length is the real time of one pass in either direction: a 2 s clip at speed -2 reports 1 s.
    // A frozen state reports its plain clip length instead of dividing by zero.
    const float rate = std::fabs(info.speed * info.speedMultiplier);
    info.length = ClipLength(state) / (rate > 0.0f ? rate : 1.0f);
    info.loop = state.data->loop;
    return info;
}

// During a blend this is still the state being left; the one being entered comes from
// GetNextAnimatorStateInfo until the blend completes.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    const RuntimeLayer& l = m_layers[static_cast<size_t>(layer)];
    return Info(l, l.current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    const RuntimeLayer& l = m_layers[static_cast<size_t>(layer)];
    return l.inTransition ? Info(l, l.next) : AnimatorStateInfo{};
}

AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    const RuntimeLayer& l = m_layers[static_cast<size_t>(layer)];
    if (!l.inTransition) return {};
    // A blend 0.1 s into its 0.4 s reports 0.25.
    return {Mathf::Clamp01(l.transitionElapsed / l.transitionDuration), l.transitionDuration};
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < layerCount() && m_layers[static_cast<size_t>(layer)].inTransition;
}

// ---- layers ----

std::string Animator::GetLayerName(int layer) const {
    return layer >= 0 && layer < layerCount() ? m_layers[static_cast<size_t>(layer)].data->name : std::string();
}

int Animator::GetLayerIndex(std::string_view layerName) const {
    for (int i = 0; i < layerCount(); ++i)
        if (m_layers[static_cast<size_t>(i)].data->name == layerName) return i;
    return -1;
}

// Weights are clamped to 0..1, and a layer that does not exist is ignored.
void Animator::SetLayerWeight(int layer, float weight) {
    if (layer >= 0 && layer < layerCount()) m_layers[static_cast<size_t>(layer)].weight = Mathf::Clamp01(weight);
}

float Animator::GetLayerWeight(int layer) const {
    return layer >= 0 && layer < layerCount() ? m_layers[static_cast<size_t>(layer)].weight : 0.0f;
}

// Here and in GetLayerMask, a layer out of range reads as a plain one: Override blending over the
// full body.
AnimatorLayerBlendingMode Animator::GetLayerBlendingMode(int layer) const {
    return layer >= 0 && layer < layerCount() ? m_layers[static_cast<size_t>(layer)].data->blendingMode
                                              : AnimatorLayerBlendingMode::Override;
}

AnimatorLayerMask Animator::GetLayerMask(int layer) const {
    return layer >= 0 && layer < layerCount() ? m_layers[static_cast<size_t>(layer)].data->mask
                                              : AnimatorLayerMask::FullBody;
}

// ---- rig and IK ----

HumanoidRig* Animator::rig() const { return GetComponent<HumanoidRig>(); }

Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
    const HumanoidRig* r = rig();
    return r ? r->GetBone(bone) : nullptr;
}

// Evaluate zeroes the overall weight at its end, so this has to be called again for every frame
// that should look at something, for example from OnAnimatorIK.
void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight) {
    m_lookAt = {Mathf::Clamp01(weight), Mathf::Clamp01(bodyWeight), Mathf::Clamp01(headWeight),
                Mathf::Clamp01(eyesWeight), Mathf::Clamp01(clampWeight)};
}

// The goal's enum value indexes m_goals directly, so it has to be a real goal. The position
// outlives the frame, but has to be paired with a new weight each time because Evaluate clears the
// weights.
void Animator::SetIKPosition(AvatarIKGoal goal, const Vector3& worldPosition) {
    m_goals[static_cast<int>(goal)].position = worldPosition;
}
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    m_goals[static_cast<int>(goal)].positionWeight = Mathf::Clamp01(weight);
}
void Animator::SetIKRotation(AvatarIKGoal goal, const Quaternion& worldRotation) {
    m_goals[static_cast<int>(goal)].rotation = worldRotation;
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    m_goals[static_cast<int>(goal)].rotationWeight = Mathf::Clamp01(weight);
}
Vector3 Animator::GetIKPosition(AvatarIKGoal goal) const { return m_goals[static_cast<int>(goal)].position; }
float Animator::GetIKPositionWeight(AvatarIKGoal goal) const { return m_goals[static_cast<int>(goal)].positionWeight; }
Quaternion Animator::GetIKRotation(AvatarIKGoal goal) const { return m_goals[static_cast<int>(goal)].rotation; }
float Animator::GetIKRotationWeight(AvatarIKGoal goal) const { return m_goals[static_cast<int>(goal)].rotationWeight; }

// ---- stepping ----

bool Animator::ConditionsHold(const RuntimeTransition& transition) const {
    // All conditions have to hold. An empty list always does, which leaves such a transition to
    // its exit time, if it has one.
    for (const RuntimeCondition& c : transition.conditions) {
        // This also guarantees ConsumeTriggers a valid index for every condition of a transition
        // that passed.
        if (c.parameter < 0) return false;
        const Parameter& p = m_parameters[static_cast<size_t>(c.parameter)];
        const float value =
                p.type == AnimatorControllerParameterType::Int ? static_cast<float>(p.intValue) : p.floatValue;
        bool holds = false;
        switch (c.mode) {
        case AnimatorConditionMode::If: holds = p.boolValue; break;
        case AnimatorConditionMode::IfNot: holds = !p.boolValue; break;
        case AnimatorConditionMode::Greater: holds = value > c.threshold; break;
        case AnimatorConditionMode::Less: holds = value < c.threshold; break;
        // The threshold is stored as a float, so it is rounded to the nearest integer first:
        // 2.9999 compares as 3.
        case AnimatorConditionMode::Equals: holds = p.intValue == static_cast<int>(std::lround(c.threshold)); break;
        case AnimatorConditionMode::NotEqual: holds = p.intValue != static_cast<int>(std::lround(c.threshold)); break;
        }
        if (!holds) return false;
    }
    return true;
}

bool Animator::ExitTimeReached(const RuntimeTransition& transition, const RuntimeLayer& layer, float before,
                               float after) const {
    // For a looping state, exit 0.75 and a step from 1.70 to 1.80 give floor(1.05) = 1 against
    // floor(0.95) = 0, so it is reached; the step from 1.80 to 1.90 gives 1 against 1, so it is
    // not. The other conditions have to hold on that very step or wait for the next loop.
    const float exit = transition.data->exitTime;
    const bool loop = layer.states[static_cast<size_t>(layer.current.state)].data->loop;
    // A looping state offers an exit time below 1 once per loop; otherwise it is reached once and stays so.
    if (loop && exit < 1.0f) return std::floor(after - exit) > std::floor(before - exit);
    return after >= exit;
}

// Call only after ConditionsHold returned true. Parameters are shared by all layers, so a trigger
// used up by one layer is already unset for the layers stepped after it. Bool parameters keep
// their value.
void Animator::ConsumeTriggers(const RuntimeTransition& transition) {
    for (const RuntimeCondition& c : transition.conditions) {
        Parameter& p = m_parameters[static_cast<size_t>(c.parameter)];
        if (p.type == AnimatorControllerParameterType::Trigger) p.boolValue = false;
    }
}

// Returns the time before the step, which FireEvents and ExitTimeReached need as the start of
// their range. Time is not wrapped: 2.3 is 30% into the third pass. A 0.1 s step at speed 1.5 in a
// 3 s clip adds 0.05.
float Animator::Advance(RuntimeLayer& layer, Playing& playing, float deltaTime) const {
    const float before = playing.normalizedTime;
    const RuntimeState& state = layer.states[static_cast<size_t>(playing.state)];
    playing.normalizedTime += deltaTime * StateSpeed(state) / ClipLength(state);
    return before;
}

// Queues the marks passed by this step; Evaluate delivers them once every layer has moved.
void Animator::FireEvents(const RuntimeLayer& layer, const Playing& playing, float before) {
    const RuntimeState& state = layer.states[static_cast<size_t>(playing.state)];
    if (state.data->events.empty()) return;
    const float after = playing.normalizedTime;
    // A state that stood still or ran backwards fires nothing.
    if (!(after > before)) return;
    const float length = ClipLength(state);
    for (const AnimationEvent& event : state.data->events) {
        const float mark = event.time / length;
        if (!state.data->loop) {
            // The range includes its start but not its end, so a mark that falls exactly between
            // two steps fires once, in the later one.
            if (mark >= before && mark < after) m_pendingEvents.push_back(event);
            continue;
        }
        // Every loop passes the mark once: count the k with before <= mark + k < after.
        const float first = std::ceil(before - mark);
        // With a mark at 0.5 and a step from 1.4 to 2.6, k starts at ceil(0.9) = 1 and the event
        // fires for 1.5 and 2.5. The cap of eight bounds the burst when one step covers very many
        // loops.
        for (float k = first; mark + k < after && k < first + 8.0f; k += 1.0f) m_pendingEvents.push_back(event);
    }
}

void Animator::Dispatch(const AnimationEvent& event) {
    // Receivers are a mix-in and not components themselves, so each component is cast across to
    // find them.
    for (Component* component : gameObject().GetComponents<Component>()) {
        auto* receiver = dynamic_cast<AnimationReceiver*>(component);
        if (!receiver) continue;
        // A receiver that is not a Behaviour has no enabled state to check and is always called.
        if (auto* behaviour = dynamic_cast<Behaviour*>(component); behaviour && !behaviour->isActiveAndEnabled())
            continue;
        receiver->OnAnimationEvent(event);
    }
    if (onAnimationEvent) onAnimationEvent(event);
}

void Animator::StepLayer(RuntimeLayer& layer, float deltaTime) {
    // A layer without a current state stays idle, and even its Any State transitions are not
    // tried.
    if (layer.current.state < 0) return;
    if (layer.inTransition) {
        // Both states keep moving and firing events during a blend. Advance runs before
        // FireEvents' body, which sees the new time through its reference and the old one as the
        // argument.
        FireEvents(layer, layer.current, Advance(layer, layer.current, deltaTime));
        FireEvents(layer, layer.next, Advance(layer, layer.next, deltaTime));
        // The blend moves forward even when the animator's speed is negative, and stands still at
        // speed 0.
        layer.transitionElapsed += std::fabs(deltaTime);
        if (layer.transitionElapsed >= layer.transitionDuration - 1e-5f) {  // slack for float drift
            layer.current = layer.next;
            layer.next = {};
            layer.inTransition = false;
        }
        // Transitions are not looked at while blending, so only a call such as Play or CrossFade
        // can interrupt one.
        return;
    }
    const float before = Advance(layer, layer.current, deltaTime);
    FireEvents(layer, layer.current, before);
    for (const RuntimeTransition& t : layer.transitions) {
        if (t.from >= 0 && t.from != layer.current.state) continue;
        // Otherwise an Any State transition whose condition stays true would keep restarting the
        // state it leads to.
        if (t.from < 0 && t.to == layer.current.state && !t.data->canTransitionToSelf) continue;
        if (!ConditionsHold(t)) continue;
        if (t.data->hasExitTime && !ExitTimeReached(t, layer, before, layer.current.normalizedTime)) continue;
        // Triggers are used up only once every check has passed, so one whose transition still
        // waits for its exit time stays set.
        ConsumeTriggers(t);
        // Without a fixed duration the value is a fraction of the current state's length: 0.25 of
        // 0.8 s blends for 0.2 s.
        const float seconds =
                t.data->hasFixedDuration ? t.data->duration : t.data->duration * Info(layer, layer.current).length;
        StartTransition(layer, t.to, seconds, t.data->offset);
        // At most one transition is taken per step. A zero duration has already replaced the
        // current state here, so going on would test the rest against the new state with the old
        // one's times.
        break;
    }
}

// Appends to `out` without clearing it. The weights describe the mix inside this layer and leave
// out the layer's own weight, which the caller has to apply.
void Animator::CollectMotions(int layer, std::vector<MotionSample>& out) const {
    if (layer < 0 || layer >= layerCount()) return;
    const RuntimeLayer& l = m_layers[static_cast<size_t>(layer)];
    std::vector<float> weights;
    const auto add = [&](const Playing& playing, float weight) {
        if (playing.state < 0 || weight <= 0.0f) return;
        const RuntimeState& state = l.states[static_cast<size_t>(playing.state)];
        const AnimatorState& data = *state.data;
        if (!data.blendTree) {
            // A state without a clip name uses its own name as the clip.
            out.push_back({data.name, data.clip.empty() ? std::string_view(data.name) : std::string_view(data.clip),
                           playing.normalizedTime, data.loop, weight});
            return;
        }
        // Blend tree weights are scaled by the state's share: a child at 0.25 in a state blended
        // in at 0.4 gets 0.1. All children share the state's normalized time, which keeps clips of
        // different lengths in step.
        BlendWeights(state, weights);
        for (size_t i = 0; i < weights.size(); ++i)
            if (weights[i] > 0.0f)
                out.push_back({data.name, data.blendTree->children[i].clip, playing.normalizedTime, data.loop,
                               weight * weights[i]});
    };
    if (l.inTransition) {
        // The two shares always add up to 1. Right after a blend starts t is 0, and the target is
        // left out as weightless.
        const float t = Mathf::Clamp01(l.transitionElapsed / l.transitionDuration);
        add(l.current, 1.0f - t);
        add(l.next, t);
    } else {
        add(l.current, 1.0f);
    }
}

void Animator::Evaluate(float deltaTime) {
    if (m_controller) {
        for (RuntimeLayer& layer : m_layers) StepLayer(layer, deltaTime * m_speed);
        // Receivers run after every layer moved, so a Play from inside one never disturbs the stepping.
        std::vector<AnimationEvent> events;
        // The queue is emptied before the first call, so events queued during dispatch go to a
        // later one. The events are copies and survive a receiver replacing the controller.
        events.swap(m_pendingEvents);
        for (const AnimationEvent& event : events) Dispatch(event);
    }
    // Looked up after the event receivers ran, since they may have changed the object's
    // components.
    HumanoidRig* r = rig();
    if (r && m_controller) r->ApplyPose(*this);
    // The count and the layer are read afresh on every turn, because a receiver may replace the
    // controller and with it the layers.
    for (int i = 0; i < layerCount(); ++i) {
        if (!m_layers[static_cast<size_t>(i)].data->ikPass) continue;
        for (Component* component : gameObject().GetComponents<Component>()) {
            auto* receiver = dynamic_cast<AnimationReceiver*>(component);
            if (!receiver) continue;
            if (auto* behaviour = dynamic_cast<Behaviour*>(component); behaviour && !behaviour->isActiveAndEnabled())
                continue;
            receiver->OnAnimatorIK(i);
        }
        if (onAnimatorIK) onAnimatorIK(i);
    }
    // Runs after the receivers of every layer have set their goals, and even without a controller,
    // when no pose was applied.
    if (r) r->ApplyIK(*this);
    // Goals hold for one frame only: without a fresh target there is no look-at.
    m_lookAt.weight = 0.0f;
    // Only the weights are cleared; the goals' positions and rotations keep their last values.
    for (IKGoal& goal : m_goals) goal.positionWeight = goal.rotationWeight = 0.0f;
}

}  // namespace engine
