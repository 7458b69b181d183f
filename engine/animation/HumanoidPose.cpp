/*
 * Builds procedural body poses from the words in a motion's state and clip names, then mixes and
 * layers them. EvaluateMotionPose makes the pose of one motion, Accumulate averages the motions of
 * a layer by weight, and Combine lays that average over the layers below, within the layer's mask.
 * Rotations are offsets in the rig's frame, so identity means the bind pose. The touched flags
 * decide which bones a layer may change.
 */
#include "engine/animation/HumanoidPose.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/math/Mathf.h"

namespace engine {

namespace {

using B = HumanBodyBones;

Quaternion X(float degrees) { return Quaternion::AngleAxis(degrees, Vector3::right()); }
Quaternion Y(float degrees) { return Quaternion::AngleAxis(degrees, Vector3::up()); }
// Smoothstep: eases in and out with zero slope at both ends. An input of 0.25 gives 0.0625 * 2.5 =
// 0.156.
float Smooth(float t) {
    t = Mathf::Clamp01(t);
    return t * t * (3.0f - 2.0f * t);
}

/// Lower case, with a space where camel case starts a new word ("PistolFire" -> "pistol fire").
void AppendWords(std::string& out, std::string_view name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Only a lower-to-upper change starts a word, so "AIMWalk" becomes "aimwalk" and has no
        // separate "walk". The unsigned char casts matter because the cctype functions are
        // undefined for negative values.
        if (i > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(name[i - 1]))) out.push_back(' ');
        out.push_back(static_cast<char>(std::tolower(c)));
    }
}

/// True when a word of the text begins with one of the keywords ("soldier" does not contain "die").
bool Has(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* word : words)
        for (size_t pos = text.find(word); pos != std::string::npos; pos = text.find(word, pos + 1))
            if (pos == 0 || !std::isalpha(static_cast<unsigned char>(text[pos - 1]))) return true;
    return false;
}

// Hips, legs, feet and toes are absent, so MaskIncludes assigns them to the lower body.
constexpr B UpperBodyBones[] = {B::Spine,        B::Chest,         B::UpperChest,   B::Neck,
                                B::Head,         B::LeftEye,       B::RightEye,     B::Jaw,
                                B::LeftShoulder, B::RightShoulder, B::LeftUpperArm, B::RightUpperArm,
                                B::LeftLowerArm, B::RightLowerArm, B::LeftHand,     B::RightHand};

}  // namespace

void HumanPose::Set(HumanBodyBones bone, const Quaternion& offset) {
    rotation[BoneSlot(bone)] = offset;
    touched[BoneSlot(bone)] = true;
}

// Changes flags only, not the stored rotations. On a fresh pose, bones that no Set reaches then
// override the layers below with the bind pose instead of letting them show through.
void HumanPose::TouchAll() {
    for (B bone : AllBones) touched[BoneSlot(bone)] = true;
    hipsTouched = true;
}

// Keeps a running weighted mean: each motion's share is its weight over the total so far. Weights
// 1, 1 and 2 give shares 1, 0.5 and 0.5, which leave the motions at 0.25, 0.25 and 0.5 of the
// result. The caller starts each layer with a fresh pose and a total of 0.
void HumanPose::Accumulate(const HumanPose& pose, float weight, float& totalWeight) {
    if (weight <= 0.0f) return;
    totalWeight += weight;
    const float share = weight / totalWeight;
    for (int i = 0; i < BoneSlots; ++i) {
        // A bone set earlier but missing from the incoming pose blends towards identity; one that
        // neither has set stays untouched, so lower layers keep it.
        if (!pose.touched[i] && !touched[i]) continue;
        rotation[i] =
                Quaternion::Slerp(rotation[i], pose.touched[i] ? pose.rotation[i] : Quaternion::identity(), share);
        touched[i] = true;
    }
    if (pose.hipsTouched || hipsTouched) {
        hipsOffset = Vector3::Lerp(hipsOffset, pose.hipsTouched ? pose.hipsOffset : Vector3::zero(), share);
        hipsTouched = true;
    }
}

bool MaskIncludes(AnimatorLayerMask mask, HumanBodyBones bone) {
    if (mask == AnimatorLayerMask::FullBody) return true;
    const bool upper =
            std::find(std::begin(UpperBodyBones), std::end(UpperBodyBones), bone) != std::end(UpperBodyBones);
    return mask == AnimatorLayerMask::UpperBody ? upper : !upper;
}

