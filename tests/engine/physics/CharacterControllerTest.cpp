/*
 * Tests how a CharacterController moves over floors, slopes, steps and ledges, and against walls,
 * ceilings and other controllers. Each case builds its own world from boxes, drops a controller
 * onto the floor with one small downward Move, then drives it frame by frame, mostly through Walk.
 * Move takes a displacement for one frame, so speeds are multiplied by Dt, whereas SimpleMove
 * takes a speed. The results are read from the final position, the height of the feet, the
 * collision flags and counts of frames spent off the ground.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/engine/physics/PhysicsFixtures.h"
#include "tests/support/TestWorld.h"

using namespace engine;
using namespace physicstest;

namespace {


// A ramp rising by `degrees` along +z whose lower edge lies on the floor (y = 0) at z = footZ.
BoxCollider& MakeRamp(const std::string& name, float degrees, float footZ, float length = 12.0f) {
    // The pitch is negative because a positive turn about x would tip +z downwards.
    const Quaternion rotation = Quaternion::Euler(-degrees, 0, 0);
    const Vector3 up = rotation * Vector3::up();
    const Vector3 along = rotation * Vector3::forward();
    // Middle of the top face, found by going half the length up the slope from the foot. The box
    // is 1 m thick, so its centre then lies 0.5 m below that along the face normal.
    const Vector3 topCenter = Vector3(0, 0, footZ) + along * (length * 0.5f);
    return MakeBox(name, topCenter - up * 0.5f, {10, 1, length}, rotation);
}

// Lowest point of the capsule. A controller at rest stays one skin width above the surface, so
// tests expect skinWidth() here and not zero.
float Feet(const CharacterController& cc) { return cc.bounds().min().y; }

// Moves the controller once per frame the way the player's movement does: horizontal speed plus a small
// downward push while grounded. `check` runs after each frame.
void Walk(hvtest::TestWorld& tw, CharacterController& cc, Vector3 velocity, int frames, float stick = 10.0f,
          const std::function<void(int)>& check = {}) {
    for (int i = 0; i < frames; ++i) {
        // velocity.y is ignored; the vertical part comes from stick alone. With stick = 0 there is
        // no downward push, and staying grounded is entirely up to the controller.
        cc.Move(Vector3(velocity.x * Dt, -stick * Dt, velocity.z * Dt));
        tw.Step(1);
        if (check) check(i);
    }
}

}  // namespace

TEST(CharacterController, StaysGroundedWhileWalkingOnFlatGround) {
    for (float stick : {10.0f, 0.0f}) {
        SCOPED_TRACE(stick);
        hvtest::TestWorld tw;
        MakeFloor();
        CharacterController& cc = MakeController("Player", {0, 0.2f, 0});
        // Placed 0.2 m above the floor, so it is not grounded until the 0.3 m downward Move brings
        // it into contact.
        EXPECT_FALSE(cc.isGrounded());
        cc.Move({0, -0.3f, 0});
        ASSERT_TRUE(cc.isGrounded());
        EXPECT_EQ(cc.collisionFlags(), CollisionFlags::Below);
        EXPECT_NEAR(Feet(cc), cc.skinWidth(), 0.01f);
        int airborneFrames = 0;
        // Counts the frames off the ground, so that a single hop in the middle of the walk fails
        // the test even if the end state is right.
        Walk(tw, cc, {4, 0, 3}, 200, stick, [&](int) { airborneFrames += cc.isGrounded() ? 0 : 1; });
        EXPECT_EQ(airborneFrames, 0);
        EXPECT_NEAR(cc.transform().position().x, 4.0f * 200 * Dt, 0.05f);
        EXPECT_NEAR(cc.transform().position().z, 3.0f * 200 * Dt, 0.05f);
        EXPECT_NEAR(Feet(cc), cc.skinWidth(), 0.01f);
        // The reported velocity is the actual displacement over deltaTime.
        EXPECT_NEAR(cc.velocity().x, 4.0f, 0.01f);
        EXPECT_NEAR(cc.velocity().z, 3.0f, 0.01f);
    }
}

TEST(CharacterController, StaysGroundedWalkingDownAThirtyDegreeSlope) {
    for (float stick : {10.0f, 0.0f}) {
        SCOPED_TRACE(stick);
        hvtest::TestWorld tw;
        MakeFloor();
        MakeRamp("Ramp", 30.0f, 0.0f);  // top near z = 10.4, y = 6
        // The slope is 9 * tan(30°) = 5.2 m high at z = 9, and the controller starts 0.3 m above
        // that.
        CharacterController& cc = MakeController("Player", {0, 9.0f * std::tan(30.0f * Mathf::Deg2Rad) + 0.3f, 9.0f});
        // Lowers the controller in small moves until it touches. The limit of 20 keeps a missed
        // ramp from looping forever, and the ASSERT below reports it.
        for (int i = 0; i < 20 && !cc.isGrounded(); ++i) cc.Move({0, -0.2f, 0});
        ASSERT_TRUE(cc.isGrounded());
        const float startFeet = Feet(cc);
        int airborneFrames = 0;
        Walk(tw, cc, {0, 0, -4}, 100, stick, [&](int) { airborneFrames += cc.isGrounded() ? 0 : 1; });
        EXPECT_EQ(airborneFrames, 0);
        EXPECT_NEAR(cc.transform().position().z, 9.0f - 4.0f * 100 * Dt, 0.1f);
        // The descent has to match the slope: 8 m of travel at 30 degrees is a drop of about 4.6
        // m.
        EXPECT_NEAR(startFeet - Feet(cc), 4.0f * 100 * Dt * std::tan(30.0f * Mathf::Deg2Rad), 0.1f);
    }
}

TEST(CharacterController, ClimbsWalkableSlopesButNotSteepOnes) {
    struct Case {
        float degrees;
        bool climbs;
    };
    for (const Case c : {Case{30.0f, true}, Case{60.0f, false}}) {
        SCOPED_TRACE(c.degrees);
        hvtest::TestWorld tw;
        MakeFloor();
        MakeRamp("Ramp", c.degrees, 2.0f);
        CharacterController& cc = MakeController("Player", {0, 0.2f, 0});
        cc.Move({0, -0.3f, 0});
        // Follows the highest point over the whole walk, so climbing the steep ramp and sliding
        // back is caught as well.
        float highest = Feet(cc);
        Walk(tw, cc, {0, 0, 4}, 150, 10.0f, [&](int) { highest = std::max(highest, Feet(cc)); });
        if (c.climbs) {
            EXPECT_GT(Feet(cc), 2.0f);
            EXPECT_GT(cc.transform().position().z, 5.0f);
        } else {
            // Held at the foot of the slope: no creeping up it, step offset or not.
            EXPECT_LT(highest, 0.35f);
            EXPECT_LT(cc.transform().position().z, 2.0f);
            EXPECT_TRUE(HasAny(cc.collisionFlags(), CollisionFlags::Sides));
            EXPECT_TRUE(cc.isGrounded());
        }
    }
}

TEST(CharacterController, ClimbsStepsUpToTheStepOffset) {
    struct Case {
        float height;
        bool climbs;
    };
    for (const Case c : {Case{0.25f, true}, Case{0.6f, false}}) {
        SCOPED_TRACE(c.height);
        hvtest::TestWorld tw;
        MakeFloor();
        // The step covers z from 2 to 8, so the end position of 6 is on top of it.
        MakeBox("Step", {0, c.height * 0.5f, 5}, {10, c.height, 6});
        CharacterController& cc = MakeController("Player", {0, 0.2f, 0});
        cc.Move({0, -0.3f, 0});
        int airborneFrames = 0;
        Walk(tw, cc, {0, 0, 3}, 100, 10.0f, [&](int) { airborneFrames += cc.isGrounded() ? 0 : 1; });
        EXPECT_EQ(airborneFrames, 0);
        if (c.climbs) {
            EXPECT_NEAR(Feet(cc), c.height + cc.skinWidth(), 0.02f);
            // 3 m/s for 100 frames is the full 6 m, so the climb must not cost any forward motion.
            EXPECT_NEAR(cc.transform().position().z, 6.0f, 0.05f);
        } else {
            EXPECT_NEAR(Feet(cc), cc.skinWidth(), 0.02f);
            // The face of the step is at z = 2 and the capsule radius is 0.5, so a blocked
            // controller stops short of 1.5.
            EXPECT_LT(cc.transform().position().z, 2.0f - 0.5f);
        }
    }
}

TEST(CharacterController, SlidesAlongAWallHitAtFortyFiveDegrees) {
    hvtest::TestWorld tw;
    MakeFloor();
    // The wall is 1 m thick around x = 2.5, which puts the face towards the controller at x = 2.
    BoxCollider& wall = MakeBox("Wall", {2.5f, 1.5f, 0}, {1, 3, 40});
    CharacterController& cc = MakeController("Player", {0, 0.02f, 0});
    // Has to be attached before the first move to collect the hits checked below.
    MessageLog& log = cc.gameObject().AddComponent<MessageLog>();
    cc.Move({0, -0.1f, 0});
    const float speed = 4.0f;
    const Vector3 velocity = Vector3(1, 0, 1).normalized() * speed;
    Walk(tw, cc, velocity, 100);
    const Vector3 p = cc.transform().position();
    EXPECT_LT(p.x, 2.0f - 0.5f + 0.001f);  // against the wall's face, not in it
    EXPECT_GT(p.x, 1.3f);
    // The part of the motion along the wall is kept.
    EXPECT_GT(p.z, 0.9f * speed * std::cos(45.0f * Mathf::Deg2Rad) * 100 * Dt);
    EXPECT_TRUE(HasAny(cc.collisionFlags(), CollisionFlags::Sides));
    EXPECT_TRUE(cc.isGrounded());
    bool touchedWall = false;
    for (const ControllerColliderHit& hit : log.controllerHits) {
        // The log also holds contacts with other colliders such as the floor, which are skipped.
        if (hit.collider() != &wall) continue;
        touchedWall = true;
        EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
        EXPECT_EQ(hit.controller(), &cc);
        EXPECT_EQ(hit.gameObject()->name(), "Wall");
    }
    EXPECT_TRUE(touchedWall);
    // Ignoring the wall lets the controller walk through it.
    Physics::IgnoreCollision(cc, wall);
    // From about x = 1.5, another 4 m goes clean through the wall, whose far face is at x = 3.
    Walk(tw, cc, {4, 0, 0}, 50);
    EXPECT_GT(cc.transform().position().x, 4.0f);
}

TEST(CharacterController, CrouchingShrinksTheCapsuleFromTheTopAndFitsUnderALowCeiling) {
    hvtest::TestWorld tw;
    MakeFloor();
    MakeBox("Beam", {0, 2.1f, 3}, {10, 1, 2});  // underside at 1.6 m
    CharacterController& cc = MakeController("Player", {0, 0.2f, 0});
    cc.Move({0, -0.3f, 0});
    const float feet = Feet(cc);
    Walk(tw, cc, {0, 0, 3}, 60);
    EXPECT_LT(cc.transform().position().z, 2.0f - 0.5f + 0.001f);  // standing: stopped by the beam
    EXPECT_NEAR(Feet(cc), feet, 1e-3f);

    // Both calls are needed to keep the feet in place. The capsule bottom is the centre minus half
    // the height: 0 - 1.0 when standing and -0.3 - 0.7 when crouched, both -1.0. The height alone
    // would lift the feet by 0.3 m.
    cc.setHeight(1.4f);
    cc.setCenter({0, -0.3f, 0});
    EXPECT_NEAR(Feet(cc), feet, 1e-3f);
    EXPECT_NEAR(cc.bounds().max().y, feet + 1.4f, 1e-3f);
    // Others' rays see the smaller capsule at once.
    EXPECT_FALSE(Physics::Raycast({3, 1.6f, cc.transform().position().z}, Vector3::left(), 5.0f));
    // No Step is made between the resize and these rays. The top is at 1.4 m plus the skin width,
    // so the ray at 1.4 m still hits and the one at 1.6 m passes over.
    EXPECT_TRUE(Physics::Raycast({3, 1.4f, cc.transform().position().z}, Vector3::left(), 5.0f));
    Walk(tw, cc, {0, 0, 3}, 60);
    EXPECT_GT(cc.transform().position().z, 4.5f);  // crouched: under and past the beam
    EXPECT_NEAR(Feet(cc), feet, 0.01f);

    // Standing up needs headroom. The beam ends at z = 4, and the controller is already past 4.5.
    cc.setHeight(2.0f);
    cc.setCenter({0, 0, 0});
    EXPECT_NEAR(cc.bounds().max().y, feet + 2.0f, 1e-3f);
}

TEST(CharacterController, SimpleMoveFallsLandsAndWalks) {
    hvtest::TestWorld tw;
    MakeFloor();
    CharacterController& cc = MakeController("Player", {0, 2.0f, 0});
    ASSERT_TRUE(tw.StepUntil(
            [&] {
                // SimpleMove applies the fall by itself: a zero speed is passed, and the
                // controller still has to come down within the 2 second limit.
                cc.SimpleMove({0, 0, 0});
                return cc.isGrounded();
            },
            2.0));
    EXPECT_NEAR(Feet(cc), cc.skinWidth(), 0.02f);
    EXPECT_GT(tw->time().time, 0.5);  // a 2 m fall takes ~0.64 s
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(cc.SimpleMove({0, 0, 2}));
        tw.Step(1);
    }
    EXPECT_NEAR(cc.transform().position().z, 2.0f, 0.05f);
}

TEST(CharacterController, ControllersBlockEachOtherAndDisabledOnesDoNotMove) {
    hvtest::TestWorld tw;
    MakeFloor();
    CharacterController& a = MakeController("A", {0, 0.02f, 0});
    CharacterController& b = MakeController("B", {0, 0.02f, 3});
    a.Move({0, -0.1f, 0});
    Walk(tw, a, {0, 0, 4}, 40);
    // Two capsules of radius 0.5 touch when their centres are 1 m apart, so A has to stop at z =
    // 2.
    EXPECT_LT(a.transform().position().z, 3.0f - 1.0f + 0.001f);
    EXPECT_GT(a.transform().position().z, 1.8f);
    // A controller that others pass through (detectCollisions off) still collides itself.
    b.setDetectCollisions(false);
    Walk(tw, a, {0, 0, 4}, 40);
    EXPECT_GT(a.transform().position().z, 4.0f);
    RaycastHit hit;
    // The ray runs straight through the middle of B. It may hit nothing, and then hit must not be
    // read, hence the test of found first.
    const bool found = Physics::Raycast({5, 1, 3}, Vector3::left(), hit, 10.0f, Physics::AllLayers);
    EXPECT_TRUE(!found || hit.collider() != &b);  // queries pass through it too
}

TEST(CharacterController, MoveIsRefusedWhileDisabledAndPushesOutOfOverlaps) {
    hvtest::TestWorld tw;
    MakeFloor();
    CharacterController& cc = MakeController("Player", {0, 0.02f, 0});
    cc.setEnabled(false);
    // A refused move reports no contact and leaves the position unchanged. Rays also miss the
    // capsule until it is enabled again.
    EXPECT_EQ(cc.Move({1, 0, 0}), CollisionFlags::None);
    EXPECT_NEAR(cc.transform().position().x, 0.0f, 1e-6f);
    EXPECT_FALSE(Physics::Raycast({-5, 1, 0}, Vector3::right(), 10.0f));
    cc.setEnabled(true);
    EXPECT_TRUE(Physics::Raycast({-5, 1, 0}, Vector3::right(), 10.0f));
    // Teleported half into a crate: the next move pushes it out.
    MakeBox("Crate", {1.0f, 1, 0}, {1, 2, 1});
    // The transform is at the capsule's middle, hence the height of 1.02. At x = 0.3 the capsule
    // reaches 0.8, which is 0.3 m inside the crate face at 0.5, so being pushed clear means x of
    // about 0.
    cc.transform().setPosition({0.3f, 1.02f, 0});
    cc.Move({0, -0.1f, 0});
    EXPECT_LT(cc.transform().position().x, 0.0f + 0.001f);
    // Motions below minMoveDistance do nothing.
    const Vector3 before = cc.transform().position();
    cc.setMinMoveDistance(0.01f);
    // The 0.005 m step is below the limit of 0.01 set just before, so it has to be dropped.
    cc.Move({0.005f, 0, 0});
    EXPECT_NEAR(cc.transform().position().x, before.x, 1e-6f);
}

TEST(CharacterController, SnapsDownStairsButFallsOffALedge) {
    for (float stick : {10.0f, 0.0f}) {
        SCOPED_TRACE(stick);
        hvtest::TestWorld tw;
        MakeFloor();
        // Four 0.2 m steps going down along +z, from a 1 m landing to the floor.
        MakeBox("Landing", {0, 0.5f, -2}, {4, 1, 4});
        for (int i = 0; i < 4; ++i) {
            // Gives tops at 0.8, 0.6, 0.4 and 0.2. Each stair is a full block standing on the
            // floor and 0.5 m deep, so the flight covers z from 0 to 2 and ends with another 0.2 m
            // drop.
            const float top = 0.8f - 0.2f * float(i);
            MakeBox("Stair" + std::to_string(i), {0, top * 0.5f, 0.25f + 0.5f * float(i)}, {4, top, 0.5f});
        }
        CharacterController& cc = MakeController("Player", {0, 1.2f, -2});
        cc.Move({0, -0.3f, 0});
        ASSERT_TRUE(cc.isGrounded());
        int airborneFrames = 0;
        Walk(tw, cc, {0, 0, 2}, 150, stick, [&](int) { airborneFrames += cc.isGrounded() ? 0 : 1; });
        EXPECT_EQ(airborneFrames, 0);
        EXPECT_NEAR(Feet(cc), cc.skinWidth(), 0.02f);
        EXPECT_GT(cc.transform().position().z, 3.5f);
    }
    // Off a 1 m ledge there is nothing to snap to: airborne until the floor.
    hvtest::TestWorld tw;
    MakeFloor();
    MakeBox("Ledge", {0, 0.5f, -2}, {4, 1, 4});
    CharacterController& cc = MakeController("Player", {0, 1.2f, -2});
    cc.Move({0, -0.3f, 0});
    ASSERT_TRUE(cc.isGrounded());
    int airborneFrames = 0;
    float fallSpeed = 0.0f;
    for (int i = 0; i < 120; ++i) {
        // Adds up gravity by hand, since Move applies only what it is given. The speed returns to
        // zero on the ground, so each fall starts from rest.
        fallSpeed = cc.isGrounded() ? 0.0f : fallSpeed - 9.81f * Dt;
        cc.Move({0, (cc.isGrounded() ? -0.1f : fallSpeed * Dt), 2.0f * Dt});
        tw.Step(1);
        airborneFrames += cc.isGrounded() ? 0 : 1;
    }
    // Falling 1 m takes about 0.45 s, well over 10 frames, so snapping straight to the floor would
    // fail here.
    EXPECT_GT(airborneFrames, 10);
    EXPECT_TRUE(cc.isGrounded());
    EXPECT_NEAR(Feet(cc), cc.skinWidth(), 0.02f);
}
