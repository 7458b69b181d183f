#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/maps/MapLoader.h"
#include "engine/maps/MapMarkerComponent.h"
#include "game/player/JumpPlatform.h"
#include "game/player/Ladder.h"
#include "game/player/MovementMapObjects.h"
#include "tests/game/player/MovementRig.h"

using namespace game;
using namespace movementtest;

namespace {

// A 3 m platform over x = 8..14, z = 8..14 with a ladder on its west face, climbed facing +x (as in Arena).
void PlatformWithLadder() {
    MakeBlock("Platform", {11.0f, 1.5f, 11.0f}, {6.0f, 3.0f, 6.0f});
    GameObject& ladder = GameObject::Create("PlatformLadder");
    ladder.transform().SetPositionAndRotation({7.7f, 0.0f, 11.0f}, engine::Quaternion::Euler(-90.0f, 90.0f, 0.0f));
    hv_Ladder::Build(ladder, 3.0f, 0.8f, 0.2f);
}

RigOptions BeforeTheLadder() {
    RigOptions options;
    options.spawn = {4.0f, 1.1f, 11.0f};
    options.yaw = 90.0f;
    return options;
}

bool Settled(const hv_FirstPersonController& c) { return !c.isClimbing && !c.MoveToStarted && c.isGrounded(); }

void PadAt(Vector3 position, float force) {
    GameObject& pad = GameObject::Create("JumpPad");
    pad.transform().setPosition(position);
    auto& volume = pad.AddComponent<engine::BoxCollider>();
    volume.setSize({2.0f, 0.5f, 2.0f});
    volume.setIsTrigger(true);
    pad.AddComponent<hv_JumpPlatform>().JumpForce = force;
}

}  // namespace

TEST(Ladder, ClimbUpLeaveAtTheTopThenClimbDown) {
    MovementRig rig(PlatformWithLadder, BeforeTheLadder());
    rig.Axes(0.0f, 1.0f);
    ASSERT_TRUE(rig.Until([&] { return rig.controller->isClimbing; }));
    EXPECT_EQ(rig.controller->State, PlayerState::Climbing);
    EXPECT_TRUE(rig.controller->Movement().onLadder);
    // Climbing up to the top trigger, then snapped onto the platform.
    float highest = 0.0f;
    ASSERT_TRUE(rig.Until([&] {
        highest = std::max(highest, rig.Height());
        return !rig.controller->isClimbing;
    }));
    EXPECT_GT(highest, 2.0f);
    rig.Stop();
    ASSERT_TRUE(rig.Until([&] { return Settled(*rig.controller); }));
    EXPECT_NEAR(rig.Height(), 4.08f, 0.03f);
    EXPECT_GT(rig.Position().x, 8.5f);
    // The body turned to face the ladder (+x) while on it.
    EXPECT_GT(rig.root->transform().forward().x, 0.95f);

    // Back over the edge (after the ladder's 1.5 s pause): onto the ladder again, down to the floor.
    rig.tw.StepSeconds(1.5);
    rig.Axes(0.0f, -1.0f);
    ASSERT_TRUE(rig.Until([&] { return rig.controller->isClimbing; }));
    ASSERT_TRUE(rig.Until([&] { return !rig.controller->isClimbing; }, 8.0));
    rig.Stop();
    ASSERT_TRUE(rig.Until([&] { return Settled(*rig.controller); }));
    EXPECT_NEAR(rig.Height(), 1.08f, 0.03f);
    EXPECT_LT(rig.Position().x, 8.0f);
    EXPECT_EQ(rig.controller->State, PlayerState::Idle);
    EXPECT_TRUE(rig.health->hits.empty());
}

