#pragma once
// Animation: the layered state machine (Animator with its data-described AnimatorController), the humanoid
// rig it poses, and the legacy clip player (Animation, in LegacyAnimation.h).
#include "engine/animation/AnimationEvent.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/AnimatorStateInfo.h"
#include "engine/animation/HumanBodyBones.h"
#include "engine/animation/HumanoidPose.h"
#include "engine/animation/HumanoidRig.h"
#include "engine/animation/LegacyAnimation.h"
