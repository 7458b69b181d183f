#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/animation/LegacyAnimation.h"
#include "game/content/WeaponContent.h"
#include "game/content/WeaponObjects.h"
#include "game/core/GameData.h"
#include "game/core/UpdateManager.h"
#include "game/weapons/Gun.h"
#include "game/weapons/Projectile.h"
#include "game/weapons/WeaponAnimation.h"
#include "game/weapons/WeaponBob.h"
#include "game/weapons/WeaponSway.h"
#include "tests/game/weapons/WeaponIds.h"
#include "tests/support/TestWorld.h"

using namespace game;
using namespace weapontest;
using engine::GameObject;

namespace {

// A player root with the weapon holder's bob and sway, and one first-person weapon object from the content.
struct WeaponObjectRig {
    hvtest::TestWorld tw;
    hv_WeaponBob* bob = nullptr;
    hv_WeaponSway* sway = nullptr;
    hv_Gun* gun = nullptr;

    explicit WeaponObjectRig(int gunID) {
        InstallWeaponContent(tw.world());
        tw->BeginConstruction();
        GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
        AddWeaponPool();
        GameObject& player = GameObject::Create("Player");
        GameObject& holder = GameObject::Create("WeaponHolder");
        holder.transform().SetParent(&player.transform());
        bob = &holder.AddComponent<hv_WeaponBob>();
        sway = &holder.AddComponent<hv_WeaponSway>();
        gun = AddWeaponObject(holder.transform(), gunID);
        tw->EndConstruction();
    }

    const hv_GunInfo& Record() const { return GetGameData()->GetWeapon(gun->GunID); }
    engine::Animation& Clips() const { return *gun->GetComponent<engine::Animation>(); }
    hv_WeaponAnimation& Animation() const { return *gun->GetComponent<hv_WeaponAnimation>(); }
    float DrawTime() const { return WeaponObjectSettingsFor(Record().Name)->drawTime; }
    /// Draws the weapon and waits past its draw and any fire rate.
    void Draw() {
        gun->gameObject().SetActive(true);
        tw.StepSeconds(2.0);
    }
};

}  // namespace

// The weapon's draw and whole-magazine reload play their clips: the draw for the object's draw time before the
// weapon may fire, the reload for exactly the record's reload time.
TEST(WeaponObjectAnimation, DrawAndReloadPlayTheirClipsForTheirTimes) {
    for (int id : {RifleID, PistolID, SniperID}) {
        WeaponObjectRig rig(id);
        SCOPED_TRACE(rig.Record().Name);
        ASSERT_NE(rig.gun->GetComponent<engine::Animation>(), nullptr);
        ASSERT_EQ(static_cast<GunAnimation*>(&rig.Animation()), rig.gun->Animat());
        EXPECT_FLOAT_EQ(rig.Animation().GetDrawLenght(), rig.DrawTime());
        EXPECT_GT(rig.DrawTime(), 0.1f);

        rig.gun->gameObject().SetActive(true);
        rig.tw.Step(1);
        EXPECT_TRUE(rig.Clips().IsPlaying("Draw"));
        EXPECT_FALSE(rig.gun->CanFire) << "drawn at once";
        rig.tw.StepSeconds(rig.DrawTime());
        EXPECT_TRUE(rig.gun->CanFire);
        rig.tw.StepSeconds(1.0);

        const float reload = rig.Record().ReloadTime;
        rig.gun->bulletsLeft = 0;
        rig.gun->Reload(0.0f);
        rig.tw.Step(2);
        ASSERT_TRUE(rig.Clips().IsPlaying("Reload"));
        const engine::AnimationState& clip = *rig.Clips().GetState("Reload");
        EXPECT_FLOAT_EQ(clip.length() / clip.speed(), reload);
        rig.tw.StepSeconds(reload - 0.15);
        EXPECT_TRUE(rig.Clips().IsPlaying("Reload"));
        EXPECT_TRUE(rig.gun->isReloading);
        EXPECT_EQ(rig.gun->bulletsLeft, 0);
        rig.tw.StepSeconds(0.2);
        EXPECT_FALSE(rig.Clips().IsPlaying("Reload"));
        EXPECT_FALSE(rig.gun->isReloading);
        EXPECT_EQ(rig.gun->bulletsLeft, rig.Record().BulletsPerClip);
    }
}

