#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/core/EventHandler.h"
#include "game/pickups/DropCaller.h"
#include "game/pickups/DropDelivery.h"
#include "game/pickups/DropDispacher.h"
#include "game/pickups/GunPickUp.h"
#include "game/pickups/GunPickUpManager.h"
#include "game/pickups/ItemManager.h"
#include "game/pickups/MapPickUps.h"
#include "game/pickups/ThrowKits.h"
#include "tests/game/pickups/ArenaPickUps.h"
#include "tests/game/player/PlayerBodyRig.h"
#include "tests/support/TestWorld.h"

using namespace game;
using bodytest::BodyMatch;

namespace {

constexpr int MedicalKitID = 0;  // the Arena's medical kit: medical kits are numbered first
const engine::Vector3 AwayFromKits(0.0f, 1.0f, 0.0f);

hv_ItemManager* Items(BodyMatch& m, size_t c) {
    return m.net.With(c, [] { return hv_ItemManager::Instance(); });
}

/// Client `player`'s own body stands at `position` (its capsule's centre); the physics step sees it there.
void Stand(BodyMatch& m, size_t player, const engine::Vector3& position) {
    m.net.With(player, [&] { m.Health(player, player)->transform().setPosition(position); });
    m.net.Step(3);
}

engine::Vector3 OnKit(BodyMatch& m, int kitID) {
    return m.net.With(0, [&] { return Items(m, 0)->MapKit(kitID)->transform().position(); }) +
           engine::Vector3(0.0f, 1.0f, 0.0f);
}

bool KitShowsEverywhere(BodyMatch& m, int kitID, bool shown) {
    for (size_t c = 0; c < m.net.clientCount(); ++c) {
        if (!m.net.roomClient(c).inRoom()) continue;
        const engine::GameObject* kit = Items(m, c)->MapKit(kitID);
        if (!kit || kit->activeSelf() != shown) return false;
    }
    return true;
}

}  // namespace

// A player at full health leaves the medical kit; a hurt one is healed by it on every client, the kit hides
// on every client, shows again TimeToRespawn later and can then be taken again.
TEST(Kits, MedicalKitHealsTheHurtAndRespawns) {
    BodyMatch m(3);
    m.NoRegeneration();
    ASSERT_TRUE(m.Start("FFA"));
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
    const engine::Vector3 kit = OnKit(m, MedicalKitID);

    Stand(m, 1, kit);
    m.net.StepSeconds(0.3);
    EXPECT_TRUE(KitShowsEverywhere(m, MedicalKitID, true)) << "full health: the kit stays";
    Stand(m, 1, AwayFromKits);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        m.Hit(0, 1, 40.0f);
        ASSERT_TRUE(m.net.RunUntil([&] { return m.HealthEverywhere(1, 60.0f - 15.0f * round); }, 3.0));
        Stand(m, 1, kit);
        ASSERT_TRUE(m.net.RunUntil([&] { return m.HealthEverywhere(1, 85.0f - 15.0f * round); }, 3.0));
        EXPECT_TRUE(m.net.RunUntil([&] { return KitShowsEverywhere(m, MedicalKitID, false); }, 1.0));
        Stand(m, 1, AwayFromKits);
        m.net.StepSeconds(13.0);
        EXPECT_TRUE(KitShowsEverywhere(m, MedicalKitID, false));
        EXPECT_TRUE(m.net.RunUntil([&] { return KitShowsEverywhere(m, MedicalKitID, true); }, 3.0));
    }
}

