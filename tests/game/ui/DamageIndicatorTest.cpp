/*
 * Checks the static Bearing function against a small table of facings and attacker positions, with
 * the player at the origin and a tolerance of 0.001.
 */
#include <gtest/gtest.h>

#include "game/ui/DamageIndicator.h"

using engine::Vector3;
using game::hv_DamageIndicator;

// The pointer's bearing: clockwise from the player's facing, on the ground plane, in (-180, 180].
TEST(DamageIndicator, BearingIsClockwiseFromTheFacing) {
    struct Case {
        Vector3 forward;
        Vector3 attacker;
        float bearing;
    };
    // Height plays no part: 5 up and 10 ahead gives 0, and so does an attacker straight overhead.
    for (const Case& c : {Case{{0, 0, 1}, {0, 5, 10}, 0.0f}, Case{{0, 0, 1}, {10, 0, 0}, 90.0f},
                          Case{{0, 0, 1}, {-10, 0, 0}, -90.0f}, Case{{0, 0, 1}, {0, 0, -10}, 180.0f},
                          Case{{1, 0, 0}, {0, 0, 10}, -90.0f}, Case{{0, 0, 1}, {0, 3, 0}, 0.0f}}) {
        EXPECT_NEAR(hv_DamageIndicator::Bearing(Vector3::zero(), c.forward, c.attacker), c.bearing, 1e-3f);
    }
}
