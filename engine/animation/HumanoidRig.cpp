/*
 * Holds a humanoid skeleton as a table of bone transforms and poses it from an Animator. Build or
 * BindByName fills the table, and capturing the bind pose records the rest rotations and body
 * sizes that later steps measure from. ApplyPose then blends the animator's layers and writes
 * local rotations, and ApplyIK adjusts the result for look-at and limb goals. ApplyIK has to
 * follow ApplyPose, which rewrites the bound bones and would wipe out the adjustments.
 */
#include "engine/animation/HumanoidRig.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {

using B = HumanBodyBones;

// One row of the skeleton table. Rows must list a parent before its children, because Build looks
// up the parent's transform as it goes.
struct BoneLayout {
    B bone;
    B parent;        // LastBone: the rig's own object
    Vector3 offset;  // local position for a 1.8 m body
};

// The standard skeleton, arms hanging, facing +z; left is -x.
constexpr BoneLayout Skeleton[] = {
        {B::Hips, B::LastBone, {0.0f, 0.95f, 0.0f}},
        {B::Spine, B::Hips, {0.0f, 0.10f, 0.0f}},
        {B::Chest, B::Spine, {0.0f, 0.15f, 0.0f}},
        {B::UpperChest, B::Chest, {0.0f, 0.13f, 0.0f}},
        {B::Neck, B::UpperChest, {0.0f, 0.15f, 0.0f}},
        {B::Head, B::Neck, {0.0f, 0.10f, 0.0f}},
        {B::LeftShoulder, B::UpperChest, {-0.04f, 0.10f, 0.0f}},
        {B::LeftUpperArm, B::LeftShoulder, {-0.13f, 0.0f, 0.0f}},
        {B::LeftLowerArm, B::LeftUpperArm, {0.0f, -0.28f, 0.0f}},
        {B::LeftHand, B::LeftLowerArm, {0.0f, -0.26f, 0.0f}},
        {B::RightShoulder, B::UpperChest, {0.04f, 0.10f, 0.0f}},
        {B::RightUpperArm, B::RightShoulder, {0.13f, 0.0f, 0.0f}},
        {B::RightLowerArm, B::RightUpperArm, {0.0f, -0.28f, 0.0f}},
        {B::RightHand, B::RightLowerArm, {0.0f, -0.26f, 0.0f}},
        {B::LeftUpperLeg, B::Hips, {-0.09f, -0.05f, 0.0f}},
        {B::LeftLowerLeg, B::LeftUpperLeg, {0.0f, -0.42f, 0.0f}},
        {B::LeftFoot, B::LeftLowerLeg, {0.0f, -0.40f, 0.0f}},
        {B::LeftToes, B::LeftFoot, {0.0f, -0.06f, 0.12f}},
        {B::RightUpperLeg, B::Hips, {0.09f, -0.05f, 0.0f}},
        {B::RightLowerLeg, B::RightUpperLeg, {0.0f, -0.42f, 0.0f}},
        {B::RightFoot, B::RightLowerLeg, {0.0f, -0.40f, 0.0f}},
        {B::RightToes, B::RightFoot, {0.0f, -0.06f, 0.12f}},
};


}  // namespace

// Creates the bone objects under the root and binds them, reusing a rig already on the root. A
// height of zero or less counts as 1.8 m; 0.9 m gives scale 0.5 and halves each offset. The table
// has no eyes or jaw, so Build does not write those slots.
HumanoidRig& HumanoidRig::Build(GameObject& root, float height) {
    const float scale = (height > 0.0f ? height : 1.8f) / 1.8f;
    HumanoidRig* rig = root.GetComponent<HumanoidRig>();
    if (!rig) rig = &root.AddComponent<HumanoidRig>();
    Transform* made[HumanPose::BoneSlots] = {};
    for (const BoneLayout& layout : Skeleton) {
        GameObject& object = GameObject::Create(ToString(layout.bone));
        object.setLayer(root.layer());
        Transform& parent = layout.parent == B::LastBone ? root.transform() : *made[BoneSlot(layout.parent)];
        // The local position and rotation are set outright just below, so there is no world
        // placement to keep.
        object.transform().SetParent(&parent, false);
        object.transform().setLocalPosition(layout.offset * scale);
        object.transform().setLocalRotation(Quaternion::identity());
        made[BoneSlot(layout.bone)] = &object.transform();
    }
    for (const BoneLayout& layout : Skeleton) rig->m_bones[BoneSlot(layout.bone)].transform = made[BoneSlot(layout.bone)];
    rig->CaptureBindPose();
    return *rig;
}