// Additive scales the layer's offset from identity and applies it on top of the current rotation;
// Override blends from the current rotation to the layer's. Bones the layer did not touch, or its
// mask leaves out, keep what they have.
void HumanPose::Combine(const HumanPose& layer, float weight, AnimatorLayerBlendingMode mode, AnimatorLayerMask mask) {
    if (weight <= 0.0f) return;
    for (B bone : AllBones) {
        const int i = BoneSlot(bone);
        if (!layer.touched[i] || !MaskIncludes(mask, bone)) continue;
        if (mode == AnimatorLayerBlendingMode::Additive)
            rotation[i] = Quaternion::Slerp(Quaternion::identity(), layer.rotation[i], weight) * rotation[i];
        else
            rotation[i] = Quaternion::Slerp(rotation[i], layer.rotation[i], weight);
        touched[i] = true;
    }
    // The hips translation follows the mask of the Hips bone, so an UpperBody layer cannot shift
    // the body.
    if (layer.hipsTouched && MaskIncludes(mask, B::Hips)) {
        hipsOffset = mode == AnimatorLayerBlendingMode::Additive ? hipsOffset + layer.hipsOffset * weight
                                                                 : Vector3::Lerp(hipsOffset, layer.hipsOffset, weight);
        hipsTouched = true;
    }
}

