/*
 * Checks quaternion rotations mostly by what they do to vectors, or by the angle between two
 * rotations, because q and -q stand for the same rotation and comparing components would reject
 * equal results. The cases fix the conventions the rest depends on: degrees, a left-handed frame
 * with z forward and y up, Euler order z then x then y, and products applied right to left.
 * Degenerate input such as zero vectors, zero quaternions, vertical directions and gimbal lock has
 * a defined result of its own.
 */
#include <gtest/gtest.h>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "tests/engine/math/MathTestUtil.h"

namespace engine {
namespace {

using testutil::Near;
using testutil::SameAngle;
using testutil::SameRot;

TEST(Quaternion, EulerFollowsLeftHandedDegreeConvention) {
    struct Case {
        Vector3 euler;
        Vector3 in;
        Vector3 out;
    };
    // Quarter and half turns carry one axis exactly onto another, so a flipped sign or swapped
    // axis shows up as an entirely wrong direction instead of a small error.
    const Case cases[] = {
            {{0, 90, 0}, Vector3::forward(), Vector3::right()},  // yaw right
            {{0, -90, 0}, Vector3::forward(), Vector3::left()},
            {{-90, 0, 0}, Vector3::forward(), Vector3::up()},  // pitch up is negative x
            {{90, 0, 0}, Vector3::forward(), Vector3::down()},
            {{0, 0, 90}, Vector3::right(), Vector3::up()},  // roll
            {{0, 0, 90}, Vector3::up(), Vector3::left()},
            {{0, 180, 0}, Vector3::forward(), Vector3::back()},
            {{0, 90, 0}, Vector3::right(), Vector3::back()},
    };
    for (const Case& c : cases) EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.in, c.out)) << c.euler << " * " << c.in;
}

TEST(Quaternion, EulerAppliesZThenXThenY) {
    const Vector3 angles{30, 50, 70};
    // The rightmost factor acts first, so this spells out roll about z, then pitch about x, then
    // yaw about y. Three different non-zero angles make any other order give a different rotation.
    const Quaternion expected = Quaternion::AngleAxis(angles.y, Vector3::up()) *
                                Quaternion::AngleAxis(angles.x, Vector3::right()) *
                                Quaternion::AngleAxis(angles.z, Vector3::forward());
    EXPECT_TRUE(SameRot(Quaternion::Euler(angles), expected));
    // Yaw 90 then pitch 90 (pitch first in the product's order): forward -> down, regardless of yaw.
    EXPECT_TRUE(Near(Quaternion::Euler(90, 90, 0) * Vector3::forward(), Vector3::down()));
    EXPECT_TRUE(Near(Quaternion::Euler(0, 90, 90) * Vector3::up(),
                     Vector3::forward()));  // roll: up -> left, then yaw: left -> forward
}

TEST(Quaternion, EulerAnglesRoundTrip) {
    // Pitch stays within 89 degrees either way so that the angles can be recovered individually.
    // Past vertical the same rotation has another form: (100, 0, 0) comes back as (80, 180, 180).
    const Vector3 table[] = {
            {0, 0, 0},     {10, 20, 30},   {-10, 20, 30}, {45, 0, 0},    {0, 45, 0},    {0, 0, 45},      {89, 10, 10},
            {-89, 200, 5}, {30, 350, 270}, {80, 179, 1},  {5, -170, 60}, {60, 90, 120}, {-45, 135, -45},
    };
    for (const Vector3& e : table) {
        const Quaternion q = Quaternion::Euler(e);
        const Vector3 back = q.eulerAngles();
        EXPECT_TRUE(SameRot(Quaternion::Euler(back), q, 0.02f)) << e << " -> " << back;
        // Compared modulo 360, since an input of -10 has to come back as 350 to satisfy the range
        // check below.
        EXPECT_TRUE(SameAngle(back.x, e.x, 0.02f)) << e << " -> " << back;
        EXPECT_TRUE(SameAngle(back.y, e.y, 0.02f)) << e << " -> " << back;
        EXPECT_TRUE(SameAngle(back.z, e.z, 0.02f)) << e << " -> " << back;
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
    }
}

