#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/scene/GameObject.h"
#include "game/core/UpdateManager.h"
#include "game/pickups/CameraRay.h"
#include "game/pickups/GunPickUp.h"
#include "tests/support/TestWorld.h"

using namespace game;

namespace {

struct LookRig {
    LookRig() {
        tw->BeginConstruction();
        engine::GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
        ray = &engine::GameObject::Create("Camera").AddComponent<hv_CameraRay>();
        for (int i = 0; i < 2; ++i) {
            engine::GameObject& weapon = engine::GameObject::Create(i == 0 ? "Ahead" : "Aside");
            weapon.transform().setPosition(i == 0 ? engine::Vector3(0, 0, 1.5f) : engine::Vector3(1.5f, 0, 0));
            weapon.AddComponent<engine::BoxCollider>().setSize(engine::Vector3(0.5f, 0.5f, 0.5f));
            pickUps[i] = &weapon.AddComponent<hv_GunPickUp>();
            pickUps[i]->m_DetectMode = DetectMode::Raycast;
        }
        tw->EndConstruction();
        tw.Step(1);
    }
    void Look(const engine::Vector3& direction) {
        ray->transform().setRotation(engine::Quaternion::LookRotation(direction));
        tw.Step(ray->CheckFrameRate + 1);
    }

    hvtest::TestWorld tw;
    hv_CameraRay* ray = nullptr;
    hv_GunPickUp* pickUps[2] = {};
};

}  // namespace

// The detector focuses the pick-up the view meets, moves the focus when the view turns, and drops it when the
// view meets nothing.
TEST(CameraRay, FocusFollowsTheView) {
    LookRig rig;
    rig.ray->SetActiver(true, rig.pickUps[0]->uniqueLocal);
    rig.Look(engine::Vector3::forward());
    EXPECT_TRUE(rig.pickUps[0]->IsFocus());
    rig.Look(engine::Vector3::right());
    EXPECT_FALSE(rig.pickUps[0]->IsFocus());
    EXPECT_TRUE(rig.pickUps[1]->IsFocus());
    rig.Look(engine::Vector3::up());
    EXPECT_FALSE(rig.pickUps[1]->IsFocus());
    EXPECT_FALSE(rig.ray->gunPickup);
}

// Every pick-up has its own id: leaving one volume stops no checking the other still needs, and the detector
// checks nothing once nobody is interested.
TEST(CameraRay, InterestIsCountedPerPickUp) {
    LookRig rig;
    EXPECT_NE(rig.pickUps[0]->uniqueLocal, rig.pickUps[1]->uniqueLocal);
    rig.ray->SetActiver(true, rig.pickUps[0]->uniqueLocal);
    rig.ray->SetActiver(true, rig.pickUps[1]->uniqueLocal);
    rig.ray->SetActiver(false, rig.pickUps[0]->uniqueLocal);
    EXPECT_TRUE(rig.ray->Checking());
    rig.ray->SetActiver(false, rig.pickUps[1]->uniqueLocal);
    EXPECT_FALSE(rig.ray->Checking());
    rig.Look(engine::Vector3::forward());
    EXPECT_FALSE(rig.pickUps[0]->IsFocus());
}

// Named look-at objects hear true while looked at and false once when the view leaves them.
TEST(CameraRay, TriggersHearWhenLookedAtAndWhenLeft) {
    LookRig rig;
    int looked = 0, left = 0;
    rig.ray->AddTrigger(
            "Ahead", [&](bool on) { ++(on ? looked : left); }, 7);
    rig.ray->AddTrigger(
            "Ahead", [&](bool) { looked += 100; }, 7);  // already listed: ignored
    rig.Look(engine::Vector3::forward());
    EXPECT_EQ(looked, 1);
    rig.Look(engine::Vector3::up());
    rig.Look(engine::Vector3::up());
    EXPECT_EQ(left, 1);
    rig.ray->RemoveTrigger("Ahead", 7);
    EXPECT_FALSE(rig.ray->Checking());
}