TEST(Ladder, JumpingOffPushesAwayAndTheLadderWaitsBeforeCatchingAgain) {
    MovementRig rig(PlatformWithLadder, BeforeTheLadder());
    rig.Axes(0.0f, 1.0f);
    ASSERT_TRUE(rig.Until([&] { return rig.controller->isClimbing; }));
    rig.tw.Step(2);
    ASSERT_TRUE(rig.Until([&] { return !rig.controller->MoveToStarted; }));  // the snap onto the ladder
    rig.tw.StepSeconds(0.5);
    const Vector3 onLadder = rig.Position();
    rig.Stop();
    rig.input->Tap(KeyCode::Space);
    rig.tw.Step(3);
    EXPECT_FALSE(rig.controller->isClimbing);
    EXPECT_FALSE(rig.controller->m_Jump);  // the press that let go is no jump at the next landing
    // Pushed away from the ladder (-x), not along world +z.
    EXPECT_LT(rig.Position().x, onLadder.x - 0.3f);
    EXPECT_NEAR(rig.Position().z, onLadder.z, 0.05f);

    // Back into the bottom trigger within 1.5 s: not caught.
    ASSERT_TRUE(rig.Until([&] { return rig.controller->isGrounded(); }));
    rig.Axes(0.0f, -1.0f);
    rig.tw.StepSeconds(0.3);
    rig.Axes(0.0f, 1.0f);
    rig.tw.StepSeconds(0.5);
    EXPECT_FALSE(rig.controller->isClimbing);
    EXPECT_GT(rig.Position().x, 7.0f);
    // Out and in again later: caught.
    rig.Axes(0.0f, -1.0f);
    rig.tw.StepSeconds(0.6);
    rig.Axes(0.0f, 1.0f);
    EXPECT_TRUE(rig.Until([&] { return rig.controller->isClimbing; }, 2.0));
    EXPECT_TRUE(rig.health->hits.empty());
}

TEST(Ladder, ClimbingDownALongLadderIsNoFall) {
    // A 6 m tower ladder (as in Outpost): the climb down from the middle point (4.7 m) must not count as a fall
    // from there, nor may the peak of an earlier high jump count for the climb up.
    MovementRig rig(
            [] {
                MakeBlock("Tower", {11.0f, 3.0f, 11.0f}, {6.0f, 6.0f, 6.0f});
                GameObject& ladder = GameObject::Create("TowerLadder");
                ladder.transform().SetPositionAndRotation({7.7f, 0.0f, 11.0f},
                                                          engine::Quaternion::Euler(-90.0f, 90.0f, 0.0f));
                hv_Ladder::Build(ladder, 6.0f, 0.8f, 0.2f);
            },
            BeforeTheLadder());
    rig.controller->HigherPointOnJump = 40.0f;  // left over from an earlier airtime
    rig.Axes(0.0f, 1.0f);
    ASSERT_TRUE(rig.Until([&] { return rig.controller->isClimbing; }));
    ASSERT_TRUE(rig.Until([&] { return !rig.controller->isClimbing; }, 10.0));
    rig.Stop();
    ASSERT_TRUE(rig.Until([&] { return Settled(*rig.controller); }));
    EXPECT_NEAR(rig.Height(), 7.08f, 0.03f);
    rig.tw.StepSeconds(1.5);
    rig.Axes(0.0f, -1.0f);
    ASSERT_TRUE(rig.Until([&] { return rig.controller->isClimbing; }));
    ASSERT_TRUE(rig.Until([&] { return !rig.controller->isClimbing; }, 10.0));
    rig.Stop();
    ASSERT_TRUE(rig.Until([&] { return Settled(*rig.controller); }));
    EXPECT_NEAR(rig.Height(), 1.08f, 0.03f);
    EXPECT_TRUE(rig.health->hits.empty());
}

TEST(JumpPad, LaunchesAndTheLandingAfterTheLaunchNeverHurts) {
    struct Case {
        const char* name;
        float ledge;  // height the player drops from onto the pad (0: walks onto it)
        float dt = hvtest::TestWorld::DefaultDt;
    };
    // Dropping onto the pad is a landing of its own; the immunity is for the landing that ends the launch.
    for (const Case& c : {Case{"walk onto the pad", 0.0f}, Case{"drop onto the pad", 2.5f},
                          Case{"drop onto the pad, landing and launch within one frame", 2.5f, 0.05f}}) {
        SCOPED_TRACE(c.name);
        const float ledge = c.ledge;
        RigOptions options;
        options.spawn = {0.0f, ledge + 1.1f, 0.0f};
        options.dt = c.dt;
        MovementRig rig(
                [ledge] {
                    if (ledge > 0.0f) MakeBlock("Ledge", {0.0f, ledge * 0.5f, 0.0f}, {4.0f, ledge, 4.0f});
                    PadAt({0.0f, 0.25f, 5.0f}, 25.0f);  // peak near 16 m
                },
                options);
        rig.Axes(0.0f, 1.0f);
        ASSERT_TRUE(rig.Until([&] { return rig.controller->m_Jumping && rig.Height() > 3.0f; }));
        EXPECT_EQ(rig.controller->State, PlayerState::Running);  // forward input in the air overrides Jumping
        float peak = 0.0f;
        ASSERT_TRUE(rig.Until([&] {
            peak = std::max(peak, rig.Height());
            return rig.controller->isGrounded();
        }));
        EXPECT_GT(peak, 15.0f);
        EXPECT_GT(rig.Position().z, 8.0f);  // carried forward by air control, off the pad
        EXPECT_FALSE(rig.controller->JumpInmune);
        EXPECT_TRUE(rig.health->hits.empty());
        // The immunity was spent: the next high drop hurts again.
        rig.Stop();
        rig.root->transform().setPosition(rig.Position() + Vector3(0.0f, 10.0f, 0.0f));
        rig.tw.Step(1);
        ASSERT_TRUE(rig.Until([&] { return rig.controller->isGrounded(); }));
        EXPECT_EQ(rig.health->hits.size(), 1u);
    }
}

