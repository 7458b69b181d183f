#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/core/EventHandler.h"
#include "tests/game/player/MovementRig.h"

using namespace game;
using namespace movementtest;

namespace {

float FlatSpeed(const Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

}  // namespace

TEST(FirstPersonMovement, WalkAndRunSpeedsFollowInputAndWeaponWeight) {
    struct Case {
        const char* name;
        bool isMobile;
        float horizontal, vertical;
        bool runKey;
        int weight;
        PlayerState state;
        float speed;  // m/s over the ground
    };
    for (const Case& c : {
                 Case{"touch walk", true, 0, 0.5f, false, 1, PlayerState::Walking, 0.5f * 3.5f},
                 Case{"touch run", true, 0, 1, false, 1, PlayerState::Running, 7.0f},
                 Case{"touch run, weight 3", true, 0, 1, false, 3, PlayerState::Running, 5.0f},
                 Case{"touch walk, weight 3 (minimum 2)", true, 0, 0.8f, false, 3, PlayerState::Walking, 0.8f * 2.0f},
                 Case{"touch sideways is Idle", true, 1, 0, false, 1, PlayerState::Idle, 3.5f},
                 Case{"desktop walk", false, 0, 1, false, 0, PlayerState::Walking, 4.5f},
                 Case{"desktop run with shift", false, 0, 1, true, 0, PlayerState::Running, 8.0f},
                 Case{"desktop backwards", false, 0, -1, true, 0, PlayerState::Idle, 4.5f},
                 Case{"diagonal input is normalised", false, 1, 1, false, 0, PlayerState::Walking, 4.5f},
         }) {
        SCOPED_TRACE(c.name);
        RigOptions options;
        options.isMobile = c.isMobile;
        MovementRig rig({}, options);
        rig.controller->WeaponWeight = c.weight;
        if (c.runKey) rig.input->Press(KeyCode::LeftShift);
        rig.Axes(c.horizontal, c.vertical);
        rig.tw.StepSeconds(0.5);
        const Vector3 before = rig.Position();
        rig.tw.Step(50);  // 1 s
        EXPECT_EQ(rig.controller->State, c.state);
        EXPECT_NEAR(FlatSpeed(rig.Position() - before), c.speed, 0.05f);
        EXPECT_NEAR(FlatSpeed(rig.controller->Movement().velocity), c.speed, 0.05f);
        EXPECT_TRUE(rig.controller->isGrounded());
        EXPECT_EQ(rig.controller->Movement().running, c.state == PlayerState::Running);
        EXPECT_EQ(rig.controller->RunFov > 7.0f, c.state == PlayerState::Running);
    }
}

TEST(FirstPersonMovement, CrouchLowersCapsuleAndCameraAndWaitsForRoomToStandUp) {
    // A low roof (its underside 1.7 m up) over z = 3..7: room for a crouched player, not for a standing one.
    MovementRig rig([] { MakeBlock("Roof", {0.0f, 2.2f, 5.0f}, {6.0f, 1.0f, 4.0f}); });
    const float cameraStanding = rig.controller->CameraRoot->localPosition().y;
    rig.input->Press(KeyCode::C);
    rig.tw.StepSeconds(1.0);
    ASSERT_TRUE(rig.controller->Crounching);
    EXPECT_EQ(rig.controller->State, PlayerState::Crouching);
    EXPECT_FLOAT_EQ(rig.controller->characterController()->height(), hv_FirstPersonController::CrouchHeight);
    EXPECT_NEAR(rig.controller->CameraRoot->localPosition().y, hv_FirstPersonController::CrouchCameraHeight, 0.01f);
    EXPECT_GT(cameraStanding, 0.6f);

    // A crouched player cannot jump.
    rig.input->Tap(KeyCode::Space);
    rig.tw.StepSeconds(0.5);
    EXPECT_TRUE(rig.controller->isGrounded());
    EXPECT_FALSE(rig.controller->m_Jumping);

    // Under the roof, letting go of the key keeps the player crouched.
    rig.Axes(0.0f, 1.0f);
    ASSERT_TRUE(rig.Until([&] { return rig.Position().z > 5.0f; }));
    EXPECT_NEAR(FlatSpeed(rig.controller->Velocity), 2.0f, 0.05f);  // crouch speed 2.5 - weight 1
    rig.Stop();
    rig.input->Release(KeyCode::C);
    rig.tw.StepSeconds(1.0);
    EXPECT_TRUE(rig.controller->Crounching);
    EXPECT_FLOAT_EQ(rig.controller->characterController()->height(), hv_FirstPersonController::CrouchHeight);
    EXPECT_LT(rig.Height(), 1.2f);

    // Out from under it the player stands up by itself.
    rig.Axes(0.0f, 1.0f);
    ASSERT_TRUE(rig.Until([&] { return !rig.controller->Crounching; }));
    EXPECT_GT(rig.Position().z, 7.0f);
    rig.Stop();
    rig.tw.StepSeconds(1.0);
    EXPECT_FLOAT_EQ(rig.controller->characterController()->height(), hv_FirstPersonController::StandingHeight);
    EXPECT_NEAR(rig.controller->CameraRoot->localPosition().y, cameraStanding, 0.01f);
    EXPECT_EQ(rig.controller->State, PlayerState::Idle);
}

TEST(FirstPersonMovement, JumpRisesAboutOneMetreAndLandsHarmlessly) {
    MovementRig rig;
    const float ground = rig.Height();
    float peak = ground;
    bool sawJumping = false;
    rig.input->Tap(KeyCode::Space);
    rig.tw.Step(2);
    EXPECT_TRUE(rig.controller->m_Jumping);
    ASSERT_TRUE(rig.Until([&] {
        peak = std::max(peak, rig.Height());
        sawJumping = sawJumping || rig.controller->State == PlayerState::Jumping;
        return rig.controller->isGrounded();
    }));
    EXPECT_TRUE(sawJumping);
    // v^2 / (2 g multiplier) = 6.3^2 / (2 * 9.81 * 2)
    EXPECT_NEAR(peak - ground, 1.01f, 0.08f);
    EXPECT_EQ(rig.controller->State, PlayerState::Idle);
    EXPECT_TRUE(rig.health->hits.empty());

    // A press within JumpMinRate (0.82 s) of the previous jump (the airtime took 0.64 s) is not kept.
    rig.input->Tap(KeyCode::Space);
    rig.tw.Step(3);
    EXPECT_FALSE(rig.controller->m_Jumping);
    EXPECT_FALSE(rig.controller->m_Jump);
    rig.tw.StepSeconds(0.3);
    rig.input->Tap(KeyCode::Space);
    rig.tw.Step(3);
    EXPECT_TRUE(rig.controller->m_Jumping);
}

TEST(FirstPersonMovement, JumpPressedInTheAirIsCarriedOutOnLanding) {
    // Off a 1.5 m ledge at z = 2: the jump pressed during the drop goes off at the first step on the floor.
    MovementRig rig([] { MakeBlock("Ledge", {0.0f, 0.75f, 0.0f}, {4.0f, 1.5f, 4.0f}); }, {{0.0f, 2.6f, 0.0f}});
    rig.tw.StepSeconds(1.0);
    rig.Axes(0.0f, 1.0f);
    ASSERT_TRUE(rig.Until([&] { return !rig.controller->isGrounded(); }));
    rig.Stop();
    rig.input->Tap(KeyCode::Space);
    rig.tw.Step(2);
    EXPECT_TRUE(rig.controller->m_Jump);
    ASSERT_TRUE(rig.Until([&] { return rig.controller->m_Jumping; }));
    EXPECT_LT(rig.Height(), 1.3f);
    EXPECT_FALSE(rig.controller->m_Jump);
}

TEST(FirstPersonMovement, FallDamageFollowsTheDropHeight) {
    struct Case {
        float drop;  // m from the ledge's top to the floor
        float damage;
        float dt = hvtest::TestWorld::DefaultDt;  // frame time: landings between two frames count as well
    };
    // A drop of 1 m lasts less than 0.4 s; up to SafeFallDistance (3) nothing; DeathFallDistance (15) deals 100.
    for (const Case& c : {Case{1.0f, 0.0f}, Case{2.9f, 0.0f}, Case{3.0f, 0.0f}, Case{7.5f, 50.0f}, Case{15.0f, 100.0f},
                          Case{22.5f, 150.0f}, Case{7.5f, 50.0f, 0.05f}, Case{7.5f, 50.0f, 0.013f}}) {
        SCOPED_TRACE(std::to_string(c.drop) + " m, frames of " + std::to_string(c.dt) + " s");
        MovementRig rig(
                [&] {
                    MakeBlock("Ledge", {0.0f, c.drop * 0.5f, 0.0f}, {4.0f, c.drop, 4.0f});
                },
                {{0.0f, c.drop + 1.1f, 0.0f}, 0.0f, true, "Untagged", c.dt});
        ASSERT_NEAR(rig.Height(), c.drop + 1.08f, 0.02f);
        rig.Axes(0.0f, 1.0f);
        ASSERT_TRUE(rig.Until([&] { return !rig.controller->isGrounded(); }));
        rig.Stop();
        ASSERT_TRUE(rig.Until([&] { return rig.controller->isGrounded(); }));
        rig.tw.Step(2);
        if (c.damage == 0.0f) {
            EXPECT_TRUE(rig.health->hits.empty());
            continue;
        }
        ASSERT_EQ(rig.health->hits.size(), 1u);
        const DamageData& hit = rig.health->hits[0];
        // Within a point: the capsule's round bottom slides about 0.1 m down the ledge's edge before it leaves.
        EXPECT_NEAR(hit.Damage, c.damage, 1.0f);
        EXPECT_EQ(hit.Cause, DamageCause::FallDamage);
        EXPECT_EQ(hit.GunID, hv_FirstPersonController::FallWeaponID);
        EXPECT_EQ(hit.From, hv_NetworkHelper::LocalName());
        EXPECT_FALSE(hit.isHeadShot);
        // The origin lies 5 m below and 1 m behind the player.
        EXPECT_NEAR(rig.Height() - hit.Direction.y, 5.0f, 0.01f);
    }
}

TEST(FirstPersonMovement, PeakOfAnEarlierAirtimeNeverCountsForALandingWhileRising) {
    // A strong jump (12 m/s) against a 3.7 m ledge: the capsule is put on the ledge while still rising, more than
    // 0.4 s after take-off. The fall is measured from this airtime's own peak, not from one left over.
    MovementRig rig([] { MakeBlock("Ledge", {0.0f, 1.85f, 3.0f}, {4.0f, 3.7f, 4.0f}); });
    rig.controller->m_JumpSpeed = 12.0f;
    rig.controller->HigherPointOnJump = 40.0f;  // the top of an earlier jump
    rig.Axes(0.0f, 1.0f);
    rig.tw.StepSeconds(0.1);
    rig.input->Tap(KeyCode::Space);
    rig.tw.Step(2);
    ASSERT_TRUE(rig.controller->m_Jumping);
    int direction = 0;
    ASSERT_TRUE(rig.Until([&] {
        if (!rig.controller->isGrounded()) direction = rig.controller->JumpDirection;
        return rig.controller->isGrounded();
    }));
    EXPECT_EQ(direction, 1);
    EXPECT_GT(rig.Height(), 4.7f);
    EXPECT_TRUE(rig.health->hits.empty());
}

TEST(FirstPersonMovement, FirstLandingOfALifeAndDisabledFallDamageNeverHurt) {
    for (bool fallDamage : {true, false}) {
        SCOPED_TRACE(fallDamage);
        // Spawned 10 m above the floor: the first landing.
        MovementRig rig({}, {{0.0f, 11.0f, 0.0f}});
        EXPECT_TRUE(rig.health->hits.empty());
        rig.controller->FallDamage = fallDamage;
        rig.root->transform().setPosition({0.0f, 11.0f, 0.0f});  // a second drop of the same height
        rig.tw.Step(1);
        ASSERT_TRUE(rig.Until([&] { return rig.controller->isGrounded(); }));
        EXPECT_EQ(rig.health->hits.size(), fallDamage ? 1u : 0u);
    }
}

TEST(FirstPersonMovement, BeforeTheMatchStartsInputIsIgnoredButGravityActs) {
    MovementRig rig;
    rig.controller->isControlable = false;
    rig.root->transform().setPosition({0.0f, 2.0f, 0.0f});
    rig.Axes(0.0f, 1.0f);
    rig.input->Press(KeyCode::C);
    rig.input->Tap(KeyCode::Space);
    rig.tw.StepSeconds(1.0);
    EXPECT_NEAR(rig.Position().z, 0.0f, 1e-3f);
    EXPECT_NEAR(rig.Height(), 1.08f, 0.02f);  // settled on the floor
    EXPECT_FALSE(rig.controller->m_Jumping);
    EXPECT_FALSE(rig.controller->Crounching);
    EXPECT_EQ(rig.controller->speed(), 0.0f);

    hv_EventHandler::CallOnMatchStart();
    rig.tw.StepSeconds(0.5);
    EXPECT_TRUE(rig.controller->isControlable);
    EXPECT_GT(rig.Position().z, 0.5f);
    EXPECT_TRUE(rig.controller->Crounching);
}

TEST(FirstPersonMovement, RoundEndFreezesTheController) {
    MovementRig rig;
    rig.Axes(0.0f, 1.0f);
    rig.tw.StepSeconds(0.3);
    hv_EventHandler::OnRoundEndEvent();
    const Vector3 frozen = rig.Position();
    rig.tw.StepSeconds(0.5);
    EXPECT_TRUE(rig.controller->Finish);
    EXPECT_NEAR((rig.Position() - frozen).magnitude(), 0.0f, 1e-4f);
}

TEST(FirstPersonMovement, LookTurnsBodyAndHeadWithPitchHeldWithinNinetyDegrees) {
    MovementRig rig;
    MouseLook& look = rig.controller->m_MouseLook;
    look.Sensitivity = 2.0f;
    rig.input->SetAxis("Mouse X", 10.0f);
    rig.tw.Step(1);
    rig.input->SetAxis("Mouse X", 0.0f);
    rig.tw.Step(1);
    EXPECT_NEAR(rig.root->transform().eulerAngles().y, 20.0f, 0.01f);
    EXPECT_NEAR(rig.controller->HeatRoot->localRotation().x, 0.0f, 1e-5f);

    // Looking far up stops at straight up (pitch -90); the body does not tilt.
    rig.input->SetAxis("Mouse Y", 20.0f);
    rig.tw.Step(5);
    rig.input->SetAxis("Mouse Y", 0.0f);
    const Vector3 view = rig.controller->HeatRoot->forward();
    EXPECT_NEAR(view.y, 1.0f, 1e-3f);
    EXPECT_NEAR(rig.root->transform().up().y, 1.0f, 1e-5f);

    // Inverted vertical look turns the other way.
    look.InvertVertical = true;
    rig.input->SetAxis("Mouse Y", 10.0f);
    rig.tw.Step(1);
    rig.input->SetAxis("Mouse Y", 0.0f);
    EXPECT_LT(rig.controller->HeatRoot->forward().y, 1.0f - 1e-3f);
}

TEST(FirstPersonMovement, HeadBobsWhileWalkingAndComesToRestWhenStopped) {
    MovementRig rig;
    engine::Transform* head = rig.controller->HeatRoot->Find("Head");
    ASSERT_NE(head, nullptr);
    const Vector3 rest = head->localPosition();
    rig.Axes(0.0f, 1.0f);
    float sway = 0.0f;
    float rise = 0.0f;
    for (int i = 0; i < 150; ++i) {
        rig.tw.Step(1);
        sway = std::max(sway, std::fabs(head->localPosition().x - rest.x));
        rise = std::max(rise, head->localPosition().y - rest.y);
    }
    EXPECT_GT(sway, 0.03f);
    EXPECT_GT(rise, 0.02f);
    rig.Stop();
    rig.tw.StepSeconds(8.0);
    EXPECT_LT(std::fabs(head->localPosition().y - rest.y), 0.01f);
}
