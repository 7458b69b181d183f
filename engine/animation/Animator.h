#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/animation/AnimationEvent.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/AnimatorStateInfo.h"
#include "engine/animation/HumanBodyBones.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class Transform;
class HumanoidRig;

enum class AnimatorUpdateMode { Normal, UnscaledTime };

/// One motion a layer is playing this frame, for the rig: clip (or state) name, time and blend weight.
struct MotionSample {
    std::string_view state;
    std::string_view clip;
    float normalizedTime = 0.0f;
    bool loop = false;
    float weight = 1.0f;
};

/// Runs an AnimatorController: parameters, layered states and transitions. Advanced by the world's
/// AnimationSystem at the PreLateUpdate phase (after Update, before LateUpdate): each layer's state time
/// moves on, transitions are checked (a trigger is consumed by the transition that used it), events fire,
/// then a HumanoidRig on the same object is posed and IK goals are applied.
/// Play, CrossFade and parameter changes take effect at once (state info reflects them immediately).
/// Look-at and limb IK weights last one frame: they drop to 0 after each pose, so set them every frame
/// (in Update or OnAnimatorIK) for as long as they should hold.
class Animator : public Behaviour {
public:
    /// The id parameters and states are also known by (32-bit FNV-1a of the name).
    static constexpr int StringToHash(std::string_view name) {
        uint32_t hash = 2166136261u;
        for (char c : name) {
            hash ^= static_cast<uint8_t>(c);
            hash *= 16777619u;
        }
        return static_cast<int>(hash);
    }

    const std::shared_ptr<const AnimatorController>& runtimeAnimatorController() const { return m_controller; }
    /// Installs a controller (validated; an invalid one is refused with an error) and resets to its defaults.
    bool setRuntimeAnimatorController(std::shared_ptr<const AnimatorController> controller);
    bool hasController() const { return m_controller != nullptr; }

    // Parameters. Unknown names or a wrong type log a warning and change nothing (getters give 0/false).
    void SetFloat(std::string_view name, float value);
    void SetFloat(int id, float value);
    void SetInteger(std::string_view name, int value);
    void SetInteger(int id, int value);
    void SetBool(std::string_view name, bool value);
    void SetBool(int id, bool value);
    void SetTrigger(std::string_view name);
    void SetTrigger(int id);
    void ResetTrigger(std::string_view name);
    void ResetTrigger(int id);
    float GetFloat(std::string_view name) const;
    float GetFloat(int id) const;
    int GetInteger(std::string_view name) const;
    int GetInteger(int id) const;
    bool GetBool(std::string_view name) const;
    bool GetBool(int id) const;
    /// True while a trigger is set and not yet consumed.
    bool IsTriggerSet(std::string_view name) const { return GetBool(name); }
    bool HasParameter(std::string_view name) const;
    /// The float parameter's value without a warning when it is missing or not a float.
    bool TryGetFloat(std::string_view name, float& value) const;
    int parameterCount() const { return static_cast<int>(m_parameters.size()); }