TEST(JumpPad, OnlyThePlayerTaggedPlayerIsThrown) {
    RigOptions options;
    MovementRig rig([] { PadAt({0.0f, 0.25f, 3.5f}, 25.0f); }, options);
    rig.root->setTag("Remote");
    rig.Axes(0.0f, 1.0f);
    rig.tw.StepSeconds(2.0);
    EXPECT_FALSE(rig.controller->hasPlatformJump);
    EXPECT_LT(rig.Height(), 1.2f);
}

TEST(MapMovementObjects, EveryMapLadderIsClimbableToItsTop) {
    for (const char* mapName : {"Arena", "Warehouse", "Outpost"}) {
        SCOPED_TRACE(mapName);
        hvtest::TestWorld probe;
        auto map = engine::LoadMapData(probe.world(), mapName);
        ASSERT_TRUE(map.ok()) << map.error().message;
        const auto ladders = map.value().MarkersOfKind(engine::MapMarkerKind::Ladder);
        ASSERT_EQ(ladders.size(), 1u);
        const engine::MapMarkerData ladder = *ladders[0];
        const engine::Vector3 facing = engine::Quaternion::Euler(0.0f, ladder.rotation.y, 0.0f) * Vector3::forward();

        RigOptions options;
        options.spawn = ladder.position - facing * 2.5f + Vector3(0.0f, 1.1f, 0.0f);
        options.yaw = ladder.rotation.y;
        engine::MapData data = map.value();
        int made = 0;
        MovementRig rig(
                [&] {
                    ASSERT_TRUE(engine::BuildMapScene(engine::World::current(), data).ok());
                    made = AddLaddersAndJumpPads();
                },
                options);
        EXPECT_EQ(made, static_cast<int>(1 + data.MarkersOfKind(engine::MapMarkerKind::JumpPad).size()));
        rig.Axes(0.0f, 1.0f);
        ASSERT_TRUE(rig.Until([&] { return rig.controller->isClimbing; }));
        ASSERT_TRUE(rig.Until([&] { return !rig.controller->isClimbing; }, 10.0));
        rig.Stop();
        ASSERT_TRUE(rig.Until([&] { return Settled(*rig.controller); }));
        const float top = ladder.params.value("height", 0.0f);
        EXPECT_NEAR(rig.Height(), ladder.position.y + top + 1.08f, 0.05f);
        EXPECT_TRUE(rig.health->hits.empty());
    }
}

TEST(MapMovementObjects, JumpPadMarkersGetATriggerAndTheirForce) {
    hvtest::TestWorld tw;
    auto map = engine::LoadMapData(tw.world(), "Arena");
    ASSERT_TRUE(map.ok());
    ASSERT_TRUE(engine::BuildMapScene(tw.world(), map.value()).ok());
    EXPECT_EQ(AddLaddersAndJumpPads(), 2);
    EXPECT_EQ(AddLaddersAndJumpPads(), 0);  // once per marker
    auto pads = engine::FindMapMarkers(engine::MapMarkerKind::JumpPad);
    ASSERT_EQ(pads.size(), 1u);
    const auto* platform = pads[0]->gameObject().GetComponent<hv_JumpPlatform>();
    ASSERT_NE(platform, nullptr);
    EXPECT_FLOAT_EQ(platform->JumpForce, 14.0f);
    const auto* volume = pads[0]->gameObject().GetComponent<engine::BoxCollider>();
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->isTrigger());
    auto ladders = engine::FindMapMarkers(engine::MapMarkerKind::Ladder);
    ASSERT_EQ(ladders.size(), 1u);
    const auto* ladder = ladders[0]->gameObject().GetComponent<hv_Ladder>();
    ASSERT_NE(ladder, nullptr);
    ASSERT_TRUE(ladder->TopCollider && ladder->BottomCollider);
    EXPECT_EQ(ladder->TopCollider->gameObject().name(), hv_Ladder::TopColName);
    EXPECT_EQ(ladder->BottomCollider->gameObject().name(), hv_Ladder::BottomColName);
    EXPECT_EQ(ladder->Points.size(), 3u);
}
