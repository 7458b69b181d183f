#pragma once
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/HumanBodyBones.h"
#include "engine/animation/HumanoidPose.h"
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {

class GameObject;
class Transform;

/// Maps humanoid bones to child transforms of its object and poses them from the Animator on the same
/// object each frame, so anything parented to a bone (hit boxes, a weapon in the hand) follows the body.
///
/// Posing: every layer's motions are turned into built-in poses by their names (see EvaluateMotionPose),
/// mixed by their weights within the layer, then laid over the lower layers by layer weight, blending mode
/// and mask (the first layer counts fully). A float parameter named pitchParameter() ("Pitch"), in degrees
/// with positive looking down, bends the spine, chest and neck so the head pitches by that much. Bones are
/// written as offsets from the bind pose (the pose when bones were bound), in the rig object's frame.
/// Then IK: the look-at turns the spine (body weight, up to 40% of the turn) and the neck and head (head
/// weight) toward the target, limited by the clamp weight; each hand and foot goal bends its two-bone limb
/// so the end reaches the goal (out of reach: the limb points straight at it), blended by its weight.
class HumanoidRig : public Component {
public:
    /// Creates the standard skeleton (named after the bones) under `root`, sized for a body `height` metres
    /// tall (hips at 0.53 of it, head joint at 0.88), adds a rig to `root` (or reuses one) and binds it.
    static HumanoidRig& Build(GameObject& root, float height = 1.8f);

    /// Binds every bone whose transform below the object is named like the bone ("Hips", "LeftUpperArm",
    /// ...); returns how many were found. The current pose becomes the bind pose.
    int BindByName();
    /// Maps one bone (null unmaps it) and records its current local pose as its bind pose.
    void SetBone(HumanBodyBones bone, Transform* transform);
    /// The bone's transform, or null.
    Transform* GetBone(HumanBodyBones bone) const;
    int boneCount() const;
    /// Records the current local poses of all bones as the bind pose.
    void CaptureBindPose();
    /// Puts every bone back into its bind pose.
    void ResetToBindPose();
    const RigMetrics& metrics() const { return m_metrics; }

    /// The float parameter that pitches the upper body (degrees, positive down); empty turns it off.
    const std::string& pitchParameter() const { return m_pitchParameter; }
    void setPitchParameter(std::string name) { m_pitchParameter = std::move(name); }

    /// Poses the bones from the animator's layers (called by Animator::Evaluate).
    void ApplyPose(const Animator& animator);
    /// Applies the animator's look-at and limb goals to the posed bones (called by Animator::Evaluate).
    void ApplyIK(const Animator& animator);

private:
    struct Bone {
        Ref<Transform> transform;
        Quaternion bindLocalRotation;
        Vector3 bindLocalPosition;
        Quaternion parentBindRotation;  // the parent's rotation in the rig's frame at bind time
        bool bound = false;
    };
    void CaptureBone(int slot);
    void UpdateMetrics();
    void ApplyLookAt(const Animator& animator);
    void SolveLimb(HumanBodyBones upper, HumanBodyBones middle, HumanBodyBones end, const Vector3& goal,
                   float positionWeight, const Quaternion& goalRotation, float rotationWeight, const Vector3& bendHint);

    Bone m_bones[HumanPose::BoneSlots];
    Vector3 m_headForward = Vector3::forward();  // the head's facing in its own frame
    RigMetrics m_metrics;
    std::string m_pitchParameter = "Pitch";
    std::vector<MotionSample> m_motions;  // scratch, reused every frame
};

}  // namespace engine
