#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/core/EventHandler.h"
#include "game/pickups/GunPickUp.h"
#include "game/pickups/GunPickUpManager.h"
#include "tests/game/pickups/ArenaPickUps.h"
#include "tests/game/player/PlayerBodyRig.h"

using namespace game;
using bodytest::BodyMatch;

namespace {

using pickuptest::LevelShotgun;

hv_GunPickUpManager* Manager(BodyMatch& m, size_t c) {
    return m.net.With(c, [] { return hv_GunPickUpManager::Instance(); });
}

/// Counts the weapons handed to each client's loadout.
struct Grants {
    explicit Grants(BodyMatch& m) : counts(m.net.clientCount(), 0) {
        for (size_t c = 0; c < m.net.clientCount(); ++c)
            m.net.With(c,
                       [&] { hv_EventHandler::OnPickUpGun().Add([this, c](const GunPickUpData&) { ++counts[c]; }); });
    }
    std::vector<int> counts;
};

void Take(BodyMatch& m, size_t c, const PickUpId& id) {
    m.net.With(c, [&] {
        hv_GunPickUpManager* manager = hv_GunPickUpManager::Instance();
        if (hv_GunPickUp* pickUp = manager->Find(id)) manager->SendPickUp(*pickUp);
    });
}

bool NowhereLies(BodyMatch& m, const PickUpId& id) {
    for (size_t c = 0; c < m.net.clientCount(); ++c)
        if (m.net.roomClient(c).inRoom() && Manager(m, c)->Find(id)) return false;
    return true;
}

int ShotgunID(BodyMatch& m) {
    return m.net.With(0, [] { return hv_GameData::Instance()->GetWeaponID("Shotgun"); });
}

}  // namespace

// Two players press the key on the same weapon in the same frame: the room service orders the requests, the
// first takes the weapon and the second finds it gone, alike on every client.
TEST(GunPickUp, TwoTakersAtOnceGiveOneWinnerOnEveryClient) {
    BodyMatch m(3);
    ASSERT_TRUE(m.Start("FFA"));
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
    for (size_t c = 0; c < 3; ++c) ASSERT_NE(Manager(m, c)->Find(LevelShotgun), nullptr) << c;
    Grants grants(m);

    Take(m, 0, LevelShotgun);
    Take(m, 1, LevelShotgun);
    ASSERT_TRUE(m.net.RunUntil([&] { return NowhereLies(m, LevelShotgun); }, 3.0));
    m.net.StepSeconds(0.5);
    EXPECT_EQ(grants.counts[0] + grants.counts[1], 1);
    EXPECT_EQ(grants.counts[2], 0);
}

// A client that joins late does not see the map's weapon that was taken, sees the weapon another player threw
// down with its ammunition, can take that one, and sees it vanish when its lifetime, counted from the throw,
// ends.
TEST(GunPickUp, LateJoinerSeesTakenAndDroppedWeaponsAsTheOthersDo) {
    BodyMatch m(3);
    ASSERT_TRUE(m.Start("FFA", 2));
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
    Take(m, 0, LevelShotgun);
    const int shotgun = ShotgunID(m);
    m.net.With(1, [&] { hv_GunPickUpManager::Instance()->TrownGun(shotgun, engine::Vector3(3, 1, 3), {2, 7}, true); });
    const PickUpId dropped{m.net.roomClient(1).localPlayer().actorNumber, 1};
    ASSERT_TRUE(m.net.RunUntil([&] { return NowhereLies(m, LevelShotgun) && Manager(m, 0)->Find(dropped); }, 3.0));
    const double thrownAt = m.net.now();

    ASSERT_TRUE(m.JoinLate(2));
    ASSERT_TRUE(m.net.RunUntil([&] { return Manager(m, 2)->Find(dropped) != nullptr; }, 3.0));
    EXPECT_EQ(Manager(m, 2)->Find(LevelShotgun), nullptr);
    const hv_GunPickUp* copy = Manager(m, 2)->Find(dropped);
    EXPECT_EQ(copy->GunID, shotgun);
    EXPECT_EQ(copy->Info.Clips, 2);
    EXPECT_EQ(copy->Info.Bullets, 7);

    // Gone for everyone when the 15 s since the throw are over, the late joiner included.
    m.net.StepSeconds(thrownAt + 14.0 - m.net.now());
    EXPECT_NE(Manager(m, 2)->Find(dropped), nullptr);
    m.net.StepSeconds(1.5);
    EXPECT_TRUE(NowhereLies(m, dropped));
}

