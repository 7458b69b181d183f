#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.h"
#include "engine/animation/Animator.h"
#include "engine/animation/HumanoidRig.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/content/ShotTemplates.h"
#include "game/core/UpdateManager.h"
#include "game/effects/ObjectPooling.h"
#include "game/player/BodyPart.h"
#include "game/player/BodyPartManager.h"
#include "game/player/PlayerBodyBuilder.h"
#include "game/player/PlayerHealthManager.h"
#include "game/player/Ragdoll.h"
#include "game/weapons/Bullet.h"
#include "tests/game/player/PlayerBodyRig.h"

using namespace game;
using engine::GameObject;
using engine::HumanBodyBones;
using engine::Vector3;

using bodytest::BodyScene;

// A bullet that strikes a hit box deals the weapon's damage times the box's multiplier; only the head's is 10.
TEST(BodyPart, BulletOnAHitBoxDealsTheBoxMultiplier) {
    struct Case {
        HumanBodyBones bone;
        float lost;
    };
    for (const Case& c : {Case{HumanBodyBones::Head, 300.0f}, Case{HumanBodyBones::LeftUpperArm, 30.0f},
                          Case{HumanBodyBones::Spine, 30.0f}, Case{HumanBodyBones::RightLowerLeg, 30.0f}}) {
        SCOPED_TRACE(engine::ToString(c.bone));
        BodyScene scene;
        scene.Shoot(c.bone, 30.0f);
        EXPECT_FLOAT_EQ(scene.parts.health->health, 1000.0f - c.lost);
    }
}

// Set-up makes the ten hit boxes in their fixed bone order, tagged, indexed and tied to the player's health,
// and the body stays kinematic while the player lives.
TEST(BodyPartManager, SetUpMakesTheTenHitBoxesInOrder) {
    BodyScene scene;
    hv_BodyPartManager& body = *scene.parts.body;
    const std::vector<HumanBodyBones> order = {HumanBodyBones::LeftUpperLeg,  HumanBodyBones::LeftLowerLeg,
                                               HumanBodyBones::RightUpperLeg, HumanBodyBones::RightLowerLeg,
                                               HumanBodyBones::Spine,         HumanBodyBones::LeftUpperArm,
                                               HumanBodyBones::LeftLowerArm,  HumanBodyBones::Head,
                                               HumanBodyBones::RightUpperArm, HumanBodyBones::RightLowerArm};
    ASSERT_EQ(body.HitBoxs.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const BodyHitBox& box = body.HitBoxs[i];
        EXPECT_EQ(box.Bone, order[i]);
        EXPECT_FLOAT_EQ(box.DamageMultiplier, order[i] == HumanBodyBones::Head ? 10.0f : 1.0f);
        GameObject& shape = box.collider->gameObject();
        EXPECT_EQ(shape.tag(), "BodyPart");
        const hv_BodyPart* part = shape.GetComponent<hv_BodyPart>();
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->HitBoxIdentifier, static_cast<int>(i));
        EXPECT_EQ(part->HealtScript.get(), scene.parts.health);
    }
    EXPECT_EQ(body.GetHitBox(10), nullptr);
    EXPECT_EQ(body.GetHitBox(-1), nullptr);
    ASSERT_EQ(body.rigidBodys.size(), 10u);
    for (const auto& rb : body.rigidBodys) EXPECT_TRUE(rb->isKinematic());
    EXPECT_NE(body.RightHand.get(), nullptr);
    EXPECT_NE(body.PelvisBone.get(), nullptr);
}

// A remote copy's ragdoll leaves the player root, falls with the body's last velocity (or at rest when told
// not to inherit one) and is removed 10 s later.
TEST(BodyPartManager, RemoteRagdollFallsWithTheBodysVelocityAndGoesAfterTenSeconds) {
    for (bool inherit : {true, false}) {
        SCOPED_TRACE(inherit ? "inherits" : "at rest");
        BodyScene scene;
        hv_BodyPartManager& body = *scene.parts.body;
        body.ApplyVelocityToRagdoll = inherit;
        body.Velocity = Vector3(3, 0, 0);
        body.Ragdolled(Vector3::zero(), true);
        EXPECT_EQ(body.transform().parent(), nullptr);
        for (const auto& rb : body.rigidBodys) {
            EXPECT_FALSE(rb->isKinematic());
            EXPECT_FLOAT_EQ(rb->velocity().x, inherit ? 3.0f : 0.0f);
        }
        engine::Ref<GameObject> ragdoll(body.gameObject());
        scene.tw.StepSeconds(9.8);
        EXPECT_TRUE(ragdoll);
        scene.tw.StepSeconds(0.4);
        EXPECT_FALSE(ragdoll);
    }
}

// A hit box whose part lost its health (the body outlived the player) takes the hit and does nothing.
TEST(BodyPart, HitOnAPartWithoutHealthDoesNothing) {
    BodyScene scene;
    for (const BodyHitBox& box : scene.parts.body->HitBoxs)
        box.collider->gameObject().GetComponent<hv_BodyPart>()->HealtScript.reset();
    scene.Shoot(HumanBodyBones::Head, 30.0f);
    EXPECT_FLOAT_EQ(scene.parts.health->health, 1000.0f);
}

// The stand-alone ragdoll releases its bodies in its first frame with the push handed in before.
TEST(Ragdoll, ReleasesAtCreationWithTheVelocityHandedIn) {
    hvtest::TestWorld tw;
    tw.Step(1);
    GameObject& root = GameObject::Create("Ragdoll");
    root.SetActive(false);
    GameObject& limb = GameObject::Create("Limb");
    limb.transform().SetParent(&root.transform());
    auto& body = limb.AddComponent<engine::Rigidbody>();
    body.setIsKinematic(true);
    body.setMass(2.0f);
    auto& ragdoll = root.AddComponent<hv_Ragdoll>();
    ragdoll.GetVelocity(Vector3(0.1f, 0, 0));
    ragdoll.m_ForceFactor = 2.0f;
    root.SetActive(true);
    tw.Step(1);
    EXPECT_FALSE(body.isKinematic());
    tw.Step(1);
    // impulse 0.1 / dt x 2 on 2 kg: 0.1 / dt m/s
    EXPECT_NEAR(body.velocity().x, 0.1f / hvtest::TestWorld::DefaultDt, 0.05f);
    ragdoll.ChangeRagdoll(false);
    EXPECT_TRUE(body.isKinematic());
}
