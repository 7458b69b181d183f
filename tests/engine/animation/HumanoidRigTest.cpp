/*
 * Checks how an Animator drives the bones of a generated humanoid skeleton through body poses,
 * look-at, hand IK, aim pitch and layer masks. MakeBody builds the rig, adds the Animator and
 * assigns the BodyController graph. Tests then either step the world, 0.02 s at a time, or call
 * Body::Pose to reach an exact point in a state with no time passing. Results are read from bone
 * transforms in world space, with +z forward and -x left. Look-at and IK weights last one step, so
 * they are set again before each step that needs them.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/animation/Animation.h"
#include "tests/support/TestWorld.h"

using namespace engine;
using B = HumanBodyBones;
using Mode = AnimatorConditionMode;

namespace {

// Walk and Death have no transitions, so they are entered with Play and stay until another Play.
// No condition reads Pitch; it is there for the aim test, which expects it to tilt the upper body.
std::shared_ptr<AnimatorController> BodyController() {
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("Crouch");
    c->AddFloat("Pitch");
    auto& base = c->AddLayer("Base Layer");
    base.AddState("Idle", 2.0f, true);
    base.AddState("Crouch", 1.0f, true);
    base.AddState("Walk", 1.0f, true);
    base.AddState("Death", 1.0f, false);
    base.AddTransition("Idle", "Crouch").AddCondition(Mode::If, "Crouch").duration = 0.0f;
    base.AddTransition("Crouch", "Idle").AddCondition(Mode::IfNot, "Crouch").duration = 0.0f;
    auto& upper = c->AddLayer("Upper", 1.0f);
    upper.mask = AnimatorLayerMask::UpperBody;
    upper.AddState("Empty");
    upper.AddState("RifleFire", 0.3f, true);
    return c;
}

// The pointers own nothing, and Bone dereferences the lookup directly, so it is for bones the
// skeleton has. Jaw, which it lacks, is queried through the animator instead.
struct Body {
    GameObject* root;
    Animator* animator;
    HumanoidRig* rig;
    Transform& Bone(B bone) const { return *animator->GetBoneTransform(bone); }
    /// Poses the body for a state at a given normalised time without moving time on.
    void Pose(const char* state, float normalizedTime, int layer = 0) const {
        // Play sets the state and its time, and the zero-length Evaluate then writes that pose to
        // the bones, which tests read straight afterwards.
        animator->Play(state, layer, normalizedTime);
        animator->Evaluate(0.0f);
    }
};

Body MakeBody(Vector3 position = {}) {
    GameObject& root = GameObject::Create("player");
    root.transform().setPosition(position);
    HumanoidRig& rig = HumanoidRig::Build(root);
    auto& animator = root.AddComponent<Animator>();
    animator.setRuntimeAnimatorController(BodyController());
    return {&root, &animator, &rig};
}

float AngleBetween(Vector3 a, Vector3 b) { return Vector3::Angle(a, b); }

}  // namespace

TEST(HumanoidRig, BuildsAStandardSkeletonWithTheFixedBoneNumbers) {
    hvtest::TestWorld tw;
    Body body = MakeBody({10, 0, 0});
    EXPECT_EQ(body.rig->boneCount(), 22);
    EXPECT_NEAR(body.Bone(B::Head).position().y, 1.58f, 1e-4f);
    EXPECT_NEAR(body.Bone(B::Hips).position().y, 0.95f, 1e-4f);
    EXPECT_LT(body.Bone(B::LeftHand).position().x, 10.0f) << "left is -x";
    EXPECT_GT(body.Bone(B::RightHand).position().x, 10.0f);
    EXPECT_EQ(body.animator->GetBoneTransform(static_cast<B>(10)), &body.Bone(B::Head));
    EXPECT_EQ(body.Bone(B::RightHand).gameObject().name(), "RightHand");
    EXPECT_EQ(body.Bone(B::RightHand).parent(), &body.Bone(B::RightLowerArm));
    EXPECT_EQ(body.animator->GetBoneTransform(B::Jaw), nullptr);

    GameObject& child = GameObject::Create("child");
    HumanoidRig& small = HumanoidRig::Build(child, 0.9f);
    // Half of the 1.58 found above, so the default build stands 1.8 high: 0.9 / 1.8 x 1.58 = 0.79.
    EXPECT_NEAR(small.GetBone(B::Head)->position().y, 0.79f, 1e-4f) << "proportions scale with the height";
    // Binding by name finds the same bones on a copy of the hierarchy.
    auto& rebound = child.AddComponent<HumanoidRig>();
    EXPECT_EQ(rebound.BindByName(), 22);
}

TEST(HumanoidRig, CrouchLowersTheHipsWithTheFeetOnTheGround) {
    hvtest::TestWorld tw;
    Body body = MakeBody();
    // The standing values are taken after a step, from the animated Idle pose, so both sides of
    // the comparison come from the animator.
    tw.Step();
    const float standingHips = body.Bone(B::Hips).position().y;
    const Vector3 standingFoot = body.Bone(B::LeftFoot).position();
    body.animator->SetBool("Crouch", true);
    tw.Step();
    EXPECT_TRUE(body.animator->GetCurrentAnimatorStateInfo(0).IsName("Crouch"));
    EXPECT_LT(body.Bone(B::Hips).position().y, standingHips - 0.25f);
    EXPECT_NEAR(body.Bone(B::LeftFoot).position().y, standingFoot.y, 0.02f) << "the feet stay on the ground";
    EXPECT_LT(body.Bone(B::Head).position().y, 1.4f);
    body.animator->SetBool("Crouch", false);
    tw.Step();
    EXPECT_NEAR(body.Bone(B::Hips).position().y, standingHips, 0.01f);
}

TEST(HumanoidRig, WalkCycleSwingsTheLegsAndHitBoxesFollow) {
    hvtest::TestWorld tw;
    Body body = MakeBody();
    // A hit box on the left shin, as the player template puts colliders on bones.
    GameObject& shin = GameObject::Create("HitBox");
    // Passing false keeps the local transform as it is, so the offset set next is measured from
    // the shin bone.
    shin.transform().SetParent(&body.Bone(B::LeftLowerLeg), false);
    shin.transform().setLocalPosition({0, -0.2f, 0});

    body.Pose("Walk", 0.25f);
    const Vector3 leftFootForward = body.Bone(B::LeftFoot).position();
    const Vector3 rightFootBack = body.Bone(B::RightFoot).position();
    const Vector3 shinAtQuarter = shin.transform().position();
    EXPECT_GT(leftFootForward.z, 0.15f) << "a quarter into the cycle the left leg swings forward";
    EXPECT_LT(rightFootBack.z, -0.15f);

    body.Pose("Walk", 0.75f);
    EXPECT_LT(body.Bone(B::LeftFoot).position().z, -0.15f);
    EXPECT_GT(body.Bone(B::RightFoot).position().z, 0.15f);
    EXPECT_GT(Vector3::Distance(shin.transform().position(), shinAtQuarter), 0.2f) << "the hit box moved with the shin";
    EXPECT_EQ(shin.transform().position(), body.Bone(B::LeftLowerLeg).TransformPoint({0, -0.2f, 0}));

    // Time drives the cycle when the world steps.
    body.animator->Play("Walk", 0, 0.0f);
    tw.Step(12);  // about a quarter of the 1 s cycle
    EXPECT_GT(body.Bone(B::LeftFoot).position().z, 0.1f);
}

TEST(HumanoidRig, LookAtTurnsTheHeadTowardsTheTargetWithinTheClamp) {
    hvtest::TestWorld tw;
    Body body = MakeBody();
    // About 56 degrees to the right of forward and close to head height, so the turn is almost all
    // sideways.
    const Vector3 target{3.0f, 1.6f, 2.0f};
    body.animator->SetLookAtPosition(target);
    body.animator->SetLookAtWeight(1.0f, 0.5f, 1.0f, 0.0f, 0.0f);
    tw.Step();
    Transform& head = body.Bone(B::Head);
    EXPECT_LT(AngleBetween(head.forward(), target - head.position()), 1.0f) << "full head weight looks straight at it";
    EXPECT_GT(AngleBetween(body.Bone(B::Chest).forward(), Vector3::forward()), 2.0f) << "the body helps";

    tw.Step();
    EXPECT_LT(AngleBetween(head.forward(), Vector3::forward()), 1.0f) << "without a fresh target the head returns";

    // Half weight turns part of the way; clamp 0.5 stops a look behind at 90 degrees.
    body.animator->SetLookAtPosition(target);
    body.animator->SetLookAtWeight(0.5f, 0.0f, 1.0f, 0.0f, 0.0f);
    tw.Step();
    const float full = AngleBetween(Vector3::forward(), target - head.position());
    const float turned = AngleBetween(Vector3::forward(), head.forward());
    // With the full angle near 56 degrees, the two limits accept a turn of roughly 17 to 39
    // degrees.
    EXPECT_GT(turned, full * 0.3f);
    EXPECT_LT(turned, full * 0.7f);

    // Straight behind the body, 180 degrees from forward, so it is the clamp that decides where
    // the head stops.
    body.animator->SetLookAtPosition({0.0f, 1.6f, -5.0f});
    body.animator->SetLookAtWeight(1.0f, 0.0f, 1.0f, 0.0f, 0.5f);
    tw.Step();
    EXPECT_NEAR(AngleBetween(Vector3::forward(), head.forward()), 90.0f, 1.0f);
}

TEST(HumanoidRig, HandIKReachesTheGoalAndBlendsByWeight) {
    hvtest::TestWorld tw;
    Body body = MakeBody();
    Transform& hand = body.Bone(B::LeftHand);
    tw.Step();
    const Vector3 rest = hand.position();
    const Vector3 goal{-0.05f, 1.25f, 0.35f};
    body.animator->SetIKPosition(AvatarIKGoal::LeftHand, goal);
    body.animator->SetIKPositionWeight(AvatarIKGoal::LeftHand, 1.0f);
    tw.Step();
    EXPECT_LT(Vector3::Distance(hand.position(), goal), 0.01f);
    EXPECT_NEAR(Vector3::Distance(body.Bone(B::LeftLowerArm).position(), body.Bone(B::LeftUpperArm).position()), 0.28f,
                1e-3f)
            << "bones keep their lengths";

    body.animator->SetIKPosition(AvatarIKGoal::LeftHand, goal);
    // The weight was used up by the previous step and must be set again. Half weight should leave
    // the hand clearly away from both the rest position and the goal, which the two limits check.
    body.animator->SetIKPositionWeight(AvatarIKGoal::LeftHand, 0.5f);
    tw.Step();
    const float moved = Vector3::Distance(hand.position(), rest);
    EXPECT_GT(moved, 0.1f);
    EXPECT_GT(Vector3::Distance(hand.position(), goal), 0.05f);

    // Two units to the side is beyond the arm, so distance to the goal cannot be the test and the
    // direction from the shoulder is compared instead.
    const Vector3 far{-2.0f, 1.4f, 0.0f};
    body.animator->SetIKPosition(AvatarIKGoal::LeftHand, far);
    body.animator->SetIKPositionWeight(AvatarIKGoal::LeftHand, 1.0f);
    tw.Step();
    const Vector3 shoulder = body.Bone(B::LeftUpperArm).position();
    EXPECT_LT(AngleBetween(hand.position() - shoulder, far - shoulder), 1.0f) << "out of reach: the arm points at it";
}

TEST(HumanoidRig, AimPitchAndUpperLayerBendTheUpperBodyOnly) {
    hvtest::TestWorld tw;
    Body body = MakeBody();
    body.animator->SetFloat("Pitch", 30.0f);
    tw.Step();
    const Vector3 headForward = body.Bone(B::Head).forward();
    EXPECT_NEAR(AngleBetween(headForward, Vector3::forward()), 30.0f, 0.5f);
    EXPECT_LT(headForward.y, 0.0f) << "positive pitch looks down";
    EXPECT_NEAR(body.Bone(B::Hips).position().y, 0.95f, 0.01f) << "the legs stay";
    // Pitch goes back to 0 so that the arm heights below come from the fire pose alone.
    body.animator->SetFloat("Pitch", 0.0f);

    // At weight 0 RifleFire plays in its layer without reaching the bones, which gives the lowered
    // arm to compare against.
    body.animator->SetLayerWeight(1, 0.0f);
    body.Pose("RifleFire", 0.5f, 1);
    const Vector3 lowered = body.Bone(B::RightHand).position();
    body.animator->SetLayerWeight(1, 1.0f);
    // Evaluating with no time passing applies the new weight at the same moment of the clip, so
    // the weight is all that differs between the two readings.
    body.animator->Evaluate(0.0f);
    const Vector3 raised = body.Bone(B::RightHand).position();
    EXPECT_LT(lowered.z, 0.05f);
    EXPECT_GT(raised.z, 0.35f) << "the fire pose holds the arms forward";
    EXPECT_GT(raised.y, lowered.y + 0.3f);
    EXPECT_EQ(body.Bone(B::LeftFoot).position(), Vector3(-0.09f, 0.08f, 0.0f)) << "the upper layer leaves the legs";
}

TEST(HumanoidRig, DeathLaysTheBodyDownAndADisabledAnimatorLeavesTheBones) {
    hvtest::TestWorld tw;
    Body body = MakeBody();
    body.animator->Play("Death", 0, 0.0f);
    // 50 steps play the whole 1 s clip, which does not loop and has no transition out, so the body
    // stays down.
    tw.Step(50);
    EXPECT_LT(body.Bone(B::Head).position().y, 0.6f) << "lying down";
    EXPECT_LT(body.Bone(B::Hips).position().y, 0.3f);

    // Ragdoll: the animator is switched off and physics owns the bones.
    body.animator->setEnabled(false);
    body.Bone(B::Head).setPosition({5, 5, 5});
    // If the animator still wrote poses, these steps would pull the head back from (5, 5, 5).
    tw.Step(3);
    EXPECT_EQ(body.Bone(B::Head).position(), Vector3(5, 5, 5));
}
