// Three clients with the full player templates fight with the real weapons: they spawn, move, shoot each other
// with every weapon family, die, lie as ragdolls and respawn; every client agrees on each kill.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/physics/Physics.h"
#include "game/network/Extensions.h"
#include "game/player/BodyPartManager.h"
#include "game/player/FirstPersonController.h"
#include "game/player/PlayerHealthManager.h"
#include "game/player/PlayerLayers.h"
#include "game/player/PlayerWeaponHud.h"
#include "game/ui/UIReferences.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunHolder.h"
#include "game/weapons/GunHud.h"
#include "game/weapons/GunManager.h"
#include "game/weapons/LoadoutHolder.h"
#include "game/weapons/Recoil.h"
#include "game/weapons/RemoteWeapon.h"
#include "tests/game/player/LossyNetwork.h"
#include "tests/game/player/PlayerFixture.h"

using namespace game;
using engine::Quaternion;
using engine::Vector3;
using playertest::Players;
using playertest::PlayerSetup;

using playertest::Lossy;
using playertest::NetCase;

namespace {

constexpr float Lane = 2.0f;    // z of the open lane across the Arena
constexpr float StandY = 1.1f;  // root height of a standing body
constexpr size_t Count = 3;

class Fight {
public:
    explicit Fight(realtime::LoopbackConditions conditions) : p(PlayerSetup(Count, conditions)) {}

    Players p;
    hvtest::NetHarness& net() { return p.m.net; }

    hv_PlayerHealthManager* Health(size_t at, size_t owner) {
        hv_PlayerNetwork* body = p.Body(at, owner);
        return body ? body->GetComponent<hv_PlayerHealthManager>() : nullptr;
    }
    bool Alive(size_t at, size_t owner) {
        hv_PlayerHealthManager* health = Health(at, owner);
        return health && !health->dead;
    }
    bool EveryoneAlive() {
        return net().RunUntil(
                [&] {
                    for (size_t at = 0; at < Count; ++at)
                        for (size_t owner = 0; owner < Count; ++owner)
                            if (!Alive(at, owner)) return false;
                    return true;
                },
                20.0);
    }
    realtime::NetworkPlayer PlayerOf(size_t i) {
        return realtime::NetworkPlayer(net().roomClient(i).localPlayer().actorNumber);
    }
    int32_t Kills(size_t at, size_t player) {
        return net().With(at, [&] { return hv_Extensions::GetKills(PlayerOf(player)); });
    }
    int32_t Deaths(size_t at, size_t player) {
        return net().With(at, [&] { return hv_Extensions::GetDeaths(PlayerOf(player)); });
    }
    int32_t Score(size_t at, size_t player) {
        return net().With(at, [&] { return hv_Extensions::GetPlayerScore(PlayerOf(player)); });
    }
    std::string NewestFeedLine(size_t at) {
        const auto lines = net().With(at, [] { return hv_UIReferences::Instance()->killFeedTexts(); });
        return lines.empty() ? std::string() : lines.front();
    }

    /// Client `owner` puts its body at `position` facing along yaw `yaw`, the head pitched by `pitch` degrees.
    void Place(size_t owner, Vector3 position, float yaw, float pitch = 0.0f) {
        hv_PlayerNetwork* body = p.Body(owner, owner);
        net().With(owner, [&] {
            hv_FirstPersonController* controller = body->Controller.get();
            body->transform().SetPositionAndRotation(position, Quaternion::Euler(0, yaw, 0));
            controller->m_MouseLook.m_CharacterTargetRot = Quaternion::Euler(0, yaw, 0);
            controller->m_MouseLook.m_CameraTargetRot = Quaternion::Euler(pitch, 0, 0);
            engine::Physics::SyncTransforms();
        });
    }

    /// Client `owner` holds weapon `id`.
    hv_Gun& Draw(size_t owner, int id) {
        hv_GunManager* loadout = p.Body(owner, owner)->gunManager.get();
        net().With(owner, [&] { loadout->ChangeToInstant(id); });
        return *loadout->AllGuns.at(static_cast<size_t>(id));
    }