    /// Jumps to a state. layer -1 picks the first layer that has it; normalizedTime -inf keeps the time
    /// when the state is already current (and otherwise starts at 0); any other value restarts there.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = Mathf::NegativeInfinity);
    void Play(int stateNameHash, int layer = -1, float normalizedTime = Mathf::NegativeInfinity);
    /// Blends to a state over a fraction of the current state's length.
    void CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer = -1,
                   float normalizedTimeOffset = 0.0f);
    /// Blends to a state over `seconds`; fixedTimeOffset is the start time in the destination in seconds.
    void CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer = -1, float fixedTimeOffset = 0.0f);
    bool HasState(int layer, std::string_view stateName) const;

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    /// The state being blended to; empty (no name) when the layer is not in a transition.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    AnimatorTransitionInfo GetAnimatorTransitionInfo(int layer) const;
    bool IsInTransition(int layer) const;

    int layerCount() const { return static_cast<int>(m_layers.size()); }
    std::string GetLayerName(int layer) const;
    /// -1 when there is no such layer.
    int GetLayerIndex(std::string_view layerName) const;
    /// 0..1. The first layer always counts fully whatever its stored weight.
    void SetLayerWeight(int layer, float weight);
    float GetLayerWeight(int layer) const;
    AnimatorLayerBlendingMode GetLayerBlendingMode(int layer) const;
    AnimatorLayerMask GetLayerMask(int layer) const;

    /// Playback rate of every layer (1 = normal).
    float speed() const { return m_speed; }
    void setSpeed(float value) { m_speed = value; }
    AnimatorUpdateMode updateMode() const { return m_updateMode; }
    void setUpdateMode(AnimatorUpdateMode mode) { m_updateMode = mode; }
    /// Stored for the owner's movement code; the built-in poses do not move the root.
    bool applyRootMotion() const { return m_applyRootMotion; }
    void setApplyRootMotion(bool value) { m_applyRootMotion = value; }

    /// The HumanoidRig on this object, or null.
    HumanoidRig* rig() const;
    bool isHuman() const { return rig() != nullptr; }
    /// The transform mapped to a bone, or null (no rig, or the rig lacks it).
    Transform* GetBoneTransform(HumanBodyBones bone) const;
    /// Back to the controller's default states, parameters and weights; the rig returns to its bind pose.
    void Rebind();

    // Inverse kinematics goals, applied by the rig after the pose (weights reset to 0 after each frame).
    void SetLookAtPosition(const Vector3& worldPosition) { m_lookAtPosition = worldPosition; }
    /// weight: overall 0..1; body/head/eyes: share of each part; clamp: 0 free .. 1 no motion (0.5 = 90 deg).
    void SetLookAtWeight(float weight, float bodyWeight = 0.0f, float headWeight = 1.0f, float eyesWeight = 0.0f,
                         float clampWeight = 0.5f);
    const Vector3& lookAtPosition() const { return m_lookAtPosition; }
    struct LookAtWeights {
        float weight = 0.0f, body = 0.0f, head = 1.0f, eyes = 0.0f, clamp = 0.5f;
    };
    const LookAtWeights& lookAtWeights() const { return m_lookAt; }
    void SetIKPosition(AvatarIKGoal goal, const Vector3& worldPosition);
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotation(AvatarIKGoal goal, const Quaternion& worldRotation);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    Vector3 GetIKPosition(AvatarIKGoal goal) const;
    float GetIKPositionWeight(AvatarIKGoal goal) const;
    Quaternion GetIKRotation(AvatarIKGoal goal) const;
    float GetIKRotationWeight(AvatarIKGoal goal) const;

    /// Called at the IK step for each layer with ikPass (after AnimationReceiver::OnAnimatorIK).
    std::function<void(int layer)> onAnimatorIK;
    /// Called for each event mark the playing states pass (after AnimationReceiver::OnAnimationEvent).
    std::function<void(const AnimationEvent&)> onAnimationEvent;

    /// Advances by deltaTime seconds (times speed), poses the rig and applies IK. The animation system
    /// calls this each frame for enabled animators; call it yourself only for tools and tests.
    void Evaluate(float deltaTime);
    /// The motions a layer plays right now with their weights (transition and blend tree included).
    void CollectMotions(int layer, std::vector<MotionSample>& out) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Parameter {
        std::string name;
        AnimatorControllerParameterType type;
        float floatValue = 0.0f;
        int intValue = 0;
        bool boolValue = false;  // bools and triggers
    };
    struct RuntimeCondition {
        AnimatorConditionMode mode;
        int parameter;
        float threshold;
    };
    struct RuntimeTransition {
        int from;  // -1: any state
        int to;
        std::vector<RuntimeCondition> conditions;
        const AnimatorStateTransition* data;
    };
    struct RuntimeState {
        const AnimatorState* data;
        int shortHash;
        int fullHash;
        int tagHash;
        int speedParameter;  // -1: none
        int blendParameter;  // -1: no blend tree
    };
    struct Playing {
        int state = -1;
        float normalizedTime = 0.0f;
    };
    struct RuntimeLayer {
        const AnimatorControllerLayer* data;
        std::vector<RuntimeState> states;
        std::vector<RuntimeTransition> transitions;  // Any State ones first
        int defaultState = 0;
        float weight = 1.0f;
        Playing current;
        Playing next;
        bool inTransition = false;
        float transitionElapsed = 0.0f;   // seconds
        float transitionDuration = 0.0f;  // seconds
    };
    struct IKGoal {
        Vector3 position;
        Quaternion rotation;
        float positionWeight = 0.0f;
        float rotationWeight = 0.0f;
    };

    /// The parameter, or null with a warning naming `label` (the name, or the id when empty).
    const Parameter* Find(int id, AnimatorControllerParameterType type, const char* caller,
                          std::string_view label = {}) const;
    Parameter* Find(int id, AnimatorControllerParameterType type, const char* caller, std::string_view label = {});
    void ResetToDefaults();
    int ResolveLayer(int stateHash, int layer, int& stateIndex) const;
    /// Seconds one pass of a state takes (blend trees: the weighted child lengths), at speed 1.
    float ClipLength(const RuntimeState& state) const;
    float StateSpeed(const RuntimeState& state) const;
    AnimatorStateInfo Info(const RuntimeLayer& layer, const Playing& playing) const;
    void StartTransition(RuntimeLayer& layer, int state, float durationSeconds, float normalizedOffset);
    bool ConditionsHold(const RuntimeTransition& transition) const;
    bool ExitTimeReached(const RuntimeTransition& transition, const RuntimeLayer& layer, float before,
                         float after) const;
    void ConsumeTriggers(const RuntimeTransition& transition);
    float Advance(RuntimeLayer& layer, Playing& playing, float deltaTime) const;
    void FireEvents(const RuntimeLayer& layer, const Playing& playing, float before);
    void Dispatch(const AnimationEvent& event);
    void StepLayer(RuntimeLayer& layer, float deltaTime);
    void BlendWeights(const RuntimeState& state, std::vector<float>& weights) const;

    std::shared_ptr<const AnimatorController> m_controller;
    std::vector<Parameter> m_parameters;
    std::unordered_map<int, int> m_parameterIndex;
    std::vector<RuntimeLayer> m_layers;
    float m_speed = 1.0f;
    AnimatorUpdateMode m_updateMode = AnimatorUpdateMode::Normal;
    bool m_applyRootMotion = false;
    Vector3 m_lookAtPosition;
    LookAtWeights m_lookAt;
    IKGoal m_goals[4];
    std::vector<AnimationEvent> m_pendingEvents;
};

}  // namespace engine