TEST(Quaternion, EulerAnglesAtGimbalLockStillRoundTrip) {
    // At a pitch of 90 or -90, yaw and roll turn about the same vertical axis and only their
    // combination survives. Roll is reported as 0 and yaw takes up the rest: (90, 30, 20) becomes
    // (90, 10, 0), and (-90, 10, 40) becomes (270, 50, 0).
    for (const Vector3& e : {Vector3{90, 30, 20}, Vector3{-90, 10, 40}, Vector3{270, 0, 0}}) {
        const Quaternion q = Quaternion::Euler(e);
        const Vector3 back = q.eulerAngles();
        EXPECT_TRUE(SameRot(Quaternion::Euler(back), q, 0.05f)) << e << " -> " << back;
        EXPECT_NEAR(back.z, 0, 1e-4f);
    }
    EXPECT_TRUE(Near(Quaternion::Euler(-90, 0, 0).eulerAngles(), {270, 0, 0}, 1e-2f));
}

TEST(Quaternion, AngleAxisAndBack) {
    const Quaternion q = Quaternion::AngleAxis(90, {0, 5, 0});  // axis need not be unit
    EXPECT_TRUE(Near(q * Vector3::forward(), Vector3::right()));
    float angle = 0;
    Vector3 axis;
    Quaternion::AngleAxis(120, Vector3{1, 1, 0}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 120, 1e-3f);
    EXPECT_TRUE(Near(axis, Vector3{1, 1, 0}.normalized()));
    Quaternion::identity().ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 0, 1e-4f);
    EXPECT_TRUE(Near(axis, Vector3::right()));
    // A zero axis cannot be normalised and must give no rotation instead of NaN.
    EXPECT_TRUE(SameRot(Quaternion::AngleAxis(30, Vector3::zero()), Quaternion::identity()));
}

TEST(Quaternion, LookRotationTurnsForwardOntoDirection) {
    // The directions have different lengths and include some close to vertical, but none exactly
    // vertical, where world up could no longer settle the roll.
    const Vector3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {-3, 0.5f, 2}, {0, -1, 0.01f}, {0.2f, 5, -1}};
    for (const Vector3& d : dirs) {
        const Quaternion q = Quaternion::LookRotation(d);
        EXPECT_TRUE(Near(q * Vector3::forward(), d.normalized())) << d;
        // Keeps the local up in the plane of forward and world up, on its upper side, and no roll.
        const Vector3 up = q * Vector3::up();
        EXPECT_GE(up.y, 0.0f) << d;
        // A local right axis perpendicular to world up is level, which is what having no roll
        // means.
        EXPECT_NEAR(Vector3::Dot(q * Vector3::right(), Vector3::up()), 0, 1e-4f) << d;
    }
    EXPECT_TRUE(SameRot(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0)));
    // This direction points 45 degrees upward, and looking up is a negative pitch.
    EXPECT_TRUE(SameRot(Quaternion::LookRotation({0, 1, 1}), Quaternion::Euler(-45, 0, 0)));
}

TEST(Quaternion, LookRotationGuardsDegenerateInput) {
    const Quaternion zero = Quaternion::LookRotation(Vector3::zero());
    EXPECT_TRUE(zero.isFinite());
    EXPECT_TRUE(SameRot(zero, Quaternion::identity()));
    // Looking straight up is parallel to the default up vector, so their cross product is zero and
    // gives no right axis. Only finiteness and the forward direction are checked, because the roll
    // is then a free choice.
    const Quaternion straightUp = Quaternion::LookRotation(Vector3::up());
    EXPECT_TRUE(straightUp.isFinite());
    EXPECT_TRUE(Near(straightUp * Vector3::forward(), Vector3::up()));
    // A zero up vector leaves the same gap, yet forward must still be honoured.
    const Quaternion zeroUp = Quaternion::LookRotation(Vector3::right(), Vector3::zero());
    EXPECT_TRUE(Near(zeroUp * Vector3::forward(), Vector3::right()));
}