// Looks for an exact, case-sensitive match with the bone's ToString name among the objects below
// this one. A bone that is not found has its slot cleared, even if SetBone had filled it. The
// current stance becomes the bind pose, so call this while the skeleton is at rest.
int HumanoidRig::BindByName() {
    int found = 0;
    for (B bone : AllBones) {
        Transform* match = nullptr;
        gameObject().VisitTree(true, [&](const GameObject& object) {
            if (&object != &gameObject() && object.name() == ToString(bone)) {
                match = &object.transform();
                return false;
            }
            return true;
        });
        m_bones[BoneSlot(bone)].transform = match;
        if (match) ++found;
    }
    CaptureBindPose();
    return found;
}

// Takes the bone's present rotation as its bind rotation, so the skeleton should be at rest here
// too. A null transform unbinds the slot, and numbers that IsValidBone refuses are ignored.
void HumanoidRig::SetBone(HumanBodyBones bone, Transform* transform) {
    if (!IsValidBone(static_cast<int>(bone))) return;
    m_bones[BoneSlot(bone)].transform = transform;
    CaptureBone(BoneSlot(bone));
    UpdateMetrics();
}

Transform* HumanoidRig::GetBone(HumanBodyBones bone) const {
    if (!IsValidBone(static_cast<int>(bone))) return nullptr;
    return m_bones[BoneSlot(bone)].transform.get();
}

int HumanoidRig::boneCount() const {
    int count = 0;
    for (const Bone& bone : m_bones) count += bone.transform ? 1 : 0;
    return count;
}

// Records the local rest values, plus the parent's rotation relative to the rig. ApplyPose needs
// the latter to turn rig-frame offsets into local rotations. An empty slot is only marked unbound.
void HumanoidRig::CaptureBone(int slot) {
    Bone& bone = m_bones[slot];
    Transform* t = bone.transform.get();
    bone.bound = t != nullptr;
    if (!t) return;
    bone.bindLocalRotation = t->localRotation();
    bone.bindLocalPosition = t->localPosition();
    const Quaternion toRig = Quaternion::Inverse(transform().rotation());
    bone.parentBindRotation = t->parent() ? toRig * t->parent()->rotation() : toRig;
}

void HumanoidRig::CaptureBindPose() {
    for (B bone : AllBones) CaptureBone(BoneSlot(bone));
    UpdateMetrics();
}

// Starts from the default sizes, so a missing bone leaves its default in place. The skeleton from
// Build at 1.8 m has its head joint at 1.58, which gives a height of 1.58 / 0.88 = 1.795. The left
// leg is measured for both.
void HumanoidRig::UpdateMetrics() {
    const auto at = [&](B bone) { return GetBone(bone); };
    m_metrics = RigMetrics{};
    if (Transform* head = at(B::Head)) {
        const Vector3 local = transform().InverseTransformPoint(head->position());
        m_metrics.height = local.y / 0.88f;  // the head joint sits at 0.88 of the height
        // The rig's forward direction in the head's own frame; ApplyLookAt multiplies it by the
        // head's rotation to learn where the face points.
        m_headForward = Quaternion::Inverse(head->rotation()) * transform().forward();
    }
    if (Transform* hips = at(B::Hips)) m_metrics.hipsHeight = transform().InverseTransformPoint(hips->position()).y;
    if (at(B::LeftUpperLeg) && at(B::LeftLowerLeg))
        m_metrics.upperLegLength = Vector3::Distance(at(B::LeftUpperLeg)->position(), at(B::LeftLowerLeg)->position());
    if (at(B::LeftLowerLeg) && at(B::LeftFoot))
        m_metrics.lowerLegLength = Vector3::Distance(at(B::LeftLowerLeg)->position(), at(B::LeftFoot)->position());
}

