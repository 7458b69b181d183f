/*
 * Builds, checks and loads the data an animator runs from: parameters, and layers of states and
 * transitions that refer to parameters and states by name. The Add functions append entries
 * unchecked, so names stay plain text until Validate confirms that each one resolves. JSON takes
 * the same road: LoadJson reads the text, FromJson walks it with a Reader that remembers the first
 * type error, and Validate runs last on the finished controller. A controller therefore comes out
 * of the loaders complete and valid, or not at all, with an error that says where the problem
 * lies.
 */
#include "engine/animation/AnimatorController.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace engine {

// The text is also the JSON spelling: Reader::Enum matches a file's value against it, so changing
// a string here changes which files load as well as what the error messages say.
const char* ToString(AnimatorControllerParameterType type) {
    switch (type) {
    case AnimatorControllerParameterType::Float: return "Float";
    case AnimatorControllerParameterType::Int: return "Int";
    case AnimatorControllerParameterType::Bool: return "Bool";
    case AnimatorControllerParameterType::Trigger: return "Trigger";
    }
    // Reached only by a value that matches none of the cases, such as a bad cast.
    return "Unknown";
}

// Shared by the JSON reader and by Validate's message about a condition that does not fit its
// parameter.
const char* ToString(AnimatorConditionMode mode) {
    switch (mode) {
    case AnimatorConditionMode::If: return "If";
    case AnimatorConditionMode::IfNot: return "IfNot";
    case AnimatorConditionMode::Greater: return "Greater";
    case AnimatorConditionMode::Less: return "Less";
    case AnimatorConditionMode::Equals: return "Equals";
    case AnimatorConditionMode::NotEqual: return "NotEqual";
    }
    return "Unknown";
}

// Has no "Unknown" result: whatever is not Additive reads as "Override".
const char* ToString(AnimatorLayerBlendingMode mode) {
    return mode == AnimatorLayerBlendingMode::Additive ? "Additive" : "Override";
}

const char* ToString(AnimatorLayerMask mask) {
    switch (mask) {
    case AnimatorLayerMask::FullBody: return "FullBody";
    case AnimatorLayerMask::UpperBody: return "UpperBody";
    case AnimatorLayerMask::LowerBody: return "LowerBody";
    }
    return "Unknown";
}

// The returned reference points into the states vector, so a later AddState may reallocate and
// leave it dangling. Finish setting up one state before adding the next.
AnimatorState& AnimatorControllerLayer::AddState(std::string stateName, float length, bool loop) {
    AnimatorState state;
    state.name = std::move(stateName);
    state.length = length;
    state.loop = loop;
    states.push_back(std::move(state));
    return states.back();
}

// Accepts names of states that are not added yet, since nothing is looked up until Validate. The
// reference lasts only until the transitions vector grows.
AnimatorStateTransition& AnimatorControllerLayer::AddTransition(std::string from, std::string to) {
    AnimatorStateTransition transition;
    transition.from = std::move(from);
    transition.to = std::move(to);
    transitions.push_back(std::move(transition));
    return transitions.back();
}

// Marks the source with the reserved AnyState name instead of a separate flag. Validate refuses a
// real state of that name, so the marker cannot be mistaken for one.
AnimatorStateTransition& AnimatorControllerLayer::AddAnyStateTransition(std::string to) {
    return AddTransition(std::string(AnimatorController::AnyState), std::move(to));
}

// Linear search that gives the first match, or null when there is none. The pointer refers into
// the vector and lasts only while states is left unchanged.
const AnimatorState* AnimatorControllerLayer::FindState(std::string_view stateName) const {
    for (const AnimatorState& state : states)
        if (state.name == stateName) return &state;
    return nullptr;
}

