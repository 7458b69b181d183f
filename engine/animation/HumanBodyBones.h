#pragma once

namespace engine {

/// Bones of a humanoid skeleton. The numbers are fixed (content and hit-box tables refer to them).
enum class HumanBodyBones {
    Hips = 0,
    LeftUpperLeg = 1,
    RightUpperLeg = 2,
    LeftLowerLeg = 3,
    RightLowerLeg = 4,
    LeftFoot = 5,
    RightFoot = 6,
    Spine = 7,
    Chest = 8,
    Neck = 9,
    Head = 10,
    LeftShoulder = 11,
    RightShoulder = 12,
    LeftUpperArm = 13,
    RightUpperArm = 14,
    LeftLowerArm = 15,
    RightLowerArm = 16,
    LeftHand = 17,
    RightHand = 18,
    LeftToes = 19,
    RightToes = 20,
    LeftEye = 21,
    RightEye = 22,
    Jaw = 23,
    UpperChest = 54,
    LastBone = 55,
};
const char* ToString(HumanBodyBones bone);
/// True for the values above (LastBone excluded).
bool IsValidBone(int value);
/// The bone's index in per-bone arrays.
inline constexpr int BoneSlot(HumanBodyBones bone) { return static_cast<int>(bone); }
/// Every bone in parent-before-child order (the order a skeleton is built and posed in).
inline constexpr HumanBodyBones AllBones[] = {
        HumanBodyBones::Hips,          HumanBodyBones::Spine,         HumanBodyBones::Chest,
        HumanBodyBones::UpperChest,    HumanBodyBones::Neck,          HumanBodyBones::Head,
        HumanBodyBones::LeftEye,       HumanBodyBones::RightEye,      HumanBodyBones::Jaw,
        HumanBodyBones::LeftShoulder,  HumanBodyBones::LeftUpperArm,  HumanBodyBones::LeftLowerArm,
        HumanBodyBones::LeftHand,      HumanBodyBones::RightShoulder, HumanBodyBones::RightUpperArm,
        HumanBodyBones::RightLowerArm, HumanBodyBones::RightHand,     HumanBodyBones::LeftUpperLeg,
        HumanBodyBones::LeftLowerLeg,  HumanBodyBones::LeftFoot,      HumanBodyBones::LeftToes,
        HumanBodyBones::RightUpperLeg, HumanBodyBones::RightLowerLeg, HumanBodyBones::RightFoot,
        HumanBodyBones::RightToes,
};

/// The four limb ends inverse kinematics can place.
enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };
const char* ToString(AvatarIKGoal goal);

}  // namespace engine