TEST(Quaternion, LookRotationEulerRoundTrip) {
    // Yaw/pitch pairs as a camera or bot would produce them.
    for (float yaw : {0.0f, 37.0f, 90.0f, 181.0f, 300.0f})
        for (float pitch : {-80.0f, -30.0f, 0.0f, 45.0f, 85.0f}) {
            // Roll is 0 because a direction carries none: LookRotation can rebuild the full
            // rotation from forward alone only when there was no roll to lose. Pitch also stops
            // short of vertical.
            const Quaternion q = Quaternion::Euler(pitch, yaw, 0);
            const Quaternion looked = Quaternion::LookRotation(q * Vector3::forward());
            EXPECT_TRUE(SameRot(looked, q, 0.02f)) << yaw << " " << pitch;
            const Vector3 e = looked.eulerAngles();
            EXPECT_TRUE(SameAngle(e.x, pitch, 0.02f)) << e;
            EXPECT_TRUE(SameAngle(e.y, yaw, 0.02f)) << e;
            EXPECT_TRUE(SameAngle(e.z, 0, 0.02f)) << e;
        }
}

TEST(Quaternion, FromToRotation) {
    // The pairs include opposite vectors, where any perpendicular axis would do, and parallel
    // vectors of different lengths, which need no rotation at all.
    const std::pair<Vector3, Vector3> cases[] = {
            {Vector3::up(), {0, 0, 1}},       {Vector3::up(), {1, 1, 0}}, {Vector3::forward(), {0.3f, -2, 1}},
            {Vector3::up(), Vector3::down()}, {{1, 0, 0}, {-1, 0, 0}},    {{2, 0, 0}, {3, 0, 0}},
    };
    for (const auto& [from, to] : cases) {
        const Quaternion q = Quaternion::FromToRotation(from, to);
        EXPECT_TRUE(Near(q * from.normalized(), to.normalized())) << from << " -> " << to;
        // Mapping from onto to is not enough, as an extra spin about the target would still pass.
        // Requiring the rotation angle to equal the angle between the vectors leaves only the
        // shortest arc.
        EXPECT_NEAR(Quaternion::Angle(q, Quaternion::identity()), Vector3::Angle(from, to), 0.01f);
    }
    EXPECT_TRUE(SameRot(Quaternion::FromToRotation(Vector3::zero(), Vector3::up()), Quaternion::identity()));
}

TEST(Quaternion, MultiplicationComposesRightToLeft) {
    const Quaternion yaw = Quaternion::Euler(0, 90, 0);
    const Quaternion pitch = Quaternion::Euler(-90, 0, 0);
    // (yaw * pitch) * v == yaw * (pitch * v)
    const Vector3 v{0.3f, -0.2f, 1};
    EXPECT_TRUE(Near((yaw * pitch) * v, yaw * (pitch * v)));
    // Order matters: pitching first lifts forward to up, which the yaw then leaves alone. In the
    // reverse order forward goes to the right, which is the pitch axis and stays put.
    EXPECT_TRUE(Near((yaw * pitch) * Vector3::forward(), Vector3::up()));
    EXPECT_TRUE(Near((pitch * yaw) * Vector3::forward(), Vector3::right()));
    Quaternion acc = Quaternion::identity();
    // Four quarter turns add up to 360 degrees, but as a quaternion that is the negated identity,
    // so the result only matches through a comparison that accepts both signs.
    for (int i = 0; i < 4; ++i) acc *= yaw;
    EXPECT_TRUE(SameRot(acc, Quaternion::identity()));
}

TEST(Quaternion, InverseUndoesRotation) {
    const Quaternion q = Quaternion::Euler(20, 130, -40);
    const Vector3 v{1, 2, 3};
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * v), v));
    EXPECT_TRUE(SameRot(q * Quaternion::Inverse(q), Quaternion::identity()));
    // A zero quaternion has no inverse, as its squared length would be the divisor; identity is
    // expected instead.
    EXPECT_TRUE(SameRot(Quaternion::Inverse({0, 0, 0, 0}), Quaternion::identity()));
}

