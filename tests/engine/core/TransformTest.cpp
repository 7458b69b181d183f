/*
 * Checks Transform's conversions between local and world space, its parenting rules and the active
 * state inherited through the hierarchy. Each test builds a few objects in a fresh world, changes
 * them and compares the results with values worked out by hand.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"

#include "engine/scene/GameObject.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {
// Compares each axis within a tolerance, because rotations and matrices leave small rounding
// errors that an exact comparison would reject.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Transform, ChildFollowsParentPositionRotationAndScale) {
    hvtest::TestWorld tw;
    auto& parent = GameObject::Create("parent");
    auto& child = GameObject::Create("child");
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setRotation(Quaternion::Euler(0, 90, 0));
    parent.transform().setLocalScale({2, 2, 2});
    // False keeps the child's local values. Its local rotation and scale stay at identity and 1,
    // so its forward direction and lossy scale below come from the parent alone.
    child.transform().SetParent(&parent.transform(), false);
    child.transform().setLocalPosition({0, 0, 1});
    // Yaw 90 turns forward (z) to right (x); scale 2 doubles the offset.
    ExpectNear(child.transform().position(), {12, 0, 0});
    ExpectNear(child.transform().forward(), {1, 0, 0});
    // Undoes the steps in reverse: (12, 0, 0) less the position is (2, 0, 0), turned back it is
    // (0, 0, 2), and halved it is (0, 0, 1).
    ExpectNear(parent.transform().InverseTransformPoint({12, 0, 0}), {0, 0, 1});
    ExpectNear(parent.transform().TransformDirection({0, 0, 1}), {1, 0, 0});
    // A vector takes rotation and scale, giving length 2, while the direction above takes rotation
    // only and keeps length 1. Neither adds the parent's position.
    ExpectNear(parent.transform().TransformVector({0, 0, 1}), {2, 0, 0});
    ExpectNear(parent.transform().InverseTransformDirection({1, 0, 0}), {0, 0, 1});
    ExpectNear(child.transform().lossyScale(), {2, 2, 2});
    const Vector3 viaMatrix = child.transform().localToWorldMatrix().MultiplyPoint3x4(Vector3::zero());
    ExpectNear(viaMatrix, {12, 0, 0});
}

TEST(Transform, SetParentKeepsWorldPoseWhenAsked) {
    hvtest::TestWorld tw;
    auto& parent = GameObject::Create("parent");
    parent.transform().setPosition({0, 5, 0});
    parent.transform().setRotation(Quaternion::Euler(0, 45, 0));
    auto& a = GameObject::Create("a");
    a.transform().setPosition({1, 2, 3});
    // With true the world position is kept and the local one recomputed; b below takes false, so
    // its (1, 2, 3) is reread as an offset from the parent.
    a.transform().SetParent(&parent.transform(), true);
    ExpectNear(a.transform().position(), {1, 2, 3});
    auto& b = GameObject::Create("b");
    b.transform().setPosition({1, 2, 3});
    b.transform().SetParent(&parent.transform(), false);
    ExpectNear(b.transform().localPosition(), {1, 2, 3});
    // Detaching with the default second argument also keeps the world position.
    a.transform().SetParent(nullptr);
    ExpectNear(a.transform().position(), {1, 2, 3});
    EXPECT_EQ(a.transform().parent(), nullptr);
}

TEST(Transform, HierarchyQueriesAndCycleRefusal) {
    hvtest::TestWorld tw;
    auto& root = GameObject::Create("root");
    auto& arm = GameObject::Create("arm");
    auto& hand = GameObject::Create("hand");
    arm.transform().SetParent(&root.transform());
    hand.transform().SetParent(&arm.transform());
    EXPECT_EQ(&hand.transform().root(), &root.transform());
    EXPECT_EQ(root.transform().Find("arm/hand"), &hand.transform());
    EXPECT_EQ(root.transform().Find("hand"), nullptr) << "Find looks at direct children and paths only";
    EXPECT_EQ(root.transform().GetChild(0), &arm.transform());
    EXPECT_EQ(root.transform().GetChild(3), nullptr);
    EXPECT_TRUE(hand.transform().IsChildOf(root.transform()));
    // Would make root a child of its own grandchild and close a loop. The call is refused with an
    // error in the log, and root stays without a parent.
    root.transform().SetParent(&hand.transform());
    EXPECT_EQ(root.transform().parent(), nullptr);
    EXPECT_TRUE(tw->logHistory().Contains("descendants", LogLevel::Error));
}

TEST(Transform, LookAtRotateAndDirections) {
    hvtest::TestWorld tw;
    auto& eye = GameObject::Create("eye");
    eye.transform().LookAt({0, 0, -5});
    ExpectNear(eye.transform().forward(), {0, 0, -1});
    eye.transform().setRotation(Quaternion::identity());
    // The argument is Euler angles in degrees. A yaw of 90 takes forward from +z to +x and right
    // from +x to -z; up is the axis and stays put.
    eye.transform().Rotate({0, 90, 0});
    ExpectNear(eye.transform().forward(), {1, 0, 0});
    ExpectNear(eye.transform().right(), {0, 0, -1});
    ExpectNear(eye.transform().up(), {0, 1, 0});
    // Moves along the object's own axes: 2 along its forward, now +x, gives (2, 0, 0) where world
    // axes would give (0, 0, 2).
    eye.transform().Translate({0, 0, 2});
    ExpectNear(eye.transform().position(), {2, 0, 0});
}

TEST(Transform, DeactivatingAParentDisablesTheChildren) {
    hvtest::TestWorld tw;
    auto& parent = GameObject::Create("parent");
    auto& child = GameObject::Create("child");
    child.transform().SetParent(&parent.transform());
    // Changes only what the child inherits. Its own flag stays true, so it becomes active again as
    // soon as it is detached.
    parent.SetActive(false);
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());
    child.transform().SetParent(nullptr);
    EXPECT_TRUE(child.activeInHierarchy());
}
