#include <gtest/gtest.h>

#include <vector>

#include "game/player/TeamMateCollision.h"
#include "tests/game/player/MovementRig.h"

using namespace game;
using namespace movementtest;

namespace {

// A remote copy standing at z = 3 with its capsule and a hit box, told every frame whether it is a team mate,
// as its player sync does.
class CopySync : public engine::Behaviour {
public:
    bool mate = false;
    TeamMateCollision collision;
    engine::CharacterController* capsule = nullptr;
    std::vector<engine::Collider*> hitBoxes;

    void Update() override {
        if (mate)
            collision.TeamMate(capsule, hitBoxes);
        else
            collision.Enemy(capsule, false);
    }
};

CopySync* MakeCopy() {
    GameObject& copy = GameObject::Create("Mate");
    copy.transform().setPosition({0.0f, 1.1f, 3.0f});
    auto& sync = copy.AddComponent<CopySync>();
    sync.capsule = &copy.AddComponent<engine::CharacterController>();
    sync.capsule->setRadius(0.4f);
    GameObject& chest = GameObject::Create("Chest");
    chest.transform().SetParent(&copy.transform());
    chest.transform().setLocalPosition({0.0f, 0.3f, 0.0f});
    auto& box = chest.AddComponent<engine::BoxCollider>();
    box.setSize({0.6f, 0.8f, 0.4f});
    sync.hitBoxes.push_back(&box);
    return &sync;
}

// Walks along z towards `targetZ` for 2 s; returns how far the player got.
float WalkTowards(MovementRig& rig, hv_FirstPersonController& player, float targetZ) {
    const float forward = targetZ > player.transform().position().z ? 1.0f : -1.0f;
    rig.Axes(0.0f, forward);
    rig.tw.StepSeconds(2.0);
    rig.Stop();
    return player.transform().position().z;
}

}  // namespace

TEST(TeamMateCollision, MatesLetThePlayerPassEnemiesBlockAndARespawnedPlayerIsCoveredAgain) {
    CopySync* copy = nullptr;
    MovementRig rig([&] { copy = MakeCopy(); });
    ASSERT_EQ(hv_FirstPersonController::Local(), rig.controller);

    // An enemy blocks.
    EXPECT_LT(WalkTowards(rig, *rig.controller, 8.0f), 2.5f);

    // A team mate does not: its capsule is off and its hit box ignored.
    copy->mate = true;
    EXPECT_GT(WalkTowards(rig, *rig.controller, 8.0f), 5.0f);
    EXPECT_FALSE(copy->capsule->enabled());
    EXPECT_EQ(copy->collision.ignoredCount(), 1);

    // Turned enemy again (a side change without respawn): capsule back, pairs undone, blocked on the way back.
    copy->mate = false;
    EXPECT_GT(WalkTowards(rig, *rig.controller, -2.0f), 3.5f);
    EXPECT_TRUE(copy->capsule->enabled());
    EXPECT_EQ(copy->collision.ignoredCount(), 0);
    EXPECT_FALSE(engine::Physics::GetIgnoreCollision(*rig.controller->characterController(), *copy->hitBoxes[0]));

    // The local player dies and a new body spawns at the start: a mate's copy ignores the new capsule.
    copy->mate = true;
    rig.tw.Step(2);
    engine::Destroy(*rig.root);
    rig.tw.Step(1);
    GameObject& respawned = GameObject::Create("Player");
    respawned.setTag("Player");
    respawned.transform().setPosition({0.0f, 1.1f, 0.0f});
    hv_FirstPersonController& player = AddFirstPersonController(respawned);
    rig.tw.StepSeconds(1.0);
    ASSERT_EQ(hv_FirstPersonController::Local(), &player);
    EXPECT_EQ(copy->collision.localCapsule(), player.characterController());
    EXPECT_GT(WalkTowards(rig, player, 8.0f), 5.0f);
}