// Does not look for an existing parameter of the same name; a duplicate is stored and refused
// later by Validate. As with the other Add functions, the reference is good until the next
// addition.
AnimatorControllerParameter& AnimatorController::AddParameter(std::string parameterName,
                                                              AnimatorControllerParameterType type) {
    AnimatorControllerParameter parameter;
    parameter.name = std::move(parameterName);
    parameter.type = type;
    parameters.push_back(std::move(parameter));
    return parameters.back();
}

// Sets only the default that matches the type; the int and bool defaults keep their initial
// values. AddInt and AddBool work the same way.
AnimatorControllerParameter& AnimatorController::AddFloat(std::string parameterName, float defaultValue) {
    auto& p = AddParameter(std::move(parameterName), AnimatorControllerParameterType::Float);
    p.defaultFloat = defaultValue;
    return p;
}

AnimatorControllerParameter& AnimatorController::AddInt(std::string parameterName, int defaultValue) {
    auto& p = AddParameter(std::move(parameterName), AnimatorControllerParameterType::Int);
    p.defaultInt = defaultValue;
    return p;
}

AnimatorControllerParameter& AnimatorController::AddBool(std::string parameterName, bool defaultValue) {
    auto& p = AddParameter(std::move(parameterName), AnimatorControllerParameterType::Bool);
    p.defaultBool = defaultValue;
    return p;
}

// Takes no default, unlike its siblings, so the entry keeps the initial values of its default
// fields.
AnimatorControllerParameter& AnimatorController::AddTrigger(std::string parameterName) {
    return AddParameter(std::move(parameterName), AnimatorControllerParameterType::Trigger);
}

// Covers only name, weight and blending. Mask, IK pass, default state, states and transitions are
// filled in through the returned reference, which must happen before another layer is added.
AnimatorControllerLayer& AnimatorController::AddLayer(std::string layerName, float defaultWeight,
                                                      AnimatorLayerBlendingMode mode) {
    AnimatorControllerLayer layer;
    layer.name = std::move(layerName);
    layer.defaultWeight = defaultWeight;
    layer.blendingMode = mode;
    layers.push_back(std::move(layer));
    return layers.back();
}

const AnimatorControllerParameter* AnimatorController::FindParameter(std::string_view parameterName) const {
    for (const AnimatorControllerParameter& p : parameters)
        if (p.name == parameterName) return &p;
    return nullptr;
}

