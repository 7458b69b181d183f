/*
 * Steps small scenes and compares how rigid bodies fall, push, turn, sleep and collide with
 * hand-computed physics. A test opens a TestWorld, builds colliders and bodies in it, changes
 * them, advances time with Step, StepSeconds or StepUntil, and then reads positions and
 * velocities. One step lasts 0.02 s, and the expected numbers depend on that. Bounds are loose
 * where contacts or integration error matter and tight where a call should act at once.
 */
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsFixtures.h"
#include "tests/support/TestWorld.h"

using namespace engine;
using namespace physicstest;

namespace {

// The position is the centre of a one-metre cube, so a crate at rest on the floor has y = 0.5.
Rigidbody& MakeCrate(const std::string& name, Vector3 position, float mass = 1.0f) {
    BoxCollider& box = MakeBox(name, position, {1, 1, 1});
    Rigidbody& body = box.gameObject().AddComponent<Rigidbody>();
    body.setMass(mass);
    return body;
}

}  // namespace

TEST(Rigidbody, FallsAndComesToRestOnABoxFloor) {
    // Declared before the world so that it is destroyed after it; the listener adds entries to it
    // while the world runs.
    std::vector<std::string> journal;
    hvtest::TestWorld tw;
    MakeFloor();
    Rigidbody& crate = MakeCrate("Crate", {0, 5, 0});
    MessageLog& log = Listen(crate.gameObject(), journal, "crate");
    tw.StepSeconds(0.5);
    // Free fall for 0.5 s drops 0.5 * 9.81 * 0.25 = 1.23 m; using 0.2 in place of 0.25 asks for
    // just 0.98 m, which leaves room for stepwise integration.
    EXPECT_LT(crate.transform().position().y, 5.0f - 0.5f * 9.81f * 0.2f);  // it is falling
    EXPECT_LT(crate.velocity().y, -3.0f);
    tw.StepSeconds(3.5);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);
    EXPECT_LT(crate.velocity().magnitude(), 0.05f);
    EXPECT_LT(Quaternion::Angle(crate.transform().rotation(), Quaternion::identity()), 1.0f);
    EXPECT_EQ(Count(journal, "crate.CollisionEnter:Floor"), 1);
    ASSERT_FALSE(log.collisions.empty());
    // The drop is 5 - 0.5 = 4.5 m because the crate's centre stops half a metre up, giving about
    // 9.4 m/s at impact.
    const Collision& hit = log.collisions.front();
    // The floor looked up at the falling crate: relative velocity (floor minus crate) points up, ~sqrt(2 g h).
    EXPECT_NEAR(hit.relativeVelocity.y, std::sqrt(2.0f * 9.81f * 4.5f), 0.6f);
    ASSERT_GT(hit.contactCount(), 0);
    EXPECT_GT(hit.GetContact(0).normal.y, 0.9f);  // from the floor towards the crate
    EXPECT_EQ(hit.GetContact(0).thisCollider(), crate.GetComponent<Collider>());
    EXPECT_EQ(hit.gameObject()->name(), "Floor");
    EXPECT_EQ(hit.rigidbody(), nullptr);
}

