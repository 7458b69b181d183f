#include <gtest/gtest.h>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIQuery.h"
#include "game/core/EventHandler.h"
#include "tests/game/player/PlayerBodyRig.h"

using namespace game;
using bodytest::BodyMatch;

// Damage is not replayed to late joiners: they get the owner's current health instead.
TEST(PlayerHealth, LateJoinerSeesTheCurrentHealth) {
    BodyMatch m(3);
    m.NoRegeneration();
    ASSERT_TRUE(m.Start("FFA", 2));
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
    m.Hit(0, 1, 40.0f);
    ASSERT_TRUE(m.net.RunUntil([&] { return m.HealthEverywhere(1, 60.0f); }, 3.0));

    ASSERT_TRUE(m.JoinLate(2));
    EXPECT_TRUE(m.net.RunUntil([&] { return m.HealthEverywhere(1, 60.0f); }, 3.0));
    EXPECT_FALSE(m.Health(2, 1)->dead);
}

// A pick-up is capped at the maximum, and the other copies are told the new health.
TEST(PlayerHealth, PickUpIsCappedAndToldToTheOthers) {
    BodyMatch m(2);
    m.NoRegeneration();
    ASSERT_TRUE(m.Start("FFA"));
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
    m.Hit(0, 1, 20.0f);
    ASSERT_TRUE(m.net.RunUntil([&] { return m.HealthEverywhere(1, 80.0f); }, 3.0));
    m.net.With(1, [] { hv_EventHandler::PickUpEvent(50); });
    EXPECT_TRUE(m.net.RunUntil([&] { return m.HealthEverywhere(1, 100.0f); }, 3.0));
}

// A fall hurts through the owner's gates: spawn protection blocks it, the friendly-fire flag does not.
TEST(PlayerHealth, FallDamageRespectsProtectionButNotTheDamageFlag) {
    struct Case {
        const char* name;
        int protection;
        bool damageEnabled;
        float expected;
    };
    for (const Case& c : {Case{"protected", 3, true, 100.0f}, Case{"damage disabled", 0, false, 70.0f},
                          Case{"plain", 0, true, 70.0f}}) {
        SCOPED_TRACE(c.name);
        BodyMatch m(2);
        m.NoRegeneration();
        ASSERT_TRUE(m.Start("FFA"));
        for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
        m.net.With(1, [&] {
            hv_PlayerHealthManager* own = m.Health(1, 1);
            own->protecTime = c.protection;
            own->DamageEnabled = c.damageEnabled;
            DamageData fall;
            fall.Damage = 30.0f;
            fall.Cause = DamageCause::FallDamage;
            own->GetDamage(fall);
        });
        m.net.StepSeconds(0.5);
        EXPECT_FLOAT_EQ(m.Health(1, 1)->health, c.expected);
        EXPECT_FLOAT_EQ(m.Health(0, 1)->health, c.expected);
    }
}

// The health display: whole points over the maximum, a bar filled by health / 100 (health clamped to
// 0..900), the damage overlay raised by a hit.
TEST(PlayerHealth, DisplayShowsWholePointsAndTheOverlayRisesOnAHit) {
    BodyMatch m(2);
    m.NoRegeneration();
    ASSERT_TRUE(m.Start("FFA"));
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
    m.Hit(0, 1, 12.5f);
    ASSERT_TRUE(m.net.RunUntil([&] { return m.HealthEverywhere(1, 87.5f); }, 3.0));
    m.net.Step(3);
    m.net.With(1, [&] {
        const engine::UIQuery ui;
        EXPECT_EQ(ui.ReadText("HealthText"), "87/100");
        EXPECT_FLOAT_EQ(m.ui(1)->HealthBar()->fillAmount(), 0.875f);
        EXPECT_GT(m.ui(1)->DamageOverlay()->alpha(), 0.0f);
    });
    EXPECT_EQ(m.ui(0)->hitMarkers(), 1);
    EXPECT_EQ(m.ui(1)->hitMarkers(), 0);
}

// Regeneration waits StartRegenerateIn (counted 1.15 times faster), then adds RegenerationSpeed per second
// and may end a little above the maximum.
TEST(PlayerHealth, RegenerationStartsAfterTheWaitAndMayPassTheMaximumSlightly) {
    bodytest::BodyScene scene;
    hv_PlayerHealthManager& h = *scene.parts.health;
    h.HealthRegeneration = true;
    h.maxHealth = 100.0f;
    h.health = 94.0f;
    h.TimeToRegenerate = h.StartRegenerateIn;
    scene.tw.StepSeconds(3.3);
    EXPECT_FLOAT_EQ(h.health, 94.0f) << "still waiting";
    scene.tw.StepSeconds(1.0);
    EXPECT_GT(h.health, 94.0f);
    scene.tw.StepSeconds(3.0);
    EXPECT_GE(h.health, 100.0f);
    EXPECT_LT(h.health, 100.1f);
}

// Damage over time ticks at once and every `each` seconds until cancelled; without a template it is the
// map's.
TEST(PlayerHealth, RepeatingDamageTicksUntilCancelled) {
    bodytest::BodyScene scene;
    hv_PlayerHealthManager& h = *scene.parts.health;
    h.HealthRegeneration = false;
    DamageData fire;
    fire.Cause = DamageCause::Fire;
    h.DoRepetingDamage(5, 1, fire);
    EXPECT_FLOAT_EQ(h.health, 995.0f);
    scene.tw.StepSeconds(2.05);
    EXPECT_FLOAT_EQ(h.health, 985.0f);
    h.CancelRepetingDamage();
    scene.tw.StepSeconds(2.0);
    EXPECT_FLOAT_EQ(h.health, 985.0f);
}