// Stops at the first problem and changes nothing. The order matters: parameter names are checked
// before the layers that look them up, and a layer's states are all collected before its
// transitions, so a transition may name any state of its layer whatever the listing order.
Result<void> AnimatorController::Validate() const {
    const std::string where = "controller '" + name + "'";
    if (layers.empty()) return Failure(where + ": no layers");
    std::set<std::string> names;
    for (const auto& p : parameters) {
        if (p.name.empty()) return Failure(where + ": a parameter has no name");
        // insert() reports false in .second when the name is already present, so one call both
        // tests and records it.
        if (!names.insert(p.name).second) return Failure(where + ": parameter '" + p.name + "' defined twice");
    }
    std::set<std::string> layerNames;
    for (const auto& layer : layers) {
        const std::string at = where + ", layer '" + layer.name + "'";
        if (!layerNames.insert(layer.name).second) return Failure(at + ": layer defined twice");
        if (layer.states.empty()) return Failure(at + ": no states");
        // Catches NaN and infinities, which an ordinary range comparison could let through.
        if (!std::isfinite(layer.defaultWeight)) return Failure(at + ": weight is not a number");
        // Declared inside the loop, so names need to be unique only within a layer: two layers may
        // each have an "Idle", and transitions cannot cross layers.
        std::set<std::string> stateNames;
        for (const auto& state : layer.states) {
            const std::string st = at + ", state '" + state.name + "'";
            // An empty name is refused because empty text means "not given" elsewhere, as in
            // defaultState. AnyState is refused because transitions use it as their source marker.
            if (state.name.empty() || state.name == AnyState)
                return Failure(at + ": invalid state name '" + state.name + "'");
            if (!stateNames.insert(state.name).second) return Failure(st + ": defined twice");
            if (!std::isfinite(state.length) || !std::isfinite(state.speed))
                return Failure(st + ": length and speed must be numbers");
            // An empty name means the state has no speed parameter, which is allowed. A name that
            // is given must belong to a float.
            if (!state.speedParameter.empty()) {
                const auto* p = FindParameter(state.speedParameter);
                if (!p || p->type != AnimatorControllerParameterType::Float)
                    return Failure(st + ": speed parameter '" + state.speedParameter + "' is not a float parameter");
            }
            if (state.blendTree) {
                const auto* p = FindParameter(state.blendTree->parameter);
                if (!p || p->type != AnimatorControllerParameterType::Float)
                    return Failure(st + ": blend parameter '" + state.blendTree->parameter +
                                   "' is not a float parameter");
                if (state.blendTree->children.empty()) return Failure(st + ": blend tree without motions");
                // Compares each child with the one before it, starting at the second, so a single
                // child passes. Equal neighbours are allowed: 0, 1, 1 passes, while 0, 2, 1 fails
                // at i = 2 because 1 < 2.
                for (size_t i = 1; i < state.blendTree->children.size(); ++i)
                    if (state.blendTree->children[i].threshold < state.blendTree->children[i - 1].threshold)
                        return Failure(st + ": blend tree thresholds must ascend");
            }
        }
        // Leaving the default state out is valid; only a name that matches no state in this layer
        // is an error.
        if (!layer.defaultState.empty() && !stateNames.count(layer.defaultState))
            return Failure(at + ": default state '" + layer.defaultState + "' does not exist");
        for (const auto& t : layer.transitions) {
            const std::string tr = at + ", transition '" + t.from + "' -> '" + t.to + "'";
            // Only the source may be AnyState. The destination must be a real state, as the next
            // check requires.
            if (t.from != AnyState && !stateNames.count(t.from)) return Failure(tr + ": unknown source state");
            if (!stateNames.count(t.to)) return Failure(tr + ": unknown destination state");
            // One of the two is enough: an exit time with no conditions passes. An exitTime value
            // does not count unless hasExitTime is set.
            if (t.conditions.empty() && !t.hasExitTime) return Failure(tr + ": needs a condition or an exit time");
            // Zero is accepted. The finite test is needed beside the sign test, since NaN < 0 is
            // false.
            if (!std::isfinite(t.duration) || t.duration < 0.0f) return Failure(tr + ": invalid duration");
            for (const auto& c : t.conditions) {
                const auto* p = FindParameter(c.parameter);
                if (!p) return Failure(tr + ": unknown parameter '" + c.parameter + "'");
                using T = AnimatorControllerParameterType;
                // Starts as false so that a mode outside the switch is refused. Bools take If and
                // IfNot, triggers only If, ints the four comparisons, and floats only Greater and
                // Less, so Equals on a float fails.
                bool ok = false;
                switch (c.mode) {
                case AnimatorConditionMode::If: ok = p->type == T::Bool || p->type == T::Trigger; break;
                case AnimatorConditionMode::IfNot: ok = p->type == T::Bool; break;
                case AnimatorConditionMode::Greater:
                case AnimatorConditionMode::Less: ok = p->type == T::Float || p->type == T::Int; break;
                case AnimatorConditionMode::Equals:
                case AnimatorConditionMode::NotEqual: ok = p->type == T::Int; break;
                }
                if (!ok)
                    return Failure(tr + ": condition " + ToString(c.mode) + " does not apply to " + ToString(p->type) +
                                   " parameter '" + c.parameter + "'");
            }
        }
    }
    return Result<void>::Ok();
}

namespace {

using nlohmann::json;

/// Reads typed fields from JSON objects, keeping the first problem with the path to it.
class Reader {
public:
    // Empty means no problem so far. The getters return usable fallbacks even after a failure, so
    // the caller must check this before trusting what was read.
    std::string error;

