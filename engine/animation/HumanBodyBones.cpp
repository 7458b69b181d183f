/*
 * Turns bone and limb-goal values into names and checks raw bone numbers. The bone names also
 * serve as keys: HumanoidRig::Build names the objects it creates with them and BindByName finds
 * objects by the same text, so changing a string here stops skeletons named the old way from
 * binding.
 */
#include "engine/animation/HumanBodyBones.h"

namespace engine {

const char* ToString(HumanBodyBones bone) {
    switch (bone) {
    case HumanBodyBones::Hips: return "Hips";
    case HumanBodyBones::LeftUpperLeg: return "LeftUpperLeg";
    case HumanBodyBones::RightUpperLeg: return "RightUpperLeg";
    case HumanBodyBones::LeftLowerLeg: return "LeftLowerLeg";
    case HumanBodyBones::RightLowerLeg: return "RightLowerLeg";
    case HumanBodyBones::LeftFoot: return "LeftFoot";
    case HumanBodyBones::RightFoot: return "RightFoot";
    case HumanBodyBones::Spine: return "Spine";
    case HumanBodyBones::Chest: return "Chest";
    case HumanBodyBones::Neck: return "Neck";
    case HumanBodyBones::Head: return "Head";
    case HumanBodyBones::LeftShoulder: return "LeftShoulder";
    case HumanBodyBones::RightShoulder: return "RightShoulder";
    case HumanBodyBones::LeftUpperArm: return "LeftUpperArm";
    case HumanBodyBones::RightUpperArm: return "RightUpperArm";
    case HumanBodyBones::LeftLowerArm: return "LeftLowerArm";
    case HumanBodyBones::RightLowerArm: return "RightLowerArm";
    case HumanBodyBones::LeftHand: return "LeftHand";
    case HumanBodyBones::RightHand: return "RightHand";
    case HumanBodyBones::LeftToes: return "LeftToes";
    case HumanBodyBones::RightToes: return "RightToes";
    case HumanBodyBones::LeftEye: return "LeftEye";
    case HumanBodyBones::RightEye: return "RightEye";
    case HumanBodyBones::Jaw: return "Jaw";
    case HumanBodyBones::UpperChest: return "UpperChest";
    case HumanBodyBones::LastBone: return "LastBone";
    }
    // Reached by numbers that match no enumerator, such as 30 cast to HumanBodyBones.
    return "Unknown";
}

// Numbers 24 to 53 are a gap between Jaw (23) and UpperChest (54), and LastBone (55) is only the
// array bound: 23 and 54 pass, while -1, 24 and 55 fail.
bool IsValidBone(int value) { return (value >= 0 && value <= 23) || value == 54; }

const char* ToString(AvatarIKGoal goal) {
    switch (goal) {
    case AvatarIKGoal::LeftFoot: return "LeftFoot";
    case AvatarIKGoal::RightFoot: return "RightFoot";
    case AvatarIKGoal::LeftHand: return "LeftHand";
    case AvatarIKGoal::RightHand: return "RightHand";
    }
    return "Unknown";
}

}  // namespace engine
