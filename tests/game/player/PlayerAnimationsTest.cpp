/*
 * Checks how a player body's animation component turns its inputs into animator parameters, layer
 * states and footstep sounds. Each test builds a small world with the body above a tagged floor,
 * writes the component's fields or calls its methods, then reads the animator or the clip lists.
 * Values written to fields need a world step before they show, while the results of weapon, shot
 * and hit calls are read at once. The footstep switch lives in the shared game data, so the scene
 * sets it on construction and clears it on destruction.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/audio/AudioClip.h"
#include "engine/physics/BoxCollider.h"
#include "game/content/PlayerTemplates.h"
#include "game/core/GameData.h"
#include "game/core/UpdateManager.h"
#include "game/player/FootStepsLibrary.h"
#include "game/player/PlayerAnimations.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;
using engine::Vector3;

namespace {

std::shared_ptr<engine::AudioClip> Clip(const std::string& name) { return engine::AudioClip::Tone(name, 200.0f, 0.1f); }

// A body standing on a floor (tagged `floorTag`) with a leg hit box of its own between it and the floor.
class AnimatedBodyScene {
public:
    // The footstep switch is written before the body is created, and the library is assigned
    // before construction ends and the first step runs. Keep that order, so that the body is never
    // stepped without its clips.
    explicit AnimatedBodyScene(const std::string& floorTag = "Untagged", bool footsteps = false) {
        GetGameData()->CalculateNetworkFootSteps = footsteps;
        tw->BeginConstruction();
        GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
        GameObject& floor = GameObject::Create("Floor");
        floor.setTag(floorTag);
        // Half of the 0.1 height is 0.05, which puts the floor's top face at y = 0.
        floor.transform().setPosition(Vector3(0, -0.05f, 0));
        floor.AddComponent<engine::BoxCollider>().setSize(Vector3(20, 0.1f, 20));
        GameObject& root = GameObject::Create("Player2");
        root.transform().setPosition(Vector3(0, 0.9f, 0));
        GameObject& leg = GameObject::Create("LeftLeg");
        leg.setTag("BodyPart");
        leg.transform().SetParent(&root.transform());
        // The leg's centre lies at 0.9 - 0.6 = 0.3, so its box spans y = 0.05 to 0.55. Looking
        // straight down from the root, the leg comes before the floor, and the expected sounds
        // hold only if it is not taken for the surface.
        leg.transform().setLocalPosition(Vector3(0, -0.6f, 0));
        leg.AddComponent<engine::BoxCollider>().setSize(Vector3(0.2f, 0.5f, 0.2f));
        GameObject& model = GameObject::Create("Body");
        model.transform().SetParent(&root.transform());
        animator = &model.AddComponent<engine::Animator>();
        animator->setRuntimeAnimatorController(PlayerBodyController());
        body = &model.AddComponent<hv_PlayerAnimations>();
        library = std::make_shared<hv_FootStepsLibrary>();
        // Two clips per list are the least that can show a change of order, which is how a played
        // step is detected.
        library->m_FootstepSounds = {Clip("ground1"), Clip("ground2")};
        library->WatertepSounds = {Clip("water1"), Clip("water2")};
        library->MetalStepSounds = {Clip("metal1"), Clip("metal2")};
        body->FootStepLibrary = library;
        tw->EndConstruction();
        tw.Step(1);
    }
    // The body of the destructor runs before the members go, so the world still exists here. The
    // switch goes to false, not back to its earlier value.
    ~AnimatedBodyScene() { GetGameData()->CalculateNetworkFootSteps = false; }

    // Declared first and so destroyed last; the raw pointers below refer to objects in this world
    // and must not outlive it.
    hvtest::TestWorld tw;
    engine::Animator* animator = nullptr;
    hv_PlayerAnimations* body = nullptr;
    std::shared_ptr<hv_FootStepsLibrary> library;
};

}  // namespace

TEST(PlayerAnimations, UpperBodyFollowsTheWeaponStateWithFireAimingAsFiring) {
    AnimatedBodyScene scene;
    struct Case {
        PlayerFPState state;
        int upper;
    };
    for (const Case& c :
         {Case{PlayerFPState::Idle, 0}, Case{PlayerFPState::Firing, 1}, Case{PlayerFPState::FireAiming, 1},
          Case{PlayerFPState::Reloading, 2}, Case{PlayerFPState::Aiming, 3}}) {
        scene.body->FPState = c.state;
        scene.tw.Step(1);
        EXPECT_EQ(scene.animator->GetInteger("UpperState"), c.upper) << ToString(c.state);
    }
}

TEST(PlayerAnimations, BlockingWeaponsHidesTheWeaponFamilyAndUnblockingRestoresIt) {
    AnimatedBodyScene scene;
    scene.body->SetNetworkWeapon(GunType::Pistol);
    EXPECT_TRUE(scene.body->stopHandsIK());
    scene.body->OnWeaponBlock(true);
    // The parameter reads -1 while weapons are blocked, and the pistol must be remembered
    // meanwhile for the unblocking to restore it.
    EXPECT_EQ(scene.animator->GetInteger("GunType"), -1);
    EXPECT_TRUE(scene.body->isWeaponsBlocked());
    scene.body->OnWeaponBlock(false);
    EXPECT_EQ(scene.animator->GetInteger("GunType"), static_cast<int>(GunType::Pistol));
    EXPECT_EQ(scene.body->GetCurretWeaponType(), GunType::Pistol);
    // The hands wait until the last change has settled.
    scene.tw.StepSeconds(0.2);
    // This change restarts the wait. At the next check 0.4 s have passed since the first change
    // but 0.2 s since this one, and the hands are still stopped; at 0.35 s they are released.
    scene.body->SetNetworkWeapon(GunType::Shotgun);
    scene.tw.StepSeconds(0.2);
    EXPECT_TRUE(scene.body->stopHandsIK());
    scene.tw.StepSeconds(0.15);
    EXPECT_FALSE(scene.body->stopHandsIK());
}

TEST(PlayerAnimations, MovementDrivesTheBlendParametersInTheBodysFrame) {
    AnimatedBodyScene scene;
    scene.body->PlayerRoot->setRotation(engine::Quaternion::Euler(0, 90, 0));
    scene.body->velocity = Vector3(4, 0, 0);  // world +x is the body's forward
    scene.tw.StepSeconds(1.0);
    // With a yaw of 90 degrees the 4 along world x becomes 4 forward and 0 sideways. Without the
    // conversion to the body's frame it would land in "Horizontal".
    EXPECT_NEAR(scene.animator->GetFloat("Vertical"), 4.0f, 0.05f);
    EXPECT_NEAR(scene.animator->GetFloat("Horizontal"), 0.0f, 0.05f);
    EXPECT_NEAR(scene.animator->GetFloat("Speed"), 4.0f, 1e-4f);
    scene.body->grounded = false;
    scene.tw.Step(1);
    EXPECT_FALSE(scene.animator->GetBool("isGround"));

    // Turning right gives a positive "Turn", turning left a negative one.
    for (float step : {2.0f, -2.0f}) {
        // Fifty frames of 2 degrees turn the body from 90 to 190 and then back, so the angle never
        // wraps at 360. The long run also lets the second direction replace the first one's value.
        for (int f = 0; f < 50; ++f) {
            engine::Transform& root = *scene.body->PlayerRoot;
            root.setRotation(engine::Quaternion::Euler(0, root.eulerAngles().y + step, 0));
            scene.tw.Step(1);
        }
        // Multiplying by the step gives both directions one test: above 0.25 for a right turn,
        // below -0.25 for a left one.
        EXPECT_GT(scene.animator->GetFloat("Turn") * step, 0.5f) << step;
    }
}

TEST(PlayerAnimations, FootstepsPlayOnlyWhileMovingAndFromTheSurfaceBelowTheBody) {
    struct Case {
        const char* floor;
        PlayerState state;
        bool grounded;
        const char* expectedList;  // the list whose order changes, or "" for none
    };
    // Climbing uses the metal list even over water and off the ground, so the state outranks the
    // floor's tag there. Jumping plays nothing.
    for (const Case& c :
         {Case{"Untagged", PlayerState::Walking, true, "default"}, Case{"Metal", PlayerState::Running, true, "metal"},
          Case{"Water", PlayerState::Walking, true, "water"}, Case{"Water", PlayerState::Climbing, false, "metal"},
          Case{"Untagged", PlayerState::Jumping, false, ""}}) {
        SCOPED_TRACE(std::string(c.floor) + " " + std::string(ToString(c.state)));
        AnimatedBodyScene scene(c.floor, true);
        ASSERT_TRUE(scene.body->useFootSteps);
        // A copy by value keeps the lists in their first order while the body reorders the shared
        // library.
        const auto original = *scene.library;
        scene.body->state = static_cast<int>(c.state);
        scene.body->grounded = c.grounded;
        // Standing still (squared speed at most 1) advances no cycle.
        scene.body->velocity = Vector3(0.9f, 0, 0.4f);
        // The squared speed is 0.81 + 0.16 = 0.97, just under the limit.
        scene.tw.StepSeconds(1.0);
        EXPECT_EQ(scene.body->m_StepCycle, 0.0f);

        // The first moving frame passes the first step mark.
        scene.body->velocity = Vector3(4, 0, 0);
        // A single step matters: with two clips, a second swap could restore the first order and
        // hide the sound.
        scene.tw.Step(1);
        // This holds for the jumping case too: the cycle advances although no clip is played.
        EXPECT_GT(scene.body->m_StepCycle, 0.0f);
        const bool defaultMoved = scene.library->m_FootstepSounds != original.m_FootstepSounds;
        const bool metalMoved = scene.library->MetalStepSounds != original.MetalStepSounds;
        const bool waterMoved = scene.library->WatertepSounds != original.WatertepSounds;
        const std::string expected = c.expectedList;
        EXPECT_EQ(defaultMoved, expected == "default");
        EXPECT_EQ(metalMoved, expected == "metal");
        EXPECT_EQ(waterMoved, expected == "water");
    }
}

TEST(PlayerAnimations, ShotsAndHitsPlayOnTheirLayersFromTheStart) {
    struct Case {
        GunType type;
        const char* state;  // layer 1 afterwards
    };
    for (const Case& c :
         {Case{GunType::Machinegun, "RifleFire"}, Case{GunType::Pistol, "PistolFire"},
          Case{GunType::Knife, "FireKnife"}, Case{GunType::Shotgun, "Empty"}, Case{GunType::Grenade, "Empty"}}) {
        AnimatedBodyScene scene;
        // A second shot restarts the animation.
        scene.body->PlayFireAnimation(c.type);
        scene.tw.Step(2);
        scene.body->PlayFireAnimation(c.type);
        // Read without a step after the second call, so a time of exactly 0 proves the restart;
        // the two steps before it had let the first shot run on.
        const auto shot = scene.animator->GetCurrentAnimatorStateInfo(hv_PlayerAnimations::FireLayer);
        EXPECT_TRUE(shot.IsName(c.state)) << ToString(c.type);
        if (std::string(c.state) != "Empty") {
            EXPECT_EQ(shot.normalizedTime, 0.0f) << ToString(c.type);
        }
    }
    AnimatedBodyScene scene;
    scene.body->OnGetHit();
    const engine::AnimatorStateInfo hit = scene.animator->GetCurrentAnimatorStateInfo(hv_PlayerAnimations::HitLayer);
    // Either side is accepted, as the test does not fix which one is chosen.
    EXPECT_TRUE(hit.IsName("Left Hit") || hit.IsName("Right Hit"));
    scene.body->HitPlayer();
    // The type alternates between calls, 1 and then 0, starting from this fresh scene.
    EXPECT_EQ(scene.animator->GetInteger("HitType"), 1);
    EXPECT_TRUE(scene.animator->IsTriggerSet("Hit"));
    scene.body->HitPlayer();
    EXPECT_EQ(scene.animator->GetInteger("HitType"), 0);
}
