/*
 * Plays whole matches over several clients and checks what comes of a player's body standing on a
 * weapon or an ammunition kit. The helpers bring players into the match, move a body and read its
 * loadout; the tests then act as client 1 and look at the outcome on the other clients too. InPlay
 * has to come first, because Guns and Stand work through bodies that exist only after a spawn.
 * Code inside With(i, ...) runs as client i, so each Instance() there is that client's own, while
 * steps and waits are made outside it.
 */
#include <gtest/gtest.h>

#include "game/core/EventHandler.h"
#include "game/pickups/GunPickUp.h"
#include "game/pickups/GunPickUpManager.h"
#include "game/pickups/ItemManager.h"
#include "game/player/PlayerHealthManager.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunManager.h"
#include "tests/game/pickups/ArenaPickUps.h"
#include "tests/game/player/PlayerFixture.h"

using namespace game;
using playertest::Players;

namespace {

using pickuptest::LevelShotgun;
constexpr int AmmoKitID = 1;  // the Arena's ammunition kit, after its one medical kit

// Body(i, i) is player i's body as client i holds it, so this reads the player's own loadout and
// not a remote copy.
hv_GunManager* Guns(Players& p, size_t i) {
    return p.m.net.With(i, [&] { return p.Body(i, i)->gameObject().GetComponentInChildren<hv_GunManager>(true); });
}

// Moves the body on its owner's client; the three steps let physics register the new place before
// a caller reads a pick-up's state.
void Stand(Players& p, size_t i, const engine::Vector3& position) {
    p.m.net.With(i, [&] { p.Root(i, i).setPosition(position); });
    p.m.net.Step(3);
}

bool Carries(Players& p, size_t i, int gunID) {
    // A slot may be empty, hence the null test before its GunID is read.
    for (const auto& gun : Guns(p, i)->PlayerEquip)
        if (gun && gun->GunID == gunID) return true;
    return false;
}

/// The match starts and its `count` players spawn, see each other and are past their spawn protection.
bool InPlay(Players& p, size_t count) {
    if (!p.Start()) return false;
    for (size_t i = 0; i < count; ++i)
        if (!p.Spawn(i)) return false;
    if (!p.EveryoneSeesEveryone(count)) return false;
    p.m.net.StepSeconds(3.5);
    return true;
}

}  // namespace

// A player standing on a weapon takes it into his loadout and it is gone for everyone; a player who died there
// takes nothing and the weapon stays.
TEST(PlayerPickUp, TheLivingTakeTheWeaponTheDeadDoNot) {
    for (bool dies : {false, true}) {
        SCOPED_TRACE(dies ? "died inside" : "alive");
        Players p;
        ASSERT_TRUE(InPlay(p, 3));
        const int shotgun = p.m.net.With(0, [] { return hv_GameData::Instance()->GetWeaponID("Shotgun"); });
        ASSERT_FALSE(Carries(p, 1, shotgun));
        hv_GunPickUp* pickUp = p.m.net.With(1, [] { return hv_GunPickUpManager::Instance()->Find(LevelShotgun); });
        Stand(p, 1, pickUp->transform().position() + engine::Vector3(0.0f, 1.0f, 0.0f));
        // Both cases must have entered the volume, so that death alone accounts for the different
        // outcome.
        ASSERT_TRUE(pickUp->Into);
        if (dies) {
            p.m.net.With(1, [&] { p.Body(1, 1)->gameObject().GetComponent<hv_PlayerHealthManager>()->Suicide(); });
            ASSERT_TRUE(p.m.net.RunUntil(
                    [&] { return p.m.net.With(1, [] { return !hv_GameManager::Statics().isLocalAlive; }); }, 2.0));
        }
        // Looked up again because the weapon may have gone since the first lookup. The dead
        // player's case calls Pickup as well, so a refusal is really put to the test.
        p.m.net.With(1, [&] {
            if (hv_GunPickUp* left = hv_GunPickUpManager::Instance()->Find(LevelShotgun)) left->Pickup();
        });
        p.m.net.StepSeconds(3.0);
        for (size_t c = 0; c < 3; ++c) {
            const bool lies = p.m.net.With(c, [] { return hv_GunPickUpManager::Instance()->Find(LevelShotgun); });
            // The weapon must lie on every client exactly when the player died: false for the
            // living taker, true for the dead one.
            EXPECT_EQ(lies, dies) << c;
        }
        if (!dies) {
            EXPECT_TRUE(Carries(p, 1, shotgun));
        }
    }
}

