#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationEvent.h"
#include "engine/resources/Result.h"

namespace engine {

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };
const char* ToString(AnimatorControllerParameterType type);

/// A named input of the state machine with its starting value.
struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode {
    If,        // bool or trigger is set
    IfNot,     // bool is clear
    Greater,   // float or int above threshold
    Less,      // float or int below threshold
    Equals,    // int equal to threshold
    NotEqual,  // int different from threshold
};
const char* ToString(AnimatorConditionMode mode);

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0.0f;
};

/// One motion of a 1D blend tree, weighted by how close the parameter is to its threshold.
struct ChildMotion {
    std::string clip;
    float length = 1.0f;  // seconds
    float threshold = 0.0f;
    float timeScale = 1.0f;
};

/// Motions blended along one float parameter (neighbouring thresholds mix linearly).
struct BlendTree1D {
    std::string parameter;
    std::vector<ChildMotion> children;  // ascending thresholds
};

/// A state plays one clip (or a blend tree) of a given length.
struct AnimatorState {
    std::string name;
    std::string clip;     // clip name; the state name stands in when empty
    float length = 1.0f;  // clip length in seconds (<= 0 counts as 1 s)
    float speed = 1.0f;
    std::string speedParameter;  // optional float parameter multiplying speed
    bool loop = false;
    std::string tag;
    std::optional<BlendTree1D> blendTree;
    std::vector<AnimationEvent> events;  // times in seconds of the clip
};

/// A move from one state (or from any state) to another when its conditions hold.
struct AnimatorStateTransition {
    std::string from;  // a state name, or AnimatorController::AnyState
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 0.75f;  // normalised time of the source state
    float duration = 0.25f;  // seconds when hasFixedDuration, else a fraction of the source state
    bool hasFixedDuration = true;
    float offset = 0.0f;               // normalised start time in the destination
    bool canTransitionToSelf = false;  // Any State transitions only

    AnimatorStateTransition& AddCondition(AnimatorConditionMode mode, std::string parameter, float threshold = 0.0f) {
        conditions.push_back({mode, std::move(parameter), threshold});
        return *this;
    }
};

enum class AnimatorLayerBlendingMode { Override, Additive };
const char* ToString(AnimatorLayerBlendingMode mode);
/// Which bones a layer writes.
enum class AnimatorLayerMask { FullBody, UpperBody, LowerBody };
const char* ToString(AnimatorLayerMask mask);

struct AnimatorControllerLayer {
    std::string name;
    float defaultWeight = 1.0f;  // the first layer always counts fully
    AnimatorLayerBlendingMode blendingMode = AnimatorLayerBlendingMode::Override;
    AnimatorLayerMask mask = AnimatorLayerMask::FullBody;
    bool ikPass = false;       // OnAnimatorIK is called for this layer
    std::string defaultState;  // the first state when empty
    std::vector<AnimatorState> states;
    std::vector<AnimatorStateTransition> transitions;

    AnimatorState& AddState(std::string stateName, float length = 1.0f, bool loop = false);
    AnimatorStateTransition& AddTransition(std::string from, std::string to);
    AnimatorStateTransition& AddAnyStateTransition(std::string to);
    const AnimatorState* FindState(std::string_view stateName) const;
};

/// A layered state machine described in data: built in code or read from JSON (see FromJson).
class AnimatorController {
public:
    static constexpr std::string_view AnyState = "Any State";

    std::string name;
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorControllerLayer> layers;

    AnimatorControllerParameter& AddParameter(std::string parameterName, AnimatorControllerParameterType type);
    AnimatorControllerParameter& AddFloat(std::string parameterName, float defaultValue = 0.0f);
    AnimatorControllerParameter& AddInt(std::string parameterName, int defaultValue = 0);
    AnimatorControllerParameter& AddBool(std::string parameterName, bool defaultValue = false);
    AnimatorControllerParameter& AddTrigger(std::string parameterName);
    AnimatorControllerLayer& AddLayer(std::string layerName, float defaultWeight = 1.0f,
                                      AnimatorLayerBlendingMode mode = AnimatorLayerBlendingMode::Override);
    const AnimatorControllerParameter* FindParameter(std::string_view parameterName) const;

    /// Checks names, references and condition types; the error names the layer, state or transition.
    Result<void> Validate() const;

    /// Reads a controller from JSON and validates it:
    /// {"name", "parameters": [{"name", "type": "Float|Int|Bool|Trigger", "default"}],
    ///  "layers": [{"name", "weight", "blending": "Override|Additive", "mask": "FullBody|UpperBody|LowerBody",
    ///    "ikPass", "defaultState",
    ///    "states": [{"name", "clip", "length", "speed", "speedParameter", "loop", "tag",
    ///      "blendTree": {"parameter", "children": [{"clip", "length", "threshold", "timeScale"}]},
    ///      "events": [{"time", "function", "int", "float", "string"}]}],
    ///    "transitions": [{"from" (a state or "Any State"), "to", "conditions": [{"parameter",
    ///      "mode": "If|IfNot|Greater|Less|Equals|NotEqual", "threshold"}], "hasExitTime", "exitTime",
    ///      "duration", "fixedDuration", "offset", "canTransitionToSelf"}]}]}
    static Result<AnimatorController> FromJson(std::string_view text);
    /// Reads and parses a JSON file.
    static Result<AnimatorController> LoadJson(const std::string& path);
};

}  // namespace engine