// The late joiner takes a dropped weapon: it gets it, and it is gone everywhere.
TEST(GunPickUp, LateJoinerTakesADroppedWeapon) {
    BodyMatch m(3);
    ASSERT_TRUE(m.Start("FFA", 2));
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
    const int shotgun = ShotgunID(m);
    m.net.With(0, [&] { hv_GunPickUpManager::Instance()->TrownGun(shotgun, engine::Vector3(3, 1, 3), {1, 4}, false); });
    const PickUpId dropped{m.net.roomClient(0).localPlayer().actorNumber, 1};
    ASSERT_TRUE(m.JoinLate(2));
    ASSERT_TRUE(m.Spawn(2, Team::All));
    ASSERT_TRUE(m.net.RunUntil([&] { return Manager(m, 2)->Find(dropped) != nullptr; }, 3.0));
    Grants grants(m);
    Take(m, 2, dropped);
    ASSERT_TRUE(m.net.RunUntil([&] { return NowhereLies(m, dropped); }, 3.0));
    EXPECT_EQ(grants.counts, (std::vector<int>{0, 0, 1}));
}

// What another client sends is checked: a weapon outside the table, a malformed ammunition list or no place
// in the map makes no pick-up, and a request for an id that names no pick-up removes nothing, whatever
// objects the scene holds.
TEST(GunPickUp, CallsFromTheNetworkAreChecked) {
    struct Case {
        const char* name;
        int32_t gunID;
        std::vector<int32_t> info;
        engine::Vector3 point;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    BodyMatch m(2);
    ASSERT_TRUE(m.Start("FFA"));
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
    const size_t before = Manager(m, 0)->count();
    int32_t serial = 100;
    for (const Case& c : {Case{"weapon past the table", 99, {1, 1, 0}, engine::Vector3(1, 1, 1)},
                          Case{"negative weapon", -1, {1, 1, 0}, engine::Vector3(1, 1, 1)},
                          Case{"short ammunition list", 0, {1, 1}, engine::Vector3(1, 1, 1)},
                          Case{"no place", 0, {1, 1, 0}, engine::Vector3(nan, 0, 0)}}) {
        SCOPED_TRACE(c.name);
        m.net.With(1, [&] {
            Manager(m, 1)->networkView()->RPC("TrowGunRPC", realtime::RpcTarget::AllViaServer, ++serial, c.gunID,
                                              c.point, c.info, true);
        });
        m.net.StepSeconds(0.3);
        EXPECT_EQ(Manager(m, 0)->count(), before);
        EXPECT_EQ(Manager(m, 1)->count(), before);
    }
    m.net.With(1, [&] {
        Manager(m, 1)->networkView()->RPC("PickUp", realtime::RpcTarget::AllViaServer, int32_t(0), int32_t(77),
                                          int32_t(0));
    });
    m.net.StepSeconds(0.3);
    EXPECT_EQ(Manager(m, 0)->count(), before);
    EXPECT_NE(m.Health(0, 1), nullptr);
}

// A weapon thrown by a player whose body is gone (he left, or died meanwhile) still lies where it was thrown.
TEST(GunPickUp, ThrowerNotFoundStillDropsTheWeapon) {
    BodyMatch m(2);
    ASSERT_TRUE(m.Start("FFA"));
    const int shotgun = ShotgunID(m);
    m.net.With(1, [&] {
        Manager(m, 1)->networkView()->RPC("TrowGunRPC", realtime::RpcTarget::AllViaServer, int32_t(5), shotgun,
                                          engine::Vector3(2, 1, 2), std::vector<int32_t>{1, 3, 12345}, true);
    });
    const PickUpId dropped{m.net.roomClient(1).localPlayer().actorNumber, 5};
    EXPECT_TRUE(m.net.RunUntil([&] { return Manager(m, 0)->Find(dropped) && Manager(m, 1)->Find(dropped); }, 3.0));
}