// The shotgun reloads round by round through its clips; an empty magazine takes the record's reload time.
TEST(WeaponObjectAnimation, ShotgunReloadsRoundByRoundInTheRecordsTime) {
    WeaponObjectRig rig(ShotgunID);
    rig.Draw();
    const float reload = rig.Record().ReloadTime;
    rig.gun->bulletsLeft = 0;
    rig.gun->Reload(0.0f);
    rig.tw.StepSeconds(reload * 0.5);
    EXPECT_TRUE(rig.Clips().IsPlaying("Insert"));
    EXPECT_GT(rig.gun->bulletsLeft, 0);
    EXPECT_LT(rig.gun->bulletsLeft, rig.Record().BulletsPerClip);
    rig.tw.StepSeconds(reload * 0.5 - 0.1);
    EXPECT_TRUE(rig.gun->isReloading);
    rig.tw.StepSeconds(0.35);  // a frame's overshoot per clip at most
    EXPECT_FALSE(rig.gun->isReloading);
    EXPECT_EQ(rig.gun->bulletsLeft, rig.Record().BulletsPerClip);
}

// A thrown grenade leaves the hand at its throw clip's "ThrowGrenade" mark, not before.
TEST(WeaponObjectAnimation, AGrenadeLeavesAtItsThrowClipsMark) {
    WeaponObjectRig rig(GrenadeID);
    ASSERT_TRUE(rig.gun->ThrowByAnimation);
    const engine::AnimationState* throwClip = rig.Clips().GetState(rig.Animation().FireAimAnimation.name);
    ASSERT_NE(throwClip, nullptr);
    ASSERT_EQ(throwClip->events().size(), 1u);
    EXPECT_EQ(throwClip->events().front().functionName, "ThrowGrenade");
    const float mark = throwClip->events().front().time;
    rig.Draw();
    rig.gun->DelayFire = 5.0f;  // a throw on the timer alone would come much later
    rig.gun->GrenadeFire(false);
    rig.tw.StepSeconds(mark - 0.1);
    EXPECT_TRUE(rig.Clips().IsPlaying(throwClip->name()));
    EXPECT_TRUE(rig.gun->grenadeFired);
    EXPECT_TRUE(engine::FindObjectsOfType<hv_Projectile>().empty());
    rig.tw.StepSeconds(0.2);
    EXPECT_EQ(engine::FindObjectsOfType<hv_Projectile>().size(), 1u);
    EXPECT_FALSE(rig.gun->grenadeFired);
}

// Aiming damps the holder's bob to 1% and its sway to the aimed amount at two and a half times the smoothness;
// lowering the weapon restores both.
TEST(WeaponObjectAnimation, AimingDampsTheBobAndTheSway) {
    WeaponObjectRig rig(RifleID);
    rig.Draw();
    const float smoothness = rig.sway->Smoothness;
    rig.gun->isAiming = true;
    rig.gun->Aim();
    EXPECT_FLOAT_EQ(rig.bob->Intensitity, 0.01f);
    EXPECT_TRUE(rig.bob->isAim);
    EXPECT_FLOAT_EQ(rig.sway->Smoothness, smoothness * 2.5f);
    EXPECT_FLOAT_EQ(rig.sway->Amount(), rig.gun->AimSwayAmount);
    rig.gun->isAiming = false;
    rig.gun->Aim();
    EXPECT_FLOAT_EQ(rig.bob->Intensitity, 1.0f);
    EXPECT_FALSE(rig.bob->isAim);
    EXPECT_FLOAT_EQ(rig.sway->Smoothness, smoothness);
    EXPECT_FLOAT_EQ(rig.sway->Amount(), rig.sway->MovementAmount);
    // A weapon put away while aimed leaves the holder unaimed.
    rig.gun->isAiming = true;
    rig.gun->Aim();
    rig.gun->gameObject().SetActive(false);
    EXPECT_FLOAT_EQ(rig.bob->Intensitity, 1.0f);
    EXPECT_FLOAT_EQ(rig.sway->Amount(), rig.sway->MovementAmount);
}