    /// One pull of the trigger (a held trigger for automatic weapons), then a frame everywhere.
    void Trigger(size_t owner, hv_Gun& gun) {
        net().With(owner, [&] {
            if (gun.fireMode == GunType::Machinegun)
                gun.MachineGun_Fire();
            else
                gun.OnFire();
        });
        net().Step(1);
    }
};

}  // namespace

TEST(PlayerFight, ThreeClientsFightWithEveryWeaponFamilyAndAgreeOnEveryKill) {
    struct Case {
        const char* weapon;
        size_t shooter;
        size_t victim;
        float distance;  // m between the two along the lane
        float pitch;     // of the shooter's head, degrees (down is positive)
        float health;    // the victim's at the start: a grenade's blast falls off with the distance, so the one
                         // that lands at the victim's feet kills a wounded player
    };
    const Case cases[] = {
            {"Assault Rifle", 0, 1, 8.0f, 0.0f, 100.0f}, {"Pistol", 1, 2, 8.0f, 0.0f, 100.0f},
            {"Shotgun", 2, 0, 4.0f, 0.0f, 100.0f},       {"Sniper", 0, 2, 14.0f, 0.0f, 100.0f},
            {"Burst Rifle", 1, 0, 8.0f, 0.0f, 100.0f},   {"Knife", 2, 1, 1.2f, 10.0f, 100.0f},
            {"Grenade", 0, 1, 3.0f, 0.0f, 50.0f},
    };
    for (const NetCase& n : {NetCase{"clean", {}}, NetCase{"20% loss, 150 ms jitter", Lossy(29)}}) {
        SCOPED_TRACE(n.name);
        Fight f(n.conditions);
        ASSERT_TRUE(f.p.Start());
        for (size_t i = 0; i < Count; ++i) {
            f.net().With(i, [] {
                hv_GameData* data = hv_GameData::Instance();
                data->PlayerRespawnTime = 3.0f;
                data->SelfGrenadeDamage = false;
                data->HealthRegeneration = false;  // the damage of several hits adds up
            });
            ASSERT_TRUE(f.p.Spawn(i)) << i;
        }
        ASSERT_TRUE(f.p.EveryoneSeesEveryone(Count));

        // Hit boxes sit on the "Player" layer; a copy's root and capsule on "Ignore Raycast".
        for (size_t at = 1; at < Count; ++at) {
            hv_PlayerNetwork* copy = f.p.Body(at, 0);
            EXPECT_EQ(copy->gameObject().layer(), engine::Layers::IgnoreRaycast);
            const hv_BodyPartManager* body = f.Health(at, 0)->BodyManager.get();
            ASSERT_NE(body, nullptr);
            ASSERT_FALSE(body->HitBoxs.empty());
            for (const BodyHitBox& box : body->HitBoxs)
                EXPECT_EQ(box.collider->gameObject().layer(), PlayerLayers::Player);
        }

        // Client 0 walks through the input facade; the others see its body follow.
        auto input = std::make_shared<engine::ScriptedInputSource>();
        f.Place(0, Vector3(-10, StandY, -8), 90.0f);
        f.net().StepSeconds(1.0);
        const Vector3 from = f.net().With(0, [&] { return f.p.Root(0, 0).position(); });
        f.net().With(0, [&] {
            engine::Input::AddSource(input);
            input->SetAxis("Vertical", 0.5f);
        });
        f.net().StepSeconds(2.0);
        f.net().With(0, [&] { input->SetAxis("Vertical", 0.0f); });
        f.net().StepSeconds(1.5);
        const Vector3 to = f.net().With(0, [&] { return f.p.Root(0, 0).position(); });
        EXPECT_GT(to.x - from.x, 1.0f) << "walked along +x";
        for (size_t at = 1; at < Count; ++at)
            EXPECT_LT(Vector3::Distance(f.p.Root(at, 0).position(), to), 0.5f) << "the copy on " << at;
        f.net().With(0, [&] { engine::Input::RemoveSource(input.get()); });
        // A shot's ray on client 1 at client 0's copy stops at a hit box, not at the copy's capsule.
        f.net().With(1, [&] {
            engine::RaycastHit hit;
            const Vector3 at = f.p.Root(1, 0).position() + Vector3(0, 0.3f, 0);
            ASSERT_TRUE(engine::Physics::Raycast(at + Vector3(4, 0, 0), Vector3(-1, 0, 0), hit, 10.0f));
            EXPECT_EQ(hit.gameObject()->tag(), "BodyPart") << hit.gameObject()->name();
            EXPECT_EQ(hit.gameObject()->layer(), PlayerLayers::Player);
        });

        int kills = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.weapon);
            ASSERT_TRUE(f.EveryoneAlive());
            f.net().StepSeconds(3.5);  // past the spawn protection
            const size_t bystander = Count - c.shooter - c.victim;
            f.Place(c.shooter, Vector3(-c.distance * 0.5f, StandY, Lane), 90.0f, c.pitch);
            f.Place(c.victim, Vector3(c.distance * 0.5f, StandY, Lane), 270.0f);
            f.Place(bystander, Vector3(-10, StandY, 10), 180.0f);
            const int id = f.net().With(c.shooter, [&] { return GetGameData()->GetWeaponID(c.weapon); });
            hv_Gun& gun = f.Draw(c.shooter, id);
            ASSERT_EQ(gun.GunID, id);
            f.net().StepSeconds(1.5);  // drawn, and the copies stand where their owners put them
            std::vector<engine::Ref<hv_BodyPartManager>> victimBody;  // on every client
            for (size_t at = 0; at < Count; ++at) victimBody.emplace_back(*f.Health(at, c.victim)->BodyManager);
            f.net().With(c.victim, [&] { f.Health(c.victim, c.victim)->health = c.health; });
            const int32_t killsBefore = f.Kills(0, c.shooter);
            const int32_t deathsBefore = f.Deaths(0, c.victim);

            // Fire until the victim's own client sees it die.
            for (int frame = 0; frame < 1200 && f.Alive(c.victim, c.victim); ++frame) f.Trigger(c.shooter, gun);
            ASSERT_FALSE(f.Alive(c.victim, c.victim)) << "the " << c.weapon << " kills";
            ++kills;
            EXPECT_TRUE(f.net().RunUntil(
                    [&] {
                        for (const auto& body : victimBody)
                            if (!body || !body->isRagdolled()) return false;
                        return true;
                    },
                    2.0))
                    << "the body falls as a ragdoll on every client";
            ASSERT_TRUE(f.net().RunUntil(
                    [&] {
                        for (size_t at = 0; at < Count; ++at)
                            if (f.Kills(at, c.shooter) != killsBefore + 1 || f.Deaths(at, c.victim) != deathsBefore + 1)
                                return false;
                        return true;
                    },
                    10.0));
            // Under loss the reliable property writes may take a few resends to reach everyone.
            f.net().RunUntil(
                    [&] {
                        for (size_t at = 1; at < Count; ++at)
                            for (size_t player = 0; player < Count; ++player)
                                if (f.Score(at, player) != f.Score(0, player) ||
                                    f.Kills(at, player) != f.Kills(0, player) ||
                                    f.Deaths(at, player) != f.Deaths(0, player))
                                    return false;
                        return true;
                    },
                    5.0);
            f.net().StepSeconds(0.5);  // nothing more arrives

            const std::string killer = "Player" + std::to_string(c.shooter + 1);
            const std::string killed = "Player" + std::to_string(c.victim + 1);
            int32_t totalKills = 0;
            for (size_t player = 0; player < Count; ++player) totalKills += f.Kills(0, player);
            EXPECT_EQ(totalKills, kills) << "each kill credited once";
            for (size_t at = 0; at < Count; ++at) {
                SCOPED_TRACE(at);
                for (size_t player = 0; player < Count; ++player) {
                    EXPECT_EQ(f.Kills(at, player), f.Kills(0, player));
                    EXPECT_EQ(f.Deaths(at, player), f.Deaths(0, player));
                    EXPECT_EQ(f.Score(at, player), f.Score(0, player));
                }
                EXPECT_EQ(f.Kills(at, c.shooter), killsBefore + 1);
                const std::string line = f.NewestFeedLine(at);
                EXPECT_NE(line.find(killer), std::string::npos) << line;
                EXPECT_NE(line.find(killed), std::string::npos) << line;
                if (at == c.shooter) continue;
                // The other clients showed the shots from their copy of the shooter's weapon.
                hv_NetworkGun* shown = f.p.Body(at, c.shooter)->CurrenGun();
                ASSERT_NE(shown, nullptr);
                EXPECT_EQ(shown->GetWeaponID(), id);
                EXPECT_TRUE(shown->Source && shown->Source->clip()) << "the shot sound played";
            }
        }
        // Every victim came back.
        EXPECT_TRUE(f.EveryoneAlive());
    }
}