TEST(Rigidbody, ForceModesChangeVelocityAsDocumented) {
    hvtest::TestWorld tw;
    Rigidbody& body = MakeCrate("Crate", {0, 10, 0}, 2.0f);
    body.setUseGravity(false);
    // Impulse and VelocityChange show in velocity() before a step runs: 4 / 2 = 2 m/s, then 1 more
    // regardless of mass.
    body.AddForce({4, 0, 0}, ForceMode::Impulse);  // J / m
    EXPECT_NEAR(body.velocity().x, 2.0f, 1e-5f);
    body.AddForce({1, 0, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(body.velocity().x, 3.0f, 1e-5f);
    tw.Step(1);
    EXPECT_NEAR(body.velocity().x, 3.0f, 1e-4f);
    EXPECT_NEAR(body.transform().position().x, 3.0f * 0.02f, 1e-4f);
    // Continuous modes act over the next step: F / m * dt and a * dt.
    body.AddForce({0, 0, 10}, ForceMode::Force);
    tw.Step(1);
    EXPECT_NEAR(body.velocity().z, 10.0f / 2.0f * 0.02f, 1e-4f);
    body.AddForce({0, 0, 10}, ForceMode::Acceleration);
    tw.Step(1);
    // The 0.1 left by the Force step plus 10 * 0.02 = 0.2, without dividing by the mass of 2.
    EXPECT_NEAR(body.velocity().z, 0.1f + 10.0f * 0.02f, 1e-4f);
    EXPECT_NEAR(body.velocity().y, 0.0f, 1e-6f);  // no gravity
    // Torque: a velocity change about y turns the body.
    body.AddTorque({0, 2, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(body.angularVelocity().y, 2.0f, 1e-5f);
    tw.Step(5);
    // Five steps at 2 rad/s turn 0.2 rad, about 11.46 degrees. The last factor allows for a
    // slowdown of 1/1.001 per step, whose exponents 1 to 5 average 3; the result is about 11.43.
    EXPECT_NEAR(body.transform().eulerAngles().y, 2.0f * 0.1f * Mathf::Rad2Deg * std::pow(1.0f / 1.001f, 3), 0.6f);
}

TEST(Rigidbody, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
    hvtest::TestWorld tw;
    MakeFloor();
    Rigidbody& pusher = MakeCrate("Pusher", {-3, 0.5f, 0});
    pusher.setIsKinematic(true);
    Rigidbody& ball = MakeSphere("Ball", {0, 0.5f, 0}, 0.5f).gameObject().AddComponent<Rigidbody>();
    tw.StepSeconds(0.5);
    EXPECT_NEAR(pusher.transform().position().x, -3.0f, 1e-5f);  // gravity does not move it
    for (int i = 0; i < 100; ++i) {
        pusher.transform().setPosition({-3.0f + 0.05f * static_cast<float>(i + 1), 0.5f, 0});
        tw.Step(1);
    }
    EXPECT_NEAR(pusher.transform().position().x, 2.0f, 1e-5f);
    // The pusher's front face ends at 2 + 0.5 = 2.5, so a ball centre beyond it shows that the
    // ball was pushed ahead and not passed through.
    EXPECT_GT(ball.transform().position().x, 2.5f);
    // MovePosition lands at the next step.
    pusher.MovePosition({-10, 0.5f, 0});
    EXPECT_NEAR(pusher.transform().position().x, 2.0f, 1e-5f);
    tw.Step(1);
    EXPECT_NEAR(pusher.transform().position().x, -10.0f, 1e-5f);
}

TEST(Rigidbody, ConstraintsFreezeAxes) {
    hvtest::TestWorld tw;
    Rigidbody& body = MakeCrate("Crate", {0, 10, 0});
    body.setConstraints(RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation);
    body.AddForce({5, 0, 5}, ForceMode::VelocityChange);
    body.AddTorque({3, 3, 3}, ForceMode::VelocityChange);
    tw.StepSeconds(0.5);
    EXPECT_NEAR(body.transform().position().x, 0.0f, 1e-5f);
    // 5 m/s for 0.5 s gives about 2.5 m along the free z axis, while the equal push along x must
    // leave no trace.
    EXPECT_GT(body.transform().position().z, 2.0f);
    EXPECT_LT(body.transform().position().y, 9.0f);
    EXPECT_LT(Quaternion::Angle(body.transform().rotation(), Quaternion::identity()), 1e-3f);
}

TEST(Rigidbody, SleepsWhenRestingAndWakesWhenPushed) {
    hvtest::TestWorld tw;
    MakeFloor();
    Rigidbody& body = MakeCrate("Crate", {0, 0.5f, 0});
    EXPECT_FALSE(body.IsSleeping());
    // The five-second limit makes a body that stays awake fail here instead of looping forever.
    ASSERT_TRUE(tw.StepUntil([&] { return body.IsSleeping(); }, 5.0));
    body.WakeUp();
    EXPECT_FALSE(body.IsSleeping());
    body.Sleep();
    EXPECT_TRUE(body.IsSleeping());
    body.AddForce({0, 5, 0}, ForceMode::VelocityChange);
    EXPECT_FALSE(body.IsSleeping());
    tw.Step(5);
    EXPECT_GT(body.transform().position().y, 0.6f);
}

TEST(Rigidbody, CollidersOnChildrenArePartOfTheBody) {
    hvtest::TestWorld tw;
    MakeFloor();
    GameObject& root = GameObject::Create("Pickup");
    root.transform().setPosition({0, 3, 0});
    Rigidbody& body = root.AddComponent<Rigidbody>();
    BoxCollider& box = MakeBox("Shell", {0, 0, 0}, {1, 1, 1});
    // Passing false keeps the local pose rather than the world pose; the box ends up at local y =
    // -1, world y = 2. The body is found at once, before a step.
    box.transform().SetParent(&root.transform(), false);
    box.transform().setLocalPosition({0, -1, 0});
    EXPECT_EQ(box.attachedRigidbody(), &body);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider(), &box);
    EXPECT_EQ(hit.rigidbody(), &body);
    tw.StepSeconds(3.0);
    // The child box rests on the floor; the body's object sits one metre above its centre.
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(root.transform().position().y, 1.5f, 0.03f);
    // The mass centre follows the child box, not the root a metre above it.
    EXPECT_NEAR(body.worldCenterOfMass().y, 0.5f, 0.03f);
    // Queries between steps see the body where it is now.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
    EXPECT_NEAR(hit.point.y, 1.0f, 0.03f);
    // Removing the body leaves the box behind as a static collider.
    Destroy(&body);
    tw.Step(1);
    EXPECT_EQ(box.attachedRigidbody(), nullptr);
    EXPECT_TRUE(box.isSimulated());
}

TEST(Rigidbody, MovingADynamicBodysTransformTeleportsIt) {
    hvtest::TestWorld tw;
    MakeFloor();
    Rigidbody& body = MakeCrate("Crate", {0, 0.5f, 0});
    tw.StepSeconds(0.5);
    body.transform().setPosition({5, 3, 0});
    tw.Step(1);
    EXPECT_NEAR(body.transform().position().x, 5.0f, 1e-4f);
    EXPECT_GT(body.transform().position().y, 2.9f);
    tw.StepSeconds(2.0);
    EXPECT_NEAR(body.transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(body.transform().position().x, 5.0f, 0.05f);
}

TEST(Rigidbody, DragGravityAndExplosions) {
    hvtest::TestWorld tw;
    Rigidbody& slow = MakeCrate("Slow", {0, 50, 0});
    slow.setUseGravity(false);
    slow.setDrag(1.0f);
    slow.setVelocity({10, 0, 0});
    tw.Step(50);
    // Each step divides the speed by 1 + 1.0 * 0.02, so 50 steps leave 10 / 2.69 = 3.7 m/s.
    EXPECT_NEAR(slow.velocity().x, 10.0f * std::pow(1.0f / 1.02f, 50.0f), 0.05f);

    Physics::setGravity({0, 0, 0});
    Rigidbody& floating = MakeCrate("Floating", {10, 10, 0});
    tw.StepSeconds(0.5);
    EXPECT_NEAR(floating.transform().position().y, 10.0f, 1e-4f);
    floating.AddExplosionForce(10.0f, {10, 10, -2}, 5.0f, 0.0f, ForceMode::Impulse);
    // The blast is 2 m from the crate's centre with radius 5, so the push falls off linearly to
    // 0.6 of 10. Measured to the near face, 1.5 m away, it would be 7.
    EXPECT_NEAR(floating.velocity().z, 10.0f * (1.0f - 2.0f / 5.0f), 1e-4f);
    Rigidbody& outOfReach = MakeCrate("Far", {30, 10, 0});
    outOfReach.AddExplosionForce(10.0f, {30, 10, -6}, 5.0f, 0.0f, ForceMode::Impulse);
    EXPECT_NEAR(outOfReach.velocity().magnitude(), 0.0f, 1e-6f);
}

TEST(Rigidbody, TriggersDoNotBlockBodies) {
    hvtest::TestWorld tw;
    MakeFloor();
    // The zone fills y from 1.5 to 2.5; if it were solid the crate would stop at y = 3.
    MakeBox("Zone", {0, 2, 0}, {4, 1, 4}).setIsTrigger(true);
    Rigidbody& crate = MakeCrate("Crate", {0, 5, 0});
    tw.StepSeconds(3.0);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);
}

TEST(Rigidbody, SwitchingToDynamicKeepsTheVelocitySetWhileKinematic) {
    hvtest::TestWorld tw;
    Rigidbody& bone = MakeCrate("Bone", {0, 10, 0});
    bone.setIsKinematic(true);
    tw.StepSeconds(0.2);
    EXPECT_NEAR(bone.transform().position().y, 10.0f, 1e-5f);
    bone.setVelocity({3, 0, 0});
    bone.setIsKinematic(false);
    EXPECT_NEAR(bone.velocity().x, 3.0f, 1e-5f);
    tw.StepSeconds(0.2);
    EXPECT_GT(bone.transform().position().x, 0.5f);
    EXPECT_LT(bone.transform().position().y, 10.0f);
}
