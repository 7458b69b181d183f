// Three clients with the full player templates: an air drop called by client 0 lands next to client 1's
// player. Every client plays the landing blast; only the caller's deals its damage, so the victim is hurt once.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/Physics.h"
#include "game/core/EventHandler.h"
#include "game/pickups/DropDelivery.h"
#include "game/pickups/DropDispacher.h"
#include "game/player/FirstPersonController.h"
#include "game/player/PlayerHealthManager.h"
#include "game/weapons/ExplosionDamage.h"
#include "tests/game/player/PlayerFixture.h"

using namespace game;
using playertest::Players;

namespace {

constexpr size_t Caller = 0;
constexpr size_t Target = 1;
constexpr size_t DropClients = 3;
constexpr float LandingDamage = 40.0f;  // at the centre
constexpr float LandingRadius = 5.0f;   // m
const engine::Vector3 LandingSpot(0.0f, 0.0f, 2.0f);

hv_PlayerHealthManager* DropHealth(Players& p, size_t at, size_t owner) {
    hv_PlayerNetwork* body = p.Body(at, owner);
    return body ? body->GetComponent<hv_PlayerHealthManager>() : nullptr;
}

void PutBody(Players& p, size_t owner, const engine::Vector3& position) {
    hv_PlayerNetwork* body = p.Body(owner, owner);
    p.m.net.With(owner, [&] {
        body->transform().setPosition(position);
        engine::Physics::SyncTransforms();
    });
}

/// A delivery whose landing is a blast of the arriving kits' kind.
void RegisterBlastingDelivery(hvtest::NetHarness& net) {
    net.RegisterTemplate("LandingBlast", [](engine::World&) -> engine::GameObject& {
        engine::GameObject& object = engine::GameObject::Create("LandingBlast");
        auto& blast = object.AddComponent<hv_ExplosionDamage>();
        blast.m_Type = ExplosionType::Shake;
        blast.explosionDamage = LandingDamage;
        blast.explosionRadius = LandingRadius;
        return object;
    });
    net.RegisterTemplate("BlastingDelivery", [](engine::World&) -> engine::GameObject& {
        engine::GameObject& object = engine::GameObject::Create("BlastingDelivery");
        object.AddComponent<hv_DropDelivery>().DeliveryEffect = "LandingBlast";
        return object;
    });
}

}  // namespace

TEST(AirDropBlast, OnlyTheCallersLandingHurts) {
    Players p(playertest::PlayerSetup(DropClients));
    RegisterBlastingDelivery(p.m.net);
    ASSERT_TRUE(p.Start());
    for (size_t i = 0; i < DropClients; ++i) {
        p.m.net.With(i, [] {
            hv_GameData::Instance()->HealthRegeneration = false;
            hv_DropDispacher::Instance()->DropDeliveryTemplate = "BlastingDelivery";
            hv_DropDispacher::Instance()->DeliveryTime = 1.0f;
        });
        ASSERT_TRUE(p.Spawn(i)) << i;
    }
    ASSERT_TRUE(p.EveryoneSeesEveryone(DropClients));
    p.m.net.StepSeconds(3.5);  // past the spawn protection
    PutBody(p, Caller, engine::Vector3(-10, 1.1f, -8));
    PutBody(p, Target, LandingSpot + engine::Vector3(2.0f, 1.1f, 0.0f));
    PutBody(p, 2, engine::Vector3(-10, 1.1f, 10));
    p.m.net.StepSeconds(1.0);  // the copies stand where their owners put them

    p.m.net.With(Caller, [&] { hv_EventHandler::KitAirEvent(LandingSpot, 0); });
    ASSERT_TRUE(p.m.net.RunUntil(
            [&] {
                for (size_t c = 0; c < DropClients; ++c)
                    if (p.m.net.Find<hv_ExplosionDamage>(c).empty()) return false;
                return true;
            },
            20.0));
    for (size_t c = 0; c < DropClients; ++c) {
        const auto found = p.m.net.Find<hv_ExplosionDamage>(c);
        ASSERT_EQ(found.size(), 1u) << c;
        EXPECT_EQ(found.front()->isNetwork, c != Caller) << c;
    }
    // The caller's sight ray reaches its copy of the target (the copy's hit boxes, past its capsule).
    const float oneBlast = p.m.net.With(Caller, [&] {
        const hv_ExplosionDamage& blast = *p.m.net.Find<hv_ExplosionDamage>(Caller).front();
        return static_cast<float>(blast.FallOffDamage(p.Root(Caller, Target).position()));
    });
    ASSERT_GT(oneBlast, 0.0f);
    p.m.net.StepSeconds(1.0);
    for (size_t c = 0; c < DropClients; ++c)
        EXPECT_FLOAT_EQ(DropHealth(p, c, Target)->health, 100.0f - oneBlast) << "hurt once, seen on " << c;
}