    // Needed before reading fields: find() on a JSON value that is not an object gives end(), so a
    // stray number would otherwise pass as an object with every field missing.
    bool Object(const json& j, const std::string& path) {
        if (j.is_object()) return true;
        Fail(path + " must be an object");
        return false;
    }
    // Null means either a missing key, which is fine, or a wrong type, which is recorded; callers
    // skip their loop in both cases. The pointer refers into j and must not outlive the document.
    const json* Array(const json& j, const char* key, const std::string& path) {
        auto it = j.find(key);
        if (it == j.end()) return nullptr;
        if (!it->is_array()) {
            Fail(path + "." + key + " must be an array");
            return nullptr;
        }
        return &*it;
    }
    // The getters share one rule: a missing key quietly gives the fallback, while a key of the
    // wrong type gives the fallback and records an error. JSON null counts as a wrong type.
    std::string String(const json& j, const char* key, const std::string& path, std::string fallback = {}) {
        auto it = j.find(key);
        if (it == j.end()) return fallback;
        if (!it->is_string()) {
            Fail(path + "." + key + " must be a string");
            return fallback;
        }
        return it->get<std::string>();
    }
    float Number(const json& j, const char* key, const std::string& path, float fallback) {
        auto it = j.find(key);
        if (it == j.end()) return fallback;
        if (!it->is_number()) {
            Fail(path + "." + key + " must be a number");
            return fallback;
        }
        return it->get<float>();
    }
    // Accepts only true and false; 0 and 1 are errors.
    bool Bool(const json& j, const char* key, const std::string& path, bool fallback) {
        auto it = j.find(key);
        if (it == j.end()) return fallback;
        if (!it->is_boolean()) {
            Fail(path + "." + key + " must be true or false");
            return fallback;
        }
        return it->get<bool>();
    }
    // Compares the string with ToString of each listed value, so matching is case-sensitive:
    // "float" fails where "Float" works. A value that is not a string drops through to the same
    // error, and dump() shows it as written in the file.
    template <class E, size_t N>
    E Enum(const json& j, const char* key, const std::string& path, E fallback, const E (&values)[N]) {
        auto it = j.find(key);
        if (it == j.end()) return fallback;
        if (it->is_string())
            for (E value : values)
                if (it->get<std::string>() == ToString(value)) return value;
        Fail(path + "." + key + ": unknown value " + it->dump());
        return fallback;
    }
    // Keeps the first message, since later ones may only follow from the first.
    void Fail(std::string message) {
        if (error.empty()) error = std::move(message);
    }
};

// The values Enum may return for each type. A new enumerator must be added here as well as in
// ToString, or files cannot use it.
constexpr AnimatorControllerParameterType ParameterTypes[] = {
        AnimatorControllerParameterType::Float, AnimatorControllerParameterType::Int,
        AnimatorControllerParameterType::Bool, AnimatorControllerParameterType::Trigger};
constexpr AnimatorConditionMode ConditionModes[] = {AnimatorConditionMode::If,      AnimatorConditionMode::IfNot,
                                                    AnimatorConditionMode::Greater, AnimatorConditionMode::Less,
                                                    AnimatorConditionMode::Equals,  AnimatorConditionMode::NotEqual};
constexpr AnimatorLayerBlendingMode BlendingModes[] = {AnimatorLayerBlendingMode::Override,
                                                       AnimatorLayerBlendingMode::Additive};
constexpr AnimatorLayerMask Masks[] = {AnimatorLayerMask::FullBody, AnimatorLayerMask::UpperBody,
                                       AnimatorLayerMask::LowerBody};

// Leaves requirements to Validate: a missing name reads as empty here and is refused there. Length
// and speed default to 1.
AnimatorState ReadState(Reader& r, const json& j, const std::string& path) {
    AnimatorState s;
    if (!r.Object(j, path)) return s;
    s.name = r.String(j, "name", path);
    s.clip = r.String(j, "clip", path);
    s.length = r.Number(j, "length", path, 1.0f);
    s.speed = r.Number(j, "speed", path, 1.0f);
    s.speedParameter = r.String(j, "speedParameter", path);
    s.loop = r.Bool(j, "loop", path, false);
    s.tag = r.String(j, "tag", path);
    if (auto it = j.find("blendTree"); it != j.end()) {
        const std::string bt = path + ".blendTree";
        if (r.Object(*it, bt)) {
            BlendTree1D tree;
            tree.parameter = r.String(*it, "parameter", bt);
            if (const json* children = r.Array(*it, "children", bt))
                for (size_t i = 0; i < children->size(); ++i) {
                    const std::string cp = bt + ".children[" + std::to_string(i) + "]";
                    const json& c = (*children)[i];
                    // Stopping early loses nothing, because the recorded error already makes the
                    // whole load fail.
                    if (!r.Object(c, cp)) break;
                    // The values are passed by position, so their order must follow the child
                    // type's fields. Braces also evaluate left to right, which keeps the first
                    // reported error predictable.
                    tree.children.push_back({r.String(c, "clip", cp), r.Number(c, "length", cp, 1.0f),
                                             r.Number(c, "threshold", cp, 0.0f), r.Number(c, "timeScale", cp, 1.0f)});
                }
            // Set only when the key holds an object. Without the key the state has no blend tree,
            // and Validate skips the blend checks.
            s.blendTree = std::move(tree);
        }
    }
    if (const json* events = r.Array(j, "events", path))
        for (size_t i = 0; i < events->size(); ++i) {
            const std::string ep = path + ".events[" + std::to_string(i) + "]";
            const json& e = (*events)[i];
            if (!r.Object(e, ep)) break;
            AnimationEvent event;
            event.time = r.Number(e, "time", ep, 0.0f);
            event.functionName = r.String(e, "function", ep);
            event.intParameter = static_cast<int>(r.Number(e, "int", ep, 0.0f));
            event.floatParameter = r.Number(e, "float", ep, 0.0f);
            event.stringParameter = r.String(e, "string", ep);
            s.events.push_back(std::move(event));
        }
    return s;
}

// A missing "from" or "to" reads as empty, which matches no state and so fails Validate. Without
// timing fields the result is a fixed duration of 0.25 and no exit time, so it then needs a
// condition.
AnimatorStateTransition ReadTransition(Reader& r, const json& j, const std::string& path) {
    AnimatorStateTransition t;
    if (!r.Object(j, path)) return t;
    t.from = r.String(j, "from", path);
    t.to = r.String(j, "to", path);
    t.hasExitTime = r.Bool(j, "hasExitTime", path, false);
    t.exitTime = r.Number(j, "exitTime", path, 0.75f);
    t.duration = r.Number(j, "duration", path, 0.25f);
    t.hasFixedDuration = r.Bool(j, "fixedDuration", path, true);
    t.offset = r.Number(j, "offset", path, 0.0f);
    t.canTransitionToSelf = r.Bool(j, "canTransitionToSelf", path, false);
    if (const json* conditions = r.Array(j, "conditions", path))
        for (size_t i = 0; i < conditions->size(); ++i) {
            const std::string cp = path + ".conditions[" + std::to_string(i) + "]";
            const json& c = (*conditions)[i];
            if (!r.Object(c, cp)) break;
            // A condition without "mode" means If, which Validate allows only on bools and
            // triggers.
            t.conditions.push_back({r.Enum(c, "mode", cp, AnimatorConditionMode::If, ConditionModes),
                                    r.String(c, "parameter", cp), r.Number(c, "threshold", cp, 0.0f)});
        }
    return t;
}

}  // namespace

