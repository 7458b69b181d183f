/*
 * Checks how the weapon holder moves: the bob while standing, walking, running or airborne, and
 * the sway's dip after an impact. The bob tests call the component directly with a fixed time step
 * and measure the holder's distance from its rest position. The sway test raises game events
 * instead and lets the world run, comparing the holder's rotation with its default. Both need the
 * update manager and one world step before anything is measured.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "game/core/EventHandler.h"
#include "game/core/UpdateManager.h"
#include "game/weapons/WeaponBob.h"
#include "game/weapons/WeaponSway.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

namespace {

// Not zero on any axis, so a bob that moved the holder around the origin instead of around its
// rest position would show up as an offset.
const Vector3 Rest{0.1f, -0.2f, 0.3f};

// A world with an update manager and one bobbing holder. The holder is put at Rest before the bob
// component is added, so the component meets it at the position from which the tests measure.
struct Holder {
    hvtest::TestWorld tw;
    GameObject* holder = nullptr;
    hv_WeaponBob* bob = nullptr;

    Holder() {
        tw->BeginConstruction();
        GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
        holder = &GameObject::Create("WeaponHolder");
        holder->transform().setLocalPosition(Rest);
        bob = &holder->AddComponent<hv_WeaponBob>();
        tw->EndConstruction();
        tw.Step(1);
    }
};

// Peaks are absolute values, so a swing to either side counts the same. Movement along z is not
// recorded.
struct Motion {
    float side = 0.0f, up = 0.0f;  // largest offsets from rest, m
    int footSteps = 0;
};

// Five seconds of one movement: the frame picks the parameters, the physics step moves the holder.
Motion Move(hv_WeaponBob& bob, PlayerState state, float velocity, float moveSpeed, bool grounded) {
    Motion m;
    // 250 steps of 0.02 s make the five seconds. Only the bob is advanced here; the world itself
    // is not stepped.
    for (int step = 0; step < 250; ++step) {
        // Runs before Advance on each step, so the step uses the parameters of the current state
        // and velocity.
        bob.SelectParameters(state, velocity);
        if (bob.Advance(moveSpeed, grounded, velocity, state, 0.02f)) ++m.footSteps;
        const Vector3 offset = bob.transform().localPosition() - Rest;
        m.side = std::max(m.side, std::abs(offset.x));
        m.up = std::max(m.up, std::abs(offset.y));
    }
    return m;
}

}  // namespace

TEST(WeaponBob, BobFollowsTheMovement) {
    struct Case {
        const char* name;
        PlayerState state;
        float velocity, moveSpeed, intensity;
        bool grounded;
        float maxSide, minUp, maxUp;
        int minSteps, maxSteps;
    };
    // The limits are in metres. The aimed case allows 0.04 * 0.01 = 0.0004 m, yet still expects 4
    // to 40 footsteps, because intensity scales the movement and not the step rhythm. In the air
    // the holder must stay at rest, while the footstep count is left open.
    for (const Case& c : {
                 // Standing: vertical only, a tenth of the walking amplitude, no footsteps.
                 Case{"standing", PlayerState::Idle, 0.0f, 0.0f, 1.0f, true, 0.0f, 0.0005f, 0.004f, 0, 0},
                 Case{"walking", PlayerState::Walking, 4.0f, 4.0f, 1.0f, true, 0.04f, 0.005f, 0.04f, 4, 40},
                 Case{"running", PlayerState::Running, 8.0f, 8.0f, 1.0f, true, 0.1f, 0.02f, 0.1f, 4, 40},
                 // Aiming shrinks the bob to a hundredth.
                 Case{"walking aimed", PlayerState::Walking, 4.0f, 4.0f, 0.01f, true, 0.0004f, 0.0f, 0.0004f, 4, 40},
                 Case{"in the air", PlayerState::Walking, 4.0f, 4.0f, 1.0f, false, 0.0f, 0.0f, 0.0f, 0, 40},
         }) {
        SCOPED_TRACE(c.name);
        // A new holder per case, so the phase and position reached in one movement do not leak
        // into the peaks of the next.
        Holder h;
        h.bob->Intensitity = c.intensity;
        const Motion m = Move(*h.bob, c.state, c.velocity, c.moveSpeed, c.grounded);
        EXPECT_LE(m.side, c.maxSide + 1e-6f);
        EXPECT_GE(m.up, c.minUp);
        EXPECT_LE(m.up, c.maxUp + 1e-6f);
        EXPECT_GE(m.footSteps, c.minSteps);
        EXPECT_LE(m.footSteps, c.maxSteps);
        // Only the plain walk has a lower bound for sideways movement; without it a bob that never
        // moved sideways would pass the upper limits.
        if (c.state == PlayerState::Walking && c.grounded && c.intensity == 1.0f) {
            EXPECT_GT(m.side, 0.005f);
        }
    }
}

TEST(WeaponBob, NoIdleSpeedFreezesThePhaseAndTheHolderSettlesAtRest) {
    Holder h;
    h.bob->idleBobbingSpeed = 0.0f;
    // The first five seconds let the holder settle and the phase reach its frozen value. The
    // second run must then leave the timer unchanged even though the player is still walking.
    Move(*h.bob, PlayerState::Walking, 4.0f, 4.0f, true);
    const float frozen = h.bob->timer;
    Move(*h.bob, PlayerState::Walking, 4.0f, 4.0f, true);
    EXPECT_FLOAT_EQ(h.bob->timer, frozen);
    EXPECT_LT(Vector3::Distance(h.holder->transform().localPosition(), Rest), 1e-3f);
}

TEST(WeaponBob, AnimatedWeaponTakesOverTheMovement) {
    Holder h;
    // Jumping serves as a marker: it is still there at the end only if the callback did not report
    // some other state.
    PlayerState seen = PlayerState::Jumping;
    h.bob->AnimatedThis([&seen](PlayerState s) { seen = s; }, true);
    EXPECT_TRUE(h.bob->useAnimation());
    h.bob->AnimatedThis(nullptr, false);
    EXPECT_FALSE(h.bob->useAnimation());
    EXPECT_EQ(seen, PlayerState::Jumping);  // no controller: nothing to report
}

TEST(WeaponSway, SmallImpactDipsTheHolderWhichReturnsToRest) {
    hvtest::TestWorld tw;
    tw->BeginConstruction();
    GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
    GameObject& holder = GameObject::Create("WeaponHolder");
    auto& sway = holder.AddComponent<hv_WeaponSway>();
    tw->EndConstruction();
    tw.Step(1);
    EXPECT_FLOAT_EQ(sway.Amount(), sway.MovementAmount);

    // Both kinds of impact use the same holder, so the second starts from where the first one
    // settled.
    for (bool fall : {false, true}) {
        SCOPED_TRACE(fall ? "fall" : "small impact");
        if (fall)
            hv_EventHandler::EventFall(3.0f);
        else
            hv_EventHandler::OnSmallImpactEvent();
        tw.StepSeconds(0.2);
        // The angle has no sign or axis, so this checks how far the holder tips and not in which
        // direction.
        const float dip = Quaternion::Angle(holder.transform().localRotation(), sway.DefaultRot);
        EXPECT_GT(dip, 4.0f);
        EXPECT_LT(dip, 20.0f);
        // Two more seconds must bring it back to within half a degree of the default rotation.
        tw.StepSeconds(2.0);
        EXPECT_LT(Quaternion::Angle(holder.transform().localRotation(), sway.DefaultRot), 0.5f);
    }
}
