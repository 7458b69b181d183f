// Three clients with the full player templates: client 0's player throws a Molotov, the fire it leaves burns
// client 1's player to death, and every client credits the kill to the thrower.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "game/content/ProjectileTemplates.h"
#include "game/hazards/DamageArea.h"
#include "game/network/Extensions.h"
#include "game/player/FirstPersonController.h"
#include "game/player/PlayerHealthManager.h"
#include "game/ui/UIReferences.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunManager.h"
#include "tests/game/player/PlayerFixture.h"
#include "tests/support/TestWorld.h"

using namespace game;
using playertest::Players;

namespace {

constexpr size_t ThrowerClient = 0;
// The second client owns the body that burns. Its own copy of the fire is a network copy, so the
// kill must find its way back to a thrower who lives in another world.
constexpr size_t VictimClient = 1;
// The third client neither throws nor burns. It is there to show that the credit also reaches an
// onlooker.
constexpr size_t PlayerCount = 3;
constexpr float RootHeight = 1.1f;  // of a standing body

/// Client `at`'s copy of the fire an incendiary left (not a map hazard); null while it has none.
hv_DamageArea* FireOn(Players& p, size_t at) {
    // The name is matched by substring, so an area whose name only contains "FireArea" counts too.
    // An area that is already being destroyed is passed over, as if the client had none.
    for (hv_DamageArea* area : p.m.net.Find<hv_DamageArea>(at))
        if (area->gameObject().name().find("FireArea") != std::string::npos && !area->gameObject().isDestroying())
            return area;
    return nullptr;
}

// Gives client `at`'s copy of the owner's health, or null while that client has no body for the
// owner. The test below dereferences the result unchecked, so it may ask only for bodies that have
// spawned.
hv_PlayerHealthManager* HealthOf(Players& p, size_t at, size_t owner) {
    hv_PlayerNetwork* body = p.Body(at, owner);
    return body ? body->GetComponent<hv_PlayerHealthManager>() : nullptr;
}

// Moves a body in its owner's own world; the owner must have spawned, since the body is not
// checked for null. The yaw goes into the transform and the mouse look's character target alike,
// so the two agree on the facing, while the pitch goes to the camera target only. The sync makes
// physics see the new pose at once.
void PlaceBody(Players& p, size_t owner, engine::Vector3 position, float yaw, float pitch = 0.0f) {
    hv_PlayerNetwork* body = p.Body(owner, owner);
    p.m.net.With(owner, [&] {
        hv_FirstPersonController* controller = body->Controller.get();
        body->transform().SetPositionAndRotation(position, engine::Quaternion::Euler(0, yaw, 0));
        controller->m_MouseLook.m_CharacterTargetRot = engine::Quaternion::Euler(0, yaw, 0);
        controller->m_MouseLook.m_CameraTargetRot = engine::Quaternion::Euler(pitch, 0, 0);
        engine::Physics::SyncTransforms();
    });
}

// The count is looked up in client `at`'s world, while the actor number comes from the player's
// own room client. The same player can therefore be compared across all clients.
int32_t KillsSeen(Players& p, size_t at, size_t player) {
    return p.m.net.With(at, [&] {
        return hv_Extensions::GetKills(realtime::NetworkPlayer(p.m.net.roomClient(player).localPlayer().actorNumber));
    });
}

}  // namespace