void HumanoidRig::ResetToBindPose() {
    for (const Bone& bone : m_bones)
        if (Transform* t = bone.transform.get(); t && bone.bound) {
            t->setLocalRotation(bone.bindLocalRotation);
            t->setLocalPosition(bone.bindLocalPosition);
        }
}

// Starts from the bind pose on every call, so nothing builds up between calls and bones no layer
// sets return to rest. Layers are combined from index 0 upwards, each over the result so far.
void HumanoidRig::ApplyPose(const Animator& animator) {
    HumanPose pose;
    pose.TouchAll();
    for (int layer = 0; layer < animator.layerCount(); ++layer) {
        // The buffer is shared by all layers; without clearing, one layer's motions would count
        // again in the next.
        m_motions.clear();
        animator.CollectMotions(layer, m_motions);
        HumanPose layerPose;
        float total = 0.0f;
        for (const MotionSample& motion : m_motions)
            layerPose.Accumulate(
                    EvaluateMotionPose(motion.state, motion.clip, motion.normalizedTime, motion.loop, m_metrics),
                    motion.weight, total);
        const float weight = layer == 0 ? 1.0f : animator.GetLayerWeight(layer);
        pose.Combine(layerPose, weight, animator.GetLayerBlendingMode(layer), animator.GetLayerMask(layer));
    }

    float pitch = 0.0f;
    if (!m_pitchParameter.empty() && animator.TryGetFloat(m_pitchParameter, pitch) && pitch != 0.0f) {
        pitch = Mathf::Clamp(pitch, -90.0f, 90.0f);
        const bool upperChest = GetBone(B::UpperChest) != nullptr;
        // Shares add up to 1 because each bone carries those above it: a pitch of 30 bends the
        // chain by 9, 9, 6 and 6 degrees. Without an upper chest, the chest takes its share as
        // well, giving 9, 15 and 6.
        const struct {
            B bone;
            float share;
        } chain[] = {{B::Spine, 0.3f}, {B::Chest, upperChest ? 0.3f : 0.5f}, {B::UpperChest, 0.2f}, {B::Neck, 0.2f}};
        for (const auto& link : chain)
            if (GetBone(link.bone))
                pose.rotation[BoneSlot(link.bone)] =
                        Quaternion::AngleAxis(pitch * link.share, Vector3::right()) * pose.rotation[BoneSlot(link.bone)];
    }

    for (B bone : AllBones) {
        const Bone& b = m_bones[BoneSlot(bone)];
        Transform* t = b.transform.get();
        if (!t || !b.bound) continue;
        // The offset turns the bone about its joint in the rig's frame: move it into the parent's bind frame.
        const Quaternion inverseParent = Quaternion::Inverse(b.parentBindRotation);
        // Reading from the right, the bind rotation is taken into the rig's frame, turned by the
        // offset and brought back under the parent. An identity offset cancels out to the bind
        // rotation. Parents' current rotations are not needed, since the result is local.
        t->setLocalRotation(inverseParent * pose.rotation[BoneSlot(bone)] * b.parentBindRotation * b.bindLocalRotation);
        // Only the hips move; the other bones just rotate, which keeps limb lengths fixed.
        if (bone == B::Hips) t->setLocalPosition(b.bindLocalPosition + inverseParent * pose.hipsOffset);
    }
}

