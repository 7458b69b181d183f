/*
 * Runs a table of movement and gun states through the weapon's pose component, with a new player
 * rig for every row so no pose carries over. Each row sets the gun's flags and the vertical axis,
 * advances one simulated second, then checks the reported pose and the local position the weapon
 * reached.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "game/weapons/Gun.h"
#include "game/weapons/WeaponMovements.h"
#include "tests/game/player/MovementRig.h"

using namespace game;
using engine::GameObject;
using engine::Vector3;

// Sprinting on the ground lowers the weapon into its run pose unless the gun fires or aims; anything else brings
// it back to rest.
TEST(WeaponMovements, RunPoseOnlyWhileSprintingWithAnIdleGun) {
    struct Case {
        const char* name;
        float vertical;
        bool firing, aiming, reloading;
        bool runPose;
    };
    for (const Case& c :
         {Case{"running", 1.0f, false, false, false, true}, Case{"running, reloading", 1.0f, false, false, true, true},
          Case{"walking", 0.5f, false, false, false, false}, Case{"running, firing", 1.0f, true, false, false, false},
          Case{"running, aiming", 1.0f, false, true, false, false},
          Case{"standing", 0.0f, false, false, false, false}}) {
        SCOPED_TRACE(c.name);
        movementtest::MovementRig rig;
        GameObject& gunObject = GameObject::Create("Gun");
        // Deactivated before its component is added: here the gun only carries the three flags set
        // below.
        gunObject.SetActive(false);
        hv_Gun& gun = gunObject.AddComponent<hv_Gun>();
        GameObject& weapon = GameObject::Create("Weapon");
        weapon.transform().SetParent(&rig.root->transform(), false);
        weapon.transform().setLocalPosition(Vector3(0.2f, -0.2f, 0.4f));
        auto& moves = weapon.AddComponent<hv_WeaponMovements>();
        moves.Gun = gun;
        moves.moveTo = Vector3(0.1f, -0.4f, 0.3f);
        moves.rotateTo = Vector3(10.0f, -30.0f, 0.0f);
        moves.moveToReload = Vector3(0.0f, -0.5f, 0.2f);
        gun.isFiring = c.firing;
        gun.isAiming = c.aiming;
        gun.isReloading = c.reloading;
        rig.Axes(0.0f, c.vertical);
        rig.tw.StepSeconds(1.0);
        EXPECT_EQ(moves.InRunPose(), c.runPose);
        // Reloading only picks between the two lowered targets; outside the run pose the rest
        // position is expected.
        const Vector3 expected = !c.runPose    ? Vector3(0.2f, -0.2f, 0.4f)
                                 : c.reloading ? moves.moveToReload
                                               : moves.moveTo;
        // The tolerance is far below the smallest gap between the three poses, about 0.17 from
        // moveTo to moveToReload, so the wrong target cannot pass.
        EXPECT_LT(Vector3::Distance(weapon.transform().localPosition(), expected), 0.01f);
    }
}
