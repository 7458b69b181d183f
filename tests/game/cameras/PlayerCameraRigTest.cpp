#include <gtest/gtest.h>

#include "game/cameras/CameraShaker.h"
#include "game/cameras/KillCam.h"
#include "game/player/PlayerHealthManager.h"
#include "game/weapons/Recoil.h"
#include "tests/game/player/PlayerFixture.h"

using namespace game;

namespace {

// The camera shaker of the body `owner` spawned, as client `at` holds it.
hv_CameraShaker* Shaker(playertest::Players& p, size_t at, size_t owner) {
    return p.Body(at, owner)->GetComponentInChildren<hv_CameraShaker>(true);
}

}  // namespace

// The full player template: a hit on the local player shakes his own camera only, the recoil pivot exists on
// his own body only, and his death makes a kill camera that watches the killer.
TEST(PlayerCameraRig, HitShakesTheVictimsCameraAndDeathWatchesTheKiller) {
    playertest::Players p(playertest::PlayerSetup(2));
    ASSERT_TRUE(p.Start());
    ASSERT_TRUE(p.Spawn(0));
    ASSERT_TRUE(p.Spawn(1));
    ASSERT_TRUE(p.EveryoneSeesEveryone(2));
    p.m.net.StepSeconds(3.5);  // past the spawn protection

    hv_Recoil* ownRecoil = p.Body(0, 0)->GetComponentInChildren<hv_Recoil>(true);
    ASSERT_NE(ownRecoil, nullptr);
    ASSERT_NE(ownRecoil->m_Transform.get(), nullptr);
    EXPECT_EQ(ownRecoil->m_Transform->gameObject().name(), "Recoil");
    EXPECT_EQ(p.Body(1, 0)->GetComponentInChildren<hv_Recoil>(true)->m_Transform.get(), nullptr);

    auto hit = [&](float damage) {
        p.m.net.With(1, [&] {
            DamageData data;
            data.Damage = damage;
            data.From = realtime::Network::nickName();
            data.Cause = DamageCause::Player;
            data.Direction = p.Root(1, 1).position();
            p.Body(1, 0)->GetComponent<hv_PlayerHealthManager>()->GetDamage(data);
        });
    };
    hit(10.0f);
    ASSERT_TRUE(p.m.net.RunUntil([&] { return Shaker(p, 0, 0)->isShaking(); }, 2.0));
    EXPECT_FALSE(Shaker(p, 1, 0)->isShaking());
    EXPECT_FALSE(Shaker(p, 0, 1)->isShaking());

    hit(500.0f);
    hv_KillCam* camera = nullptr;
    ASSERT_TRUE(p.m.net.RunUntil(
            [&] {
                return (camera = p.m.net.With(0, [] { return engine::FindObjectOfType<hv_KillCam>(); })) != nullptr;
            },
            3.0));
    EXPECT_EQ(camera->target.get(), &p.Root(0, 1));
    EXPECT_TRUE(camera->canManipulate);
}