// Look-at comes first because turning the spine moves the shoulders, and the arms must be solved
// from where those end up. Partial weights blend from the current rotations, so repeated calls
// without ApplyPose in between creep closer to the goals.
void HumanoidRig::ApplyIK(const Animator& animator) {
    ApplyLookAt(animator);
    // Hints for straight limbs: knees bend forwards, elbows backwards.
    const Vector3 back = -transform().forward(), forward = transform().forward();
    const struct {
        AvatarIKGoal goal;
        B upper, middle, end;
        Vector3 bend;
    } limbs[] = {
            {AvatarIKGoal::LeftFoot, B::LeftUpperLeg, B::LeftLowerLeg, B::LeftFoot, forward},
            {AvatarIKGoal::RightFoot, B::RightUpperLeg, B::RightLowerLeg, B::RightFoot, forward},
            {AvatarIKGoal::LeftHand, B::LeftUpperArm, B::LeftLowerArm, B::LeftHand, back},
            {AvatarIKGoal::RightHand, B::RightUpperArm, B::RightLowerArm, B::RightHand, back},
    };
    for (const auto& limb : limbs) {
        const float positionWeight = animator.GetIKPositionWeight(limb.goal);
        const float rotationWeight = animator.GetIKRotationWeight(limb.goal);
        if (positionWeight <= 0.0f && rotationWeight <= 0.0f) continue;
        SolveLimb(limb.upper, limb.middle, limb.end, animator.GetIKPosition(limb.goal), positionWeight,
                  animator.GetIKRotation(limb.goal), rotationWeight, limb.bend);
    }
}

// Turns the spine, neck and head in that order towards the target. Each step measures the
// remaining turn afresh, because rotating a lower bone also moves and turns the head. A target
// exactly at the head gives no direction and changes nothing.
void HumanoidRig::ApplyLookAt(const Animator& animator) {
    const Animator::LookAtWeights& w = animator.lookAtWeights();
    Transform* head = GetBone(B::Head);
    if (w.weight <= 0.0f || !head) return;
    const Vector3 target = animator.lookAtPosition();
    const Vector3 bodyForward = transform().forward();
    const auto desiredDirection = [&]() {
        Vector3 direction = (target - head->position()).normalized();
        if (direction == Vector3::zero()) return direction;
        // The clamp weight limits how far from the body's facing the look may turn (1: not at all).
        const float maxAngle = 180.0f * (1.0f - w.clamp);
        const float angle = Vector3::Angle(bodyForward, direction);
        // With a clamp of 0.5 the limit is 90 degrees, so a target at 120 degrees is pulled back
        // to 90 / 120 = 0.75 of the way.
        if (angle > maxAngle && angle > 0.0f)
            direction = Vector3::Slerp(bodyForward, direction, maxAngle / angle).normalized();
        return direction;
    };
    const auto turn = [&](Transform& bone, float fraction) {
        const Vector3 desired = desiredDirection();
        if (desired == Vector3::zero() || fraction <= 0.0f) return;
        const Vector3 facing = head->rotation() * m_headForward;
        const Quaternion full = Quaternion::FromToRotation(facing, desired);
        bone.setRotation(Quaternion::Slerp(Quaternion::identity(), full, fraction) * bone.rotation());
    };
    // The body takes up to 40% of the turn over its spine bones; the neck and head take the rest.
    std::vector<Transform*> spine;
    for (B bone : {B::Spine, B::Chest, B::UpperChest})
        if (Transform* t = GetBone(bone)) spine.push_back(t);
    // Each spine bone takes an equal part of the initial turn: part / (what is left of it).
    const float part = 0.4f * w.weight * w.body / static_cast<float>(std::max<size_t>(spine.size(), 1));
    // With full weights and three bones, part is 0.133 and the fractions are 0.133, 0.154 and
    // 0.182 of what remains, which comes to about 0.133 of the initial turn each.
    for (size_t i = 0; i < spine.size(); ++i) turn(*spine[i], part / (1.0f - static_cast<float>(i) * part));
    const float headShare = w.weight * w.head;
    // At full weights about 60% of the turn is left here: the neck takes 18% and the head the last
    // 42%.
    if (Transform* neck = GetBone(B::Neck)) turn(*neck, 0.3f * headShare);
    turn(*head, headShare);
}