// A client that joins while a kit is hidden hides it only for the time it still has, not for a full period.
TEST(Kits, LateJoinerHidesAKitForItsRemainingTime) {
    BodyMatch m(3);
    m.NoRegeneration();
    ASSERT_TRUE(m.Start("FFA", 2));
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
    m.Hit(1, 0, 30.0f);
    ASSERT_TRUE(m.net.RunUntil([&] { return m.HealthEverywhere(0, 70.0f); }, 3.0));
    Stand(m, 0, OnKit(m, MedicalKitID));
    ASSERT_TRUE(m.net.RunUntil([&] { return KitShowsEverywhere(m, MedicalKitID, false); }, 2.0));
    Stand(m, 0, AwayFromKits);
    m.net.StepSeconds(5.0);

    ASSERT_TRUE(m.JoinLate(2));
    ASSERT_TRUE(m.net.RunUntil([&] { return Items(m, 2)->RespawnLeft(MedicalKitID) > 0.0f; }, 3.0));
    EXPECT_NEAR(Items(m, 2)->RespawnLeft(MedicalKitID), Items(m, 0)->RespawnLeft(MedicalKitID), 0.5f);
    EXPECT_TRUE(m.net.RunUntil([&] { return KitShowsEverywhere(m, MedicalKitID, true); }, 12.0));
}

// Without a weapon that takes ammunition in hand, an ammunition kit gives nothing and stays for later.
TEST(Kits, AmmunitionKitStaysWhenNoWeaponTakesIt) {
    BodyMatch m(2);
    ASSERT_TRUE(m.Start("FFA"));
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
    int refills = 0;
    m.net.With(1, [&] { hv_EventHandler::OnKitAmmo().Add([&](int, int, int) { ++refills; }); });
    const int ammoKit = 1;  // after the one medical kit
    Stand(m, 1, OnKit(m, ammoKit));
    m.net.StepSeconds(0.5);
    EXPECT_EQ(refills, 0);
    EXPECT_TRUE(KitShowsEverywhere(m, ammoKit, true));
}

// An air drop called on one client is delivered on every client: the countdown starts at the delivery time,
// the kit lands on every client with the same id, and the player who takes it takes it everywhere. A call for
// a kit the list does not hold is refused by everyone.
TEST(Kits, AirDropDeliversOneKitEverywhere) {
    BodyMatch m(3);
    m.NoRegeneration();
    ASSERT_TRUE(m.Start("FFA"));
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
    const engine::Vector3 spot(0.0f, 0.0f, -10.0f);

    m.net.With(1, [&] {
        hv_DropDispacher::Instance()->networkView()->RPC("RpcKitDelivery", realtime::RpcTarget::AllViaServer, spot,
                                                         int32_t(99), int32_t(1));
    });
    m.net.StepSeconds(0.3);
    for (size_t c = 0; c < 3; ++c)
        EXPECT_EQ(m.net.With(c, [] { return hv_DropDispacher::Instance()->deliveries(); }), 0) << c;

    m.net.With(0, [&] { hv_EventHandler::KitAirEvent(spot, 0); });
    ASSERT_TRUE(m.net.RunUntil([&] { return m.net.Count<hv_DropDelivery>(2) == 1; }, 2.0));
    ASSERT_TRUE(m.net.RunUntil([&] { return !m.net.Find<hv_DropDelivery>(2).front()->TimeText.empty(); }, 3.0));
    EXPECT_EQ(m.net.Find<hv_DropDelivery>(2).front()->TimeText, "00:10");

    const PickUpId id{m.net.roomClient(0).localPlayer().actorNumber, 1};
    ASSERT_TRUE(m.net.RunUntil(
            [&] {
                for (size_t c = 0; c < 3; ++c)
                    if (!Items(m, c)->DroppedKit(id)) return false;
                return true;
            },
            15.0));
    m.Hit(0, 2, 50.0f);
    ASSERT_TRUE(m.net.RunUntil([&] { return m.HealthEverywhere(2, 50.0f); }, 3.0));
    Stand(m, 2, spot + engine::Vector3(0.0f, 1.0f, 0.0f));
    ASSERT_TRUE(m.net.RunUntil([&] { return m.HealthEverywhere(2, 75.0f); }, 3.0));
    EXPECT_TRUE(m.net.RunUntil(
            [&] {
                for (size_t c = 0; c < 3; ++c)
                    if (Items(m, c)->DroppedKit(id)) return false;
                return true;
            },
            2.0));
}

// The delivery countdown reads whole seconds and never goes below zero.
TEST(Kits, CountdownTextReadsWholeSecondsNeverNegative) {
    for (auto [seconds, text] :
         {std::pair{10.0f, "00:10"}, std::pair{9.6f, "00:10"}, std::pair{0.2f, "00:00"}, std::pair{-0.7f, "00:00"}})
        EXPECT_EQ(hv_DropDelivery::CountdownText(seconds), text) << seconds;
}