// The player root answers its weapons and its loadout with its own parts: the controller's state and look, the
// camera, and the network sync that takes the weapon state and the block to the other clients.
TEST(PlayerFight, TheWeaponHolderHandsTheWeaponsCallsToThePlayersParts) {
    Players p(PlayerSetup(2));
    ASSERT_TRUE(p.Start());
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(p.Spawn(i));
    ASSERT_TRUE(p.EveryoneSeesEveryone(2));
    hv_PlayerNetwork* owner = p.Body(0, 0);
    hv_PlayerNetwork* copy = p.Body(1, 0);
    hv_FirstPersonController* controller = owner->Controller.get();
    ASSERT_NE(controller, nullptr);
    GunHolder* weapons = owner->GetComponent<GunHolder>();
    LoadoutHolder* loadout = owner->GetComponent<LoadoutHolder>();
    ASSERT_NE(weapons, nullptr);
    ASSERT_NE(loadout, nullptr);
    p.m.net.With(0, [&] {
        EXPECT_EQ(weapons->PlayerCamera(), owner->GetComponent<hv_PlayerSettings>()->PlayerCamera.get());
        EXPECT_EQ(weapons->ControllerState(), controller->Movement().state);
        EXPECT_TRUE(weapons->HasLoadout());
        EXPECT_TRUE(weapons->ReportFPState(PlayerFPState::Reloading));
    });
    EXPECT_EQ(owner->FPState, PlayerFPState::Reloading) << "streamed from the sync";

    // The drawn weapon shows its ammunition on the local player's display; a copy's display is never found.
    PlayerWeaponHud* hud =
            p.m.net.With(0, [] { return dynamic_cast<PlayerWeaponHud*>(engine::FindObjectOfType<GunHud>()); });
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(&hud->transform().root(), &owner->transform());
    hv_Gun* drawn = p.m.net.With(0, [&] { return owner->gunManager->GetCurrentWeapon(); });
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(hud->ammoText(), std::to_string(drawn->bulletsLeft) + " / " + std::to_string(drawn->numberOfClips));
    EXPECT_EQ(p.m.net.With(1, [] { return engine::FindObjectsOfType<GunHud>().size(); }), 1u) << "client 1's own";

    p.m.net.With(0, [&] { loadout->SetWeaponBlocked(true); });
    EXPECT_TRUE(owner->isWeaponBlocked);
    ASSERT_TRUE(p.m.net.RunUntil([&] { return copy->isWeaponBlocked; }, 2.0));

    // A shot's kick lifts the view and recovers; the aimed pitch stays where it was.
    hv_Recoil* recoil = owner->gameObject().GetComponentInChildren<hv_Recoil>(true);
    ASSERT_NE(recoil, nullptr);
    engine::Camera* camera = owner->gameObject().GetComponentInChildren<engine::Camera>(true);
    ASSERT_NE(camera, nullptr);
    const Quaternion aimed = controller->m_MouseLook.m_CameraTargetRot;
    p.m.net.With(0, [&] { weapons->Recoil(3.0f, 2.0f); });
    p.m.net.Step(3);
    const float kicked = p.m.net.With(0, [&] { return camera->transform().forward().y; });
    EXPECT_GT(kicked, 0.01f) << "looks up";
    p.m.net.StepSeconds(3.0);
    EXPECT_LT(p.m.net.With(0, [&] { return std::fabs(camera->transform().forward().y); }), 0.01f);
    EXPECT_EQ(controller->m_MouseLook.m_CameraTargetRot, aimed);
    p.m.net.With(0, [&] { weapons->Recoil(50.0f, 2.0f); });
    EXPECT_EQ(recoil->Recoil, recoil->MaxRecoil);
}
