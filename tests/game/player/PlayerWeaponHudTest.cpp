// The local player's weapon display in the interface hub's "Ammo" slot across deaths and respawns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/UIQuery.h"
#include "game/core/GameData.h"
#include "game/player/PlayerHealthManager.h"
#include "game/ui/UIReferences.h"
#include "tests/game/player/PlayerFixture.h"

using namespace game;
using playertest::Players;
using playertest::PlayerSetup;

// Each body writes its ammunition and fire mode into the slot; a body that died takes its lines with it, so
// after any number of respawns the slot holds the one set of the living body.
TEST(PlayerWeaponHud, RespawnsKeepOneSetOfAmmunitionLines) {
    Players p(PlayerSetup(1));
    ASSERT_TRUE(p.Start());
    p.m.net.With(0, [] { hv_GameData::Instance()->PlayerRespawnTime = 1.0f; });
    ASSERT_TRUE(p.Spawn(0));
    auto slotTexts = [&] { return p.m.net.With(0, [] { return engine::UIQuery().ReadTexts("Ammo"); }); };
    auto slotChildren = [&] {
        return p.m.net.With(0, [] { return hv_UIReferences::Instance()->Slot("Ammo")->transform().childCount(); });
    };
    ASSERT_TRUE(p.m.net.RunUntil([&] { return !slotTexts().empty(); }, 5.0));
    p.m.net.Step(2);
    const std::vector<std::string> first = slotTexts();
    const int children = slotChildren();
    ASSERT_GT(children, 0);

    for (int life = 1; life <= 3; ++life) {
        SCOPED_TRACE("respawn " + std::to_string(life));
        hv_PlayerNetwork* dead = p.Body(0, 0);
        ASSERT_NE(dead, nullptr);
        const int32_t deadView = dead->networkView()->viewID();
        p.m.net.StepSeconds(4.0);  // past the spawn protection
        ASSERT_TRUE(p.m.net.With(0, [&] { return dead->GetComponent<hv_PlayerHealthManager>()->Suicide(); }));
        ASSERT_TRUE(p.m.net.RunUntil(
                [&] {
                    hv_PlayerNetwork* body = p.Body(0, 0);
                    return body && body->networkView()->viewID() != deadView && !slotTexts().empty();
                },
                20.0));
        p.m.net.Step(2);
        EXPECT_EQ(slotTexts(), first);
        EXPECT_EQ(slotChildren(), children);
    }
}