TEST(Quaternion, SlerpMidpointsAndClamping) {
    const Quaternion a = Quaternion::identity();
    const Quaternion b = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(SameRot(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRot(Quaternion::Slerp(a, b, 0.25f), Quaternion::Euler(0, 22.5f, 0)));
    EXPECT_TRUE(SameRot(Quaternion::Slerp(a, b, 5), b));
    EXPECT_TRUE(SameRot(Quaternion::Slerp(a, b, -1), a));
    // Without the clamp a factor of 2 carries on past b, doubling 90 degrees to 180.
    EXPECT_TRUE(SameRot(Quaternion::SlerpUnclamped(a, b, 2), Quaternion::Euler(0, 180, 0)));
    // Shortest arc: from 350 to 10 degrees of yaw passes through 0, not 180.
    EXPECT_TRUE(SameRot(Quaternion::Slerp(Quaternion::Euler(0, 350, 0), Quaternion::Euler(0, 10, 0), 0.5f), a));
    // This is the same rotation as b with the opposite sign. Interpolating towards it without
    // flipping the sign would go the long way round and reach -135 degrees at the midpoint instead
    // of 45.
    const Quaternion neg{-b.x, -b.y, -b.z, -b.w};
    EXPECT_TRUE(SameRot(Quaternion::Slerp(a, neg, 0.5f), Quaternion::Euler(0, 45, 0)));
    // The midpoint is where a normalised component blend and Slerp agree by symmetry; at 0.25 such
    // a blend would give about 21.6 degrees rather than 22.5.
    EXPECT_TRUE(SameRot(Quaternion::Lerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0), 0.05f));
    // Slerp divides by the sine of the angle between its inputs, which is almost zero here, so
    // nearly equal rotations need another path to stay finite.
    const Quaternion nearly = Quaternion::Euler(0, 0.01f, 0);
    EXPECT_TRUE(Quaternion::Slerp(a, nearly, 0.5f).isFinite());
}

TEST(Quaternion, RotateTowardsStepsByDegrees) {
    const Quaternion from = Quaternion::identity();
    const Quaternion to = Quaternion::Euler(0, 100, 0);
    const Quaternion step = Quaternion::RotateTowards(from, to, 30);
    EXPECT_NEAR(Quaternion::Angle(from, step), 30, 1e-2f);
    EXPECT_TRUE(SameRot(step, Quaternion::Euler(0, 30, 0)));
    EXPECT_TRUE(SameRot(Quaternion::RotateTowards(from, to, 500), to));
    Quaternion q = from;
    // Six steps reach 90 degrees, the seventh has only 10 left and stops at the target, and the
    // last three must not move past it.
    for (int i = 0; i < 10; ++i) q = Quaternion::RotateTowards(q, to, 15);
    EXPECT_TRUE(SameRot(q, to));
}

TEST(Quaternion, AngleIsPreciseForSmallAngles) {
    // The cosine of half this angle is about 1 - 9.5e-8, barely more than one float step below 1.
    // Taking acos of the dot product would give roughly 0.056 degrees, far outside the tolerance.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 0.05f, 0)), 0.05f, 1e-4f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(10, 0, 0), Quaternion::Euler(40, 0, 0)), 30, 1e-3f);
    // The angle is that of the shorter way round, so a 270 degree yaw counts as 90.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 270, 0)), 90, 1e-3f);
}

TEST(Quaternion, NormalizeAndEquality) {
    Quaternion q{0, 2, 0, 2};
    q.Normalize();
    EXPECT_NEAR(Quaternion::Dot(q, q), 1, 1e-6f);
    // A zero quaternion has no direction to keep, so normalising it gives identity instead of
    // dividing by zero.
    EXPECT_TRUE(Quaternion::Normalize({0, 0, 0, 0}) == Quaternion::identity());
    // Equality has a tolerance: these two yaws are different floats but count as equal, while a
    // whole degree apart does not.
    EXPECT_TRUE(Quaternion::Euler(0, 45, 0) == Quaternion::Euler(0, 45.00001f, 0));
    EXPECT_TRUE(Quaternion::Euler(0, 45, 0) != Quaternion::Euler(0, 46, 0));
}

}  // namespace
}  // namespace engine