// Two-bone solver: places the middle joint by the law of cosines, then aims the lower bone at the
// goal. It relies on the middle bone hanging under the upper one and the end under the middle. If
// one of the three is missing, the goal rotation is skipped too.
void HumanoidRig::SolveLimb(HumanBodyBones upper, HumanBodyBones middle, HumanBodyBones end, const Vector3& goal,
                            float positionWeight, const Quaternion& goalRotation, float rotationWeight,
                            const Vector3& bendHint) {
    Transform* a = GetBone(upper);
    Transform* b = GetBone(middle);
    Transform* c = GetBone(end);
    if (!a || !b || !c) return;
    if (positionWeight > 0.0f) {
        const Quaternion upperBefore = a->localRotation(), middleBefore = b->localRotation();
        const Vector3 pa = a->position(), pb = b->position(), pc = c->position();
        const float upperLength = Vector3::Distance(pa, pb), lowerLength = Vector3::Distance(pb, pc);
        Vector3 toGoal = goal - pa;
        const float reach = std::max(upperLength + lowerLength - 1e-4f, 1e-4f);
        // Keeps the triangle solvable. For bones of 0.42 and 0.40, a goal 1.0 away is treated as
        // 0.8199 and one at 0.01 as 0.0201.
        const float distance = Mathf::Clamp(toGoal.magnitude(), std::fabs(upperLength - lowerLength) + 1e-4f, reach);
        // A goal right on the upper joint has no direction, so the limb's present one is used.
        const Vector3 direction = toGoal.normalized() == Vector3::zero() ? (pc - pa).normalized() : toGoal.normalized();
        if (direction != Vector3::zero() && upperLength > 0.0f && lowerLength > 0.0f) {
            // The joint stays in the plane it bends in now (or towards the hint when the limb is straight).
            Vector3 pole = Vector3::ProjectOnPlane(pb - pa, direction);
            if (pole.sqrMagnitude() < 1e-8f) pole = Vector3::ProjectOnPlane(bendHint, direction);
            pole.Normalize();
            // Distance from the upper joint to the foot of the middle joint's perpendicular. For
            // 0.42, 0.40 and a distance of 0.58 it is 0.3528 / 1.16 = 0.304, and the joint then
            // sits 0.290 out along the pole.
            const float along =
                    (upperLength * upperLength - lowerLength * lowerLength + distance * distance) / (2.0f * distance);
            const float out = std::sqrt(std::max(upperLength * upperLength - along * along, 0.0f));
            const Vector3 joint = pa + direction * along + pole * out;
            a->setRotation(Quaternion::FromToRotation(pb - pa, joint - pa) * a->rotation());
            // Read again because rotating the upper bone has carried the end with it; pc is out of
            // date.
            const Vector3 endNow = c->position();
            const Vector3 endGoal = pa + direction * distance;
            b->setRotation(Quaternion::FromToRotation(endNow - b->position(), endGoal - b->position()) * b->rotation());
        }
        if (positionWeight < 1.0f) {
            // Blends joint angles, not positions, so at 0.5 the end need not lie halfway to the
            // goal.
            a->setLocalRotation(Quaternion::Slerp(upperBefore, a->localRotation(), positionWeight));
            b->setLocalRotation(Quaternion::Slerp(middleBefore, b->localRotation(), positionWeight));
        }
    }
    // Comes last, since the turns above carry the end bone along and would spoil a world rotation
    // set earlier.
    if (rotationWeight > 0.0f) c->setRotation(Quaternion::Slerp(c->rotation(), goalRotation, rotationWeight));
}

}  // namespace engine