// Reports failures through the Result, including malformed text: the parser's exception is caught
// and turned into a message.
Result<AnimatorController> AnimatorController::FromJson(std::string_view text) {
    json root;
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        return Failure(std::string("animator controller JSON: ") + e.what());
    }
    Reader r;
    AnimatorController controller;
    if (!r.Object(root, "controller")) return Failure(r.error);
    controller.name = r.String(root, "name", "controller");
    // The loop condition also tests the error, so reading ends with the entry that caused it. The
    // layer loop tests it too and is skipped after a bad parameter.
    if (const json* parameters = r.Array(root, "parameters", "controller"))
        for (size_t i = 0; i < parameters->size() && r.error.empty(); ++i) {
            const std::string path = "parameters[" + std::to_string(i) + "]";
            const json& p = (*parameters)[i];
            if (!r.Object(p, path)) break;
            auto& parameter = controller.AddParameter(
                    r.String(p, "name", path),
                    r.Enum(p, "type", path, AnimatorControllerParameterType::Float, ParameterTypes));
            // Goes by the JSON value's kind, not the declared type. A number fills all three
            // defaults: 2.5 gives float 2.5, int 3 (lround rounds halves away from zero) and bool
            // true. A boolean sets only the bool default.
            if (auto it = p.find("default"); it != p.end()) {
                if (it->is_boolean())
                    parameter.defaultBool = it->get<bool>();
                else if (it->is_number()) {
                    parameter.defaultFloat = it->get<float>();
                    parameter.defaultInt = static_cast<int>(std::lround(it->get<double>()));
                    parameter.defaultBool = it->get<double>() != 0.0;
                } else
                    r.Fail(path + ".default must be a number or true/false");
            }
        }
    if (const json* layers = r.Array(root, "layers", "controller"))
        for (size_t i = 0; i < layers->size() && r.error.empty(); ++i) {
            const std::string path = "layers[" + std::to_string(i) + "]";
            const json& l = (*layers)[i];
            if (!r.Object(l, path)) break;
            // Unnamed layers are called after their index, "Layer 0", "Layer 1", so they do not
            // clash with each other in Validate's duplicate check.
            auto& layer = controller.AddLayer(
                    r.String(l, "name", path, "Layer " + std::to_string(i)), r.Number(l, "weight", path, 1.0f),
                    r.Enum(l, "blending", path, AnimatorLayerBlendingMode::Override, BlendingModes));
            layer.mask = r.Enum(l, "mask", path, AnimatorLayerMask::FullBody, Masks);
            layer.ikPass = r.Bool(l, "ikPass", path, false);
            layer.defaultState = r.String(l, "defaultState", path);
            if (const json* states = r.Array(l, "states", path))
                for (size_t s = 0; s < states->size(); ++s)
                    layer.states.push_back(ReadState(r, (*states)[s], path + ".states[" + std::to_string(s) + "]"));
            if (const json* transitions = r.Array(l, "transitions", path))
                for (size_t t = 0; t < transitions->size(); ++t)
                    layer.transitions.push_back(
                            ReadTransition(r, (*transitions)[t], path + ".transitions[" + std::to_string(t) + "]"));
        }
    // Must come before Validate, which would otherwise judge fallback values: a parameter with
    // "name": 5 would be reported as having no name instead of as "parameters[0].name must be a
    // string".
    if (!r.error.empty()) return Failure("animator controller: " + r.error);
    if (auto valid = controller.Validate(); !valid) return Failure(valid.error());
    return controller;
}

// Puts the path in front of each error, giving for example "hero.json: animator controller:
// layers[0].states[1].speed must be a number". An empty file gives empty text, which the parser
// rejects.
Result<AnimatorController> AnimatorController::LoadJson(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Failure(path + ": cannot open");
    std::ostringstream text;
    text << file.rdbuf();
    auto result = FromJson(text.str());
    if (!result) return Failure(path + ": " + result.error().message);
    return result;
}

}  // namespace engine