// Assault and recon players call kit 1, support and engineer players kit 0; after three throws the calls stop.
// Each caller calls its kit where it lies once its delay is over.
TEST(Kits, ThrowsCallTheClassKitThreeTimes) {
    for (auto [playerClass, kit] : {std::pair{PlayerClass::Assault, 1}, std::pair{PlayerClass::Recon, 1},
                                    std::pair{PlayerClass::Support, 0}, std::pair{PlayerClass::Engineer, 0}})
        EXPECT_EQ(hv_ThrowKits::KitFor(playerClass), kit);

    hvtest::TestWorld tw;
    tw->templates().Register(DropCallerTemplate, [](engine::World&) -> engine::GameObject& {
        engine::GameObject& object = engine::GameObject::Create(DropCallerTemplate);
        object.AddComponent<hv_DropCaller>();
        return object;
    });
    tw->BeginConstruction();
    engine::GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
    auto& thrower = engine::GameObject::Create("Thrower").AddComponent<hv_ThrowKits>();
    tw->EndConstruction();
    std::vector<int> called;
    hv_EventHandler::onAirKit().Add([&](const engine::Vector3&, int kit) { called.push_back(kit); });
    tw.Step(2);
    for (int i = 0; i < 4; ++i) thrower.ThrowCaller(1);
    EXPECT_EQ(thrower.AmountOfKits, 0);
    tw.StepSeconds(1.0);
    EXPECT_TRUE(called.empty());
    tw.StepSeconds(1.0);
    EXPECT_EQ(called, (std::vector<int>{1, 1, 1}));
}

// A round's end puts the map's weapon taken and the kit hidden during the round back on every client, and a
// client joining after that sees them too.
TEST(Kits, RoundEndBringsTheMapsWeaponsAndKitsBack) {
    BodyMatch m(3);
    ASSERT_TRUE(m.Start("FFA", 2));
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
    const auto shotgunEverywhere = [&](bool lies) {
        for (size_t c = 0; c < m.net.clientCount(); ++c) {
            if (!m.net.roomClient(c).inRoom()) continue;
            if (m.net.With(c, [] { return hv_GunPickUpManager::Instance()->Find(pickuptest::LevelShotgun); }) ==
                nullptr) {
                if (lies) return false;
            } else if (!lies) {
                return false;
            }
        }
        return true;
    };
    m.net.With(1, [] {
        hv_GunPickUpManager* manager = hv_GunPickUpManager::Instance();
        manager->SendPickUp(*manager->Find(pickuptest::LevelShotgun));
        hv_ItemManager::Instance()->DisableNew(MedicalKitID);
    });
    ASSERT_TRUE(m.net.RunUntil([&] { return shotgunEverywhere(false) && KitShowsEverywhere(m, MedicalKitID, false); },
                               3.0));

    // Every client's clock ends the round; the master alone resets.
    for (size_t c = 0; c < 2; ++c) m.net.With(c, [] { hv_EventHandler::OnRoundEndEvent(); });
    ASSERT_TRUE(
            m.net.RunUntil([&] { return shotgunEverywhere(true) && KitShowsEverywhere(m, MedicalKitID, true); }, 3.0));
    EXPECT_EQ(Items(m, 0)->RespawnLeft(MedicalKitID), 0.0f);

    ASSERT_TRUE(m.JoinLate(2));
    m.net.StepSeconds(1.0);
    EXPECT_TRUE(shotgunEverywhere(true));
    EXPECT_TRUE(KitShowsEverywhere(m, MedicalKitID, true));
    // Taken again, it is gone everywhere once more.
    m.net.With(0, [] {
        hv_GunPickUpManager* manager = hv_GunPickUpManager::Instance();
        manager->SendPickUp(*manager->Find(pickuptest::LevelShotgun));
    });
    EXPECT_TRUE(m.net.RunUntil([&] { return shotgunEverywhere(false); }, 3.0));
}
