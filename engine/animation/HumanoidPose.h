#pragma once
#include <string_view>

#include "engine/animation/AnimatorController.h"
#include "engine/animation/HumanBodyBones.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

/// A body pose as offsets from the bind pose, in the rig's own frame (x right, y up, z forward): a rotation
/// per bone about its joint, and a hips translation. `touched` marks the bones a pose sets; the others keep
/// whatever lies under them when layers combine.
struct HumanPose {
    static constexpr int BoneSlots = static_cast<int>(HumanBodyBones::LastBone);

    Quaternion rotation[BoneSlots];
    bool touched[BoneSlots] = {};
    Vector3 hipsOffset;
    bool hipsTouched = false;

    void Set(HumanBodyBones bone, const Quaternion& offset);
    /// Marks every bone (and the hips position) as set to the bind pose.
    void TouchAll();
    /// Mixes `pose` in with `weight` out of a running total (the weights of one layer's motions).
    void Accumulate(const HumanPose& pose, float weight, float& totalWeight);
    /// Lays a layer's pose over this one.
    void Combine(const HumanPose& layer, float weight, AnimatorLayerBlendingMode mode, AnimatorLayerMask mask);
};

/// Sizes of the skeleton the procedural poses adapt to (metres).
struct RigMetrics {
    float height = 1.8f;
    float hipsHeight = 0.95f;
    float upperLegLength = 0.42f;
    float lowerLegLength = 0.40f;
};

/// True when a layer with this mask writes the bone.
bool MaskIncludes(AnimatorLayerMask mask, HumanBodyBones bone);

/// The built-in pose of a motion, chosen by the words of its state and clip names. A word starts the name,
/// follows a non-letter, or starts at a lower-to-upper case change ("PistolFire" has "pistol" and "fire"), and
/// matches a keyword it begins with ("Running" matches "run"; case does not matter):
/// "death"/"die"/"dead"/"dying" fall onto the back over the clip; "crouch" bends the knees and lowers the hips (the
/// feet stay on the ground); "jump"/"fall"/"air" tuck the legs; "run"/"sprint" and "walk"/"jog"/"strafe"/"move" swing
/// legs and arms over one cycle per clip loop; "idle"/"stand" is the bind pose; then, over the body,
/// "fire"/"shoot" (with a recoil kick at the start), "aim", "reload", "throw"/"grenade", "knife"/"melee"/"stab"
/// raise the arms, and "hit" jerks the upper body back (turned for "left"/"right"). Names without any of these
/// words set nothing.
HumanPose EvaluateMotionPose(std::string_view state, std::string_view clip, float normalizedTime, bool loop,
                             const RigMetrics& metrics);

}  // namespace engine