TEST(IncendiaryKill, TheThrowersFireKillsAnotherPlayerAndEveryClientCreditsTheThrower) {
    Players p(playertest::PlayerSetup(PlayerCount));
    ASSERT_TRUE(p.Start());
    for (size_t i = 0; i < PlayerCount; ++i) {
        // Regeneration is switched off in each client's world, so that healing cannot work against
        // the fire once the victim's health is lowered.
        p.m.net.With(i, [] { hv_GameData::Instance()->HealthRegeneration = false; });
        ASSERT_TRUE(p.Spawn(i)) << i;
    }
    ASSERT_TRUE(p.EveryoneSeesEveryone(PlayerCount));
    p.m.net.StepSeconds(3.5);  // past the spawn protection

    // Thrower and victim share z = 2 and stand 8 units apart, from x = -2 to x = 6, facing each
    // other. The third body stands aside, out of the line of the throw.
    PlaceBody(p, ThrowerClient, engine::Vector3(-2, RootHeight, 2), 90.0f, 30.0f);
    PlaceBody(p, VictimClient, engine::Vector3(6, RootHeight, 2), 270.0f);
    PlaceBody(p, 2, engine::Vector3(-10, RootHeight, 10), 180.0f);
    // The weapon's ID doubles as its index in AllGuns. The at() below throws on an ID outside the
    // list, a negative one included, since the cast turns that into a huge index.
    const int id = p.m.net.With(ThrowerClient, [] { return GetGameData()->GetWeaponID("Molotov"); });
    hv_GunManager* loadout = p.Body(ThrowerClient, ThrowerClient)->gunManager.get();
    p.m.net.With(ThrowerClient, [&] { loadout->ChangeToInstant(id); });
    hv_Gun& molotov = *loadout->AllGuns.at(static_cast<size_t>(id));
    p.m.net.StepSeconds(1.5);

    // Throw until the fire burns on the victim's client, a copy of the thrower's.
    for (int frame = 0; frame < 600 && !FireOn(p, VictimClient); ++frame) {
        p.m.net.With(ThrowerClient, [&] { molotov.OnFire(); });
        p.m.net.Step(1);
    }
    hv_DamageArea* fire = FireOn(p, VictimClient);
    ASSERT_NE(fire, nullptr) << "the Molotov leaves a burning area";
    // The two copies must differ in this flag: false where the fire was thrown, true where it was
    // received.
    EXPECT_TRUE(fire->isNetwork);
    ASSERT_NE(FireOn(p, ThrowerClient), nullptr);
    EXPECT_FALSE(FireOn(p, ThrowerClient)->isNetwork);

    // The victim, hurt already, walks into the fire where it burst.
    const engine::Vector3 burst = p.m.net.With(VictimClient, [&] { return fire->transform().position(); });
    p.m.net.With(VictimClient, [&] { HealthOf(p, VictimClient, VictimClient)->health = 12.0f; });
    // Only x and z come from the burst. The height stays that of a standing body, whatever height
    // the fire's own origin has.
    PlaceBody(p, VictimClient, engine::Vector3(burst.x, RootHeight, burst.z), 270.0f);
    ASSERT_TRUE(p.m.net.RunUntil([&] { return HealthOf(p, VictimClient, VictimClient)->dead; }, 6.0))
            << "the fire kills";
    ASSERT_TRUE(p.m.net.RunUntil(
            [&] {
                // Waits for exactly one kill on every client. A count of 2 does not pass either,
                // so a double credit runs into the time limit.
                for (size_t at = 0; at < PlayerCount; ++at)
                    if (KillsSeen(p, at, ThrowerClient) != 1) return false;
                return true;
            },
            5.0));
    // Another half second lets a late second credit arrive before the counts are compared again.
    p.m.net.StepSeconds(0.5);
    for (size_t at = 0; at < PlayerCount; ++at) {
        SCOPED_TRACE(at);
        EXPECT_EQ(KillsSeen(p, at, ThrowerClient), 1);
        EXPECT_EQ(KillsSeen(p, at, VictimClient), 0);
        const auto lines = p.m.net.With(at, [] { return hv_UIReferences::Instance()->killFeedTexts(); });
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.front().find("Player1"), std::string::npos) << lines.front();
        EXPECT_NE(lines.front().find("Player2"), std::string::npos) << lines.front();
        // The victim dies on his own client, so a lost thrower could show up as a suicide. The
        // feed line must name both players and not say that.
        EXPECT_EQ(lines.front().find("suicide"), std::string::npos) << lines.front();
    }
}

// The thrown weapons' templates alone (a weapon outside any match scene) leave the burning area, not a plain
// object.
TEST(IncendiaryKill, TheProjectileTemplatesLeaveABurningArea) {
    hvtest::TestWorld tw;
    // Only the projectile templates are registered here, so the fire cannot come from anything a
    // match scene would add.
    RegisterProjectileTemplates(tw.world());
    tw->BeginConstruction();
    engine::GameObject* fire = engine::Instantiate("FireArea", engine::Vector3::zero(), engine::Quaternion::identity());
    tw->EndConstruction();
    ASSERT_NE(fire, nullptr);
    const hv_DamageArea* area = fire->GetComponent<hv_DamageArea>();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->m_Type, AreaType::Repeting);
    EXPECT_GT(area->LifeTime, 0.0f);
    const engine::SphereCollider* volume = fire->GetComponent<engine::SphereCollider>();
    ASSERT_NE(volume, nullptr);
    // The area does its damage through trigger callbacks, so its volume has to be a trigger and
    // not a solid collider.
    EXPECT_TRUE(volume->isTrigger());
}