// Picks at most one whole-body branch in the order death, crouch, air, run or walk, idle, then
// lets an action and a hit replace single bones. A later Set overwrites an earlier one rather than
// adding to it. A name with only an action word touches just that action's bones.
HumanPose EvaluateMotionPose(std::string_view state, std::string_view clip, float normalizedTime, bool loop,
                             const RigMetrics& m) {
    std::string text;
    text.reserve(state.size() + clip.size() + 8);
    AppendWords(text, state);
    // Without this space "aim" and "walk" would join into "aimwalk", and Has would miss the second
    // word.
    text.push_back(' ');
    AppendWords(text, clip);

    // Position within one pass: looping motions cycle, others run once and hold their end.
    const float t = loop ? normalizedTime - std::floor(normalizedTime) : Mathf::Clamp01(normalizedTime);
    const float scale = m.height / 1.8f;
    const float phase = 2.0f * Mathf::PI * t;
    const float swing = std::sin(phase);

    HumanPose pose;
    const bool dead = Has(text, {"death", "die", "dead", "dying"});
    const bool crouch = Has(text, {"crouch"});
    const bool air = Has(text, {"jump", "fall", "air"});
    const bool run = Has(text, {"run", "sprint"});
    const bool walk = Has(text, {"walk", "jog", "strafe", "move"});

    if (dead) {
        const float p = Smooth(t);
        pose.TouchAll();
        pose.Set(B::Hips, X(-80.0f * p));  // falls onto the back
        pose.hipsOffset = {0.0f, -(m.hipsHeight - 0.12f * scale) * p, -0.3f * scale * p};
        pose.Set(B::LeftUpperArm, X(-60.0f * p) * Quaternion::AngleAxis(-30.0f * p, Vector3::forward()));
        pose.Set(B::RightUpperArm, X(-60.0f * p) * Quaternion::AngleAxis(30.0f * p, Vector3::forward()));
        pose.Set(B::Head, X(-15.0f * p));
        // Leaves early so that action or hit words in a death motion's names cannot change the
        // fall.
        return pose;
    }

    if (crouch) {
        // Thighs forward, knees bent, feet flat: the hips drop by what the folded legs lose in height.
        const float thigh = 60.0f, knee = 100.0f;
        const float standing = m.upperLegLength + m.lowerLegLength;
        // With the default legs this is 0.42 * cos 60 + 0.40 * cos 40 = 0.21 + 0.31 = 0.52 m
        // against 0.82 m standing, so the hips drop 0.30 m.
        const float folded = m.upperLegLength * std::cos(thigh * Mathf::Deg2Rad) +
                             m.lowerLegLength * std::cos((knee - thigh) * Mathf::Deg2Rad);
        const float step = (walk || run) ? 15.0f * swing : 0.0f;
        pose.TouchAll();
        pose.hipsOffset = {0.0f, -(standing - folded), 0.0f};
        pose.Set(B::LeftUpperLeg, X(-thigh - step));
        pose.Set(B::RightUpperLeg, X(-thigh + step));
        pose.Set(B::LeftLowerLeg, X(knee));
        pose.Set(B::RightLowerLeg, X(knee));
        // Thigh and knee add up to -60 + 100 = 40 degrees at the ankle; -40 levels the foot when
        // step is 0.
        pose.Set(B::LeftFoot, X(thigh - knee));
        pose.Set(B::RightFoot, X(thigh - knee));
        pose.Set(B::Spine, X(20.0f));
        pose.Set(B::LeftUpperArm, X(-10.0f * swing));
        pose.Set(B::RightUpperArm, X(10.0f * swing));
    } else if (air) {
        pose.TouchAll();
        pose.Set(B::LeftUpperLeg, X(-35.0f));
        pose.Set(B::RightUpperLeg, X(-25.0f));
        pose.Set(B::LeftLowerLeg, X(60.0f));
        pose.Set(B::RightLowerLeg, X(45.0f));
        pose.Set(B::LeftUpperArm, X(-25.0f));
        pose.Set(B::RightUpperArm, X(-25.0f));
        pose.Set(B::Spine, X(5.0f));
    } else if (run || walk) {
        const float leg = run ? 40.0f : 25.0f, knee = run ? 70.0f : 35.0f, arm = run ? 30.0f : 15.0f;
        const float elbow = run ? 60.0f : 10.0f, lean = run ? 10.0f : 3.0f, bob = (run ? 0.04f : 0.02f) * scale;
        pose.TouchAll();
        pose.Set(B::LeftUpperLeg, X(-leg * swing));  // forward while swing > 0
        pose.Set(B::RightUpperLeg, X(leg * swing));
        // A knee bends most mid-swing (its thigh passing the vertical on the way forward) and is straight at
        // either end of the stride.
        const float lift = std::cos(phase);
        // The left knee is fully bent at t = 0 and straight from 0.25 to 0.75, while the right one
        // bends in that span.
        pose.Set(B::LeftLowerLeg, X(knee * std::max(0.0f, lift)));
        pose.Set(B::RightLowerLeg, X(knee * std::max(0.0f, -lift)));
        pose.Set(B::LeftUpperArm, X(arm * swing));  // arms counter the legs
        pose.Set(B::RightUpperArm, X(-arm * swing));
        pose.Set(B::LeftLowerArm, X(-elbow));
        pose.Set(B::RightLowerArm, X(-elbow));
        pose.Set(B::Spine, X(lean));
        pose.hipsOffset = {0.0f, -bob * std::fabs(swing), 0.0f};
    } else if (Has(text, {"idle", "stand"})) {
        pose.TouchAll();
        pose.Set(B::Chest, X(1.0f * swing));  // breathing
    }

    // Upper-body actions, over whatever the legs do.
    if (Has(text, {"fire", "shoot", "aim"})) {
        const bool shooting = Has(text, {"fire", "shoot"});
        // Recoil fades over the first quarter of the clip: 1 at t = 0, 0.5 at 0.125, 0 from 0.25
        // on.
        const float kick = shooting ? std::max(0.0f, 1.0f - 4.0f * t) : 0.0f;
        pose.Set(B::RightUpperArm, Y(-10.0f) * X(-80.0f - 6.0f * kick));
        pose.Set(B::RightLowerArm, X(-15.0f));
        pose.Set(B::LeftUpperArm, Y(30.0f) * X(-75.0f - 6.0f * kick));
        pose.Set(B::LeftLowerArm, X(-25.0f));
        pose.Set(B::Chest, X(-4.0f * kick));
    } else if (Has(text, {"reload"})) {
        pose.Set(B::RightUpperArm, X(-45.0f));
        pose.Set(B::RightLowerArm, X(-80.0f));
        pose.Set(B::LeftUpperArm, Y(20.0f) * X(-55.0f));
        pose.Set(B::LeftLowerArm, X(-90.0f + 20.0f * std::sin(phase)));
    } else if (Has(text, {"throw", "grenade"})) {
        pose.Set(B::RightUpperArm, X(Mathf::Lerp(-160.0f, -40.0f, Smooth(t))));
        pose.Set(B::RightLowerArm, X(-30.0f));
        pose.Set(B::LeftUpperArm, X(-40.0f));
    } else if (Has(text, {"knife", "melee", "stab", "slash"})) {
        pose.Set(B::RightUpperArm, X(-40.0f - 60.0f * std::sin(Mathf::PI * t)));
        pose.Set(B::RightLowerArm, X(-20.0f));
    }
    // Stands outside the chain above, so a hit can join any action; it replaces the Spine and
    // Chest rotations set before it.
    if (Has(text, {"hit"})) {
        const float jolt = std::sin(Mathf::PI * t);
        const float turn = Has(text, {"left"}) ? -20.0f : (Has(text, {"right"}) ? 20.0f : 0.0f);
        pose.Set(B::Spine, Y(turn * jolt) * X(-12.0f * jolt));
        pose.Set(B::Chest, X(-8.0f * jolt));
        pose.Set(B::Head, X(-10.0f * jolt));
    }
    return pose;
}

}  // namespace engine