// An ammunition kit refills the weapon in hand and hides; with the knife in hand it gives nothing and stays.
TEST(PlayerPickUp, AmmunitionKitIsUsedOnlyByAWeaponThatTakesIt) {
    for (bool knife : {false, true}) {
        SCOPED_TRACE(knife ? "knife drawn" : "firearm drawn");
        Players p(playertest::PlayerSetup(2));
        ASSERT_TRUE(InPlay(p, 2));
        hv_GunManager* guns = Guns(p, 1);
        if (knife)
            p.m.net.With(1, [&] {
                // ChangeToInstant is given the position in AllGuns, not the GunID.
                for (size_t i = 0; i < guns->AllGuns.size(); ++i)
                    if (guns->AllGuns[i] && guns->AllGuns[i]->fireMode == GunType::Knife)
                        guns->ChangeToInstant(static_cast<int>(i));
            });
        p.m.net.Step(2);
        int refills = 0;
        p.m.net.With(1, [&] { hv_EventHandler::OnKitAmmo().Add([&](int, int, int) { ++refills; }); });
        const engine::Vector3 kit =
                p.m.net.With(1, [] { return hv_ItemManager::Instance()->MapKit(AmmoKitID)->transform().position(); });
        Stand(p, 1, kit + engine::Vector3(0.0f, 1.0f, 0.0f));
        p.m.net.StepSeconds(0.5);
        // Exactly one refill is expected from the firearm, so a kit used twice during the half
        // second fails too.
        EXPECT_EQ(refills, knife ? 0 : 1);
        for (size_t c = 0; c < 2; ++c) {
            const bool shown =
                    p.m.net.With(c, [] { return hv_ItemManager::Instance()->MapKit(AmmoKitID)->activeSelf(); });
            EXPECT_EQ(shown, knife) << c;
        }
    }
}

// A weapon dropped where a player stands cannot be entered during its first two seconds; a knife the player
// already carries shows as equipped and is not taken.
TEST(PlayerPickUp, NewDropsWaitAndAnEquippedKnifeStays) {
    Players p(playertest::PlayerSetup(2));
    ASSERT_TRUE(InPlay(p, 2));
    hv_GunManager* guns = Guns(p, 1);
    int knife = -1;
    for (const auto& gun : guns->PlayerEquip)
        if (gun && gun->fireMode == GunType::Knife) knife = gun->GunID;
    // The -1 from above remains if no knife is carried, and throwing that would test nothing.
    ASSERT_GE(knife, 0);
    const engine::Vector3 spot(4.0f, 1.0f, 4.0f);
    Stand(p, 1, spot);
    p.m.net.With(1, [&] {
        hv_GunPickUpManager::Instance()->TrownGun(knife, spot - engine::Vector3(0.0f, 0.9f, 0.0f), {0, 1}, false);
    });
    // A dropped weapon's id pairs the thrower's actor number with his throw count, so the first
    // throw is 1.
    const PickUpId dropped{p.m.net.roomClient(1).localPlayer().actorNumber, 1};
    ASSERT_TRUE(p.m.net.RunUntil(
            [&] { return p.m.net.With(1, [&] { return hv_GunPickUpManager::Instance()->Find(dropped) != nullptr; }); },
            2.0));
    hv_GunPickUp* pickUp = p.m.net.With(1, [&] { return hv_GunPickUpManager::Instance()->Find(dropped); });
    p.m.net.StepSeconds(1.0);
    EXPECT_FALSE(pickUp->Into) << "not yet armed";
    p.m.net.StepSeconds(1.5);
    // Stepping five units away and back, about 2.5 s after the drop, makes a fresh entry once the
    // two seconds are over.
    Stand(p, 1, spot + engine::Vector3(5.0f, 0.0f, 0.0f));
    Stand(p, 1, spot);
    ASSERT_TRUE(pickUp->Into);
    EXPECT_TRUE(pickUp->Equiped);
    EXPECT_FALSE(pickUp->CanTake());
    // Pickup is called although CanTake is false, and client 0 must still find the weapon
    // afterwards.
    p.m.net.With(1, [&] { pickUp->Pickup(); });
    p.m.net.StepSeconds(0.5);
    EXPECT_NE(p.m.net.With(0, [&] { return hv_GunPickUpManager::Instance()->Find(dropped); }), nullptr);
}
