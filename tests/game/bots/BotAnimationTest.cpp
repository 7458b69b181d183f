#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/bots/AIAnimation.h"
#include "game/bots/AIHitBox.h"
#include "game/bots/AIShooterAgent.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::Vector3;

namespace {

/// A bot root with its agent and a model child carrying the animation, and `bodies` loose ragdoll bodies.
struct AnimatedBot {
    hvtest::TestWorld tw;
    hv_AIShooterAgent* agent = nullptr;
    hv_AIAnimation* anim = nullptr;
    std::vector<engine::Rigidbody*> bodies;

    explicit AnimatedBot(int bodyCount = 0) {
        tw->BeginConstruction();
        engine::GameObject& root = engine::GameObject::Create("bot");
        agent = &root.AddComponent<hv_AIShooterAgent>();
        engine::GameObject& model = engine::GameObject::Create("Model");
        model.transform().SetParent(&root.transform(), false);
        for (int i = 0; i < bodyCount; ++i) {
            engine::GameObject& part = engine::GameObject::Create("part");
            part.transform().SetParent(&model.transform(), false);
            part.transform().setLocalPosition(Vector3(0, 1.0f + 0.2f * static_cast<float>(i), 0));
            part.AddComponent<engine::SphereCollider>().setRadius(0.1f);
            bodies.push_back(&part.AddComponent<engine::Rigidbody>());
        }
        anim = &model.AddComponent<hv_AIAnimation>();
        tw->EndConstruction();
    }
};

}  // namespace

// A standing bot's locomotion values decay toward 0 at 10 x dt per frame; "Speed" follows the streamed velocity.
TEST(BotAnimation, LocomotionFollowsTheAgentsVelocityAndDecaysWhenItStops) {
    AnimatedBot b;
    auto scope = b.tw.Use();
    b.agent->vel = Vector3(0, 0, 4);  // forward, in the model's frame
    for (int i = 0; i < 100; ++i) b.tw.Step(1), b.anim->ControllerInfo();
    EXPECT_NEAR(b.anim->vertical, 4.0f, 0.05f);
    EXPECT_NEAR(b.anim->horizontal, 0.0f, 0.01f);
    EXPECT_NEAR(b.anim->movementSpeed, 4.0f, 1e-4f);
    b.agent->vel = Vector3::zero();
    b.tw.Step(1);
    const float before = b.anim->vertical;
    b.anim->ControllerInfo();
    const float dt = engine::Time::deltaTime();
    EXPECT_NEAR(b.anim->vertical, before * (1.0f - 10.0f * dt), 1e-3f);
    EXPECT_FLOAT_EQ(b.anim->movementSpeed, 0.0f);
}

// The ragdoll frees as many bodies as there are both bodies and hit boxes, never indexing past either list.
TEST(BotAnimation, RagdollFreesOnlyTheBodiesPairedWithAHitBox) {
    struct Case {
        int bodies;
        int boxes;
    };
    for (const Case& c : {Case{3, 3}, Case{3, 5}, Case{4, 2}}) {
        SCOPED_TRACE(std::to_string(c.bodies) + " bodies, " + std::to_string(c.boxes) + " boxes");
        AnimatedBot b(c.bodies);
        auto scope = b.tw.Use();
        for (engine::Rigidbody* body : b.bodies) b.anim->mRigidBody.emplace_back(*body);
        for (int i = 0; i < c.boxes; ++i)
            b.anim->HitBoxes.emplace_back(b.bodies[0]->gameObject().AddComponent<hv_AIHitBox>());
        for (engine::Rigidbody* body : b.bodies) body->setIsKinematic(true);
        b.anim->Ragdolled(Vector3(0, 1, -5));
        const int paired = std::min(c.bodies, c.boxes);
        for (int i = 0; i < c.bodies; ++i) {
            EXPECT_EQ(b.bodies[static_cast<size_t>(i)]->isKinematic(), i >= paired) << i;
            if (i < paired) {
                EXPECT_GT(b.bodies[static_cast<size_t>(i)]->velocity().z, 0.0f) << "pushed away";
            }
        }
    }
}

// A bot without ragdoll parts falls as a whole, pushed away from the fatal hit.
TEST(BotAnimation, ABodyWithoutPartsFallsAsAWhole) {
    AnimatedBot b;
    auto scope = b.tw.Use();
    b.anim->Ragdolled(Vector3(-5, 1, 0));
    auto* body = b.agent->gameObject().GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->isKinematic());
    EXPECT_GT(body->velocity().x, 0.0f);
}
