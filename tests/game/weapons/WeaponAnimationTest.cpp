/*
 * Runs the weapon animation component inside a test world and checks the durations it reports and
 * the pace of a round-by-round reload. Each case builds its own rig, so clips, speeds and reload
 * state never carry over. The duration test reads return values straight away. The reload test
 * lets the world's clock run and then looks at the gun, whose round count and reloading flag show
 * how far the reload has come.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/LegacyAnimation.h"
#include "game/weapons/Gun.h"
#include "game/weapons/WeaponAnimation.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;

namespace {

// A weapon model with its animation, calling back a gun that is put away (its own hooks stay quiet).
struct AnimRig {
    // Declared first, so the world exists before the constructor creates objects in it and is
    // destroyed after the other members. The two pointers below do not own what they point to.
    hvtest::TestWorld tw;
    hv_Gun* gun = nullptr;
    hv_WeaponAnimation* animation = nullptr;

    explicit AnimRig(AnimationType type) {
        GameObject& weapon = GameObject::Create("Weapon");
        weapon.SetActive(false);
        gun = &weapon.AddComponent<hv_Gun>();
        GameObject& model = GameObject::Create("Model");
        if (type == AnimationType::Animation) {
            auto& clips = model.AddComponent<engine::Animation>();
            for (const char* clip : {"Draw", "Fire", "StartReload", "Insert", "AfterReload"}) clips.AddClip(clip, 1.0f);
        }
        animation = &model.AddComponent<hv_WeaponAnimation>();
        animation->m_AnimationType = type;
        animation->ParentGun = gun;
        animation->StartReloadAnim = {"StartReload", 0.5f};
        animation->InsertAnim = {"Insert", 0.3f};
        animation->AfterReloadAnim = {"AfterReload", 0.4f};
        animation->InsertSpeed = 1.0f;
        // Starting empty with the reload flag already up means that the rounds counted later came
        // from the reload, and that the flag can only go down because the reload ended.
        gun->bulletsLeft = 0;
        gun->isReloading = true;
    }
};

}  // namespace

TEST(WeaponAnimation, DurationsAreClipLengthsOverTheirSpeeds) {
    struct Case {
        const char* name;
        AnimationType type;
        WeaponClip draw, soloFire, aimFire;
        bool fireClips;
        float drawLength, fireLength, aimFireLength;
    };
    // A duration is the length given in the WeaponClip divided by the speed: a 1.2 s draw at speed
    // 2 takes 0.6 s. The 1.0 s clips added by the rig would give 0.5 s instead. With no clip
    // named, the result is 0.
    for (const Case& c : {
                 Case{"clips, no draw clip", AnimationType::Animation, {}, {}, {}, false, 0.0f, 0.0f, 0.0f},
                 Case{"clips", AnimationType::Animation, {"Draw", 1.2f}, {}, {"Fire", 0.8f}, true, 0.6f, 0.25f, 0.4f},
                 Case{"state machine",
                      AnimationType::Animator,
                      {"Draw", 1.2f},
                      {"Fire", 0.5f},
                      {"Aim", 0.6f},
                      false,
                      0.6f,
                      0.25f,
                      0.3f},
         }) {
        SCOPED_TRACE(c.name);
        AnimRig rig(c.type);
        rig.animation->DrawSpeed = 2.0f;
        rig.animation->FireSpeed = 2.0f;
        rig.animation->DrawName = c.draw;
        rig.animation->SoloFireClip = c.soloFire;
        rig.animation->FireAimAnimation = c.aimFire;
        // Hip fire has a different source per type: the clip case gets its 0.25 s from this list,
        // the state machine case from SoloFireClip, with the list left empty.
        if (c.fireClips) rig.animation->FireAnimations = {{"Fire", 0.5f}};
        EXPECT_FLOAT_EQ(rig.animation->DrawWeapon(), c.drawLength);
        EXPECT_FLOAT_EQ(rig.animation->Fire(), c.fireLength);
        EXPECT_FLOAT_EQ(rig.animation->AimFire(), c.aimFireLength);
        // The sum uses the aimed shot, not the hip shot: 0.6 + 0.4 = 1.0 s in the clip case, where
        // hip fire would give 0.85 s.
        EXPECT_FLOAT_EQ(rig.animation->GetFirePlusDrawLenght(), c.drawLength + c.aimFireLength);
    }
}

// Each inserted round takes InsertSpeed seconds whatever the insert clip's own length; a cancel raised during
// an insert still adds that round, then closes the reload.
TEST(WeaponAnimation, RoundByRoundReloadInsertsEachRoundAndStopsOnCancel) {
    struct Case {
        const char* name;
        AnimationType type;
        double cancelAt;  // s; negative: no cancel
        int rounds;
        double endsAfter;
    };
    // A full reload takes 0.5 s to start, five inserts of 1 s and 0.4 s to close, so 5.9 s. The
    // third insert runs from 2.5 s to 3.5 s, so a cancel at 3.0 s ends at 3.5 + 0.4 = 3.9 s with
    // three rounds in.
    for (const Case& c : {Case{"clips, five rounds", AnimationType::Animation, -1.0, 5, 5.9},
                          Case{"state machine, five rounds", AnimationType::Animator, -1.0, 5, 5.9},
                          Case{"cancel in the third insert", AnimationType::Animation, 3.0, 3, 3.9}}) {
        SCOPED_TRACE(c.name);
        AnimRig rig(c.type);
        rig.animation->SplitReload(2.0f, 5);
        if (c.cancelAt >= 0.0) {
            rig.tw.StepSeconds(c.cancelAt);
            rig.animation->CancelReload();
            // Stops 0.1 s before the expected end: 3.0 + 0.8 = 3.8 s for the cancelled case. All
            // rounds are in by then but the closing clip still runs, and the 0.2 s step further
            // down crosses the end.
            rig.tw.StepSeconds(c.endsAfter - c.cancelAt - 0.1);
        } else {
            rig.tw.StepSeconds(c.endsAfter - 0.1);
        }
        EXPECT_EQ(rig.gun->bulletsLeft, c.rounds);
        EXPECT_TRUE(rig.gun->isReloading);
        rig.tw.StepSeconds(0.2);
        EXPECT_FALSE(rig.gun->isReloading);
        EXPECT_EQ(rig.gun->bulletsLeft, c.rounds);
        EXPECT_FALSE(rig.animation->cancelReload);
    }
}
