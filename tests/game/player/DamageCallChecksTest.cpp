/*
 * Feeds hand-built damage, health and death calls to the static checks and compares the verdicts.
 * An empty optional means the call was accepted; a filled one carries the reason for the refusal.
 * Actors are plain numbers here, so the tests need no world and share no state.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/player/DamageCallChecks.h"

using namespace game;

// Who may name which attacker: the sender itself; the victim's own client anyone (the thrower of the fire it
// burns in); a bot's hit (no attacker) the master or the victim's client.
TEST(DamageCallChecks, AttackerRulesBySender) {
    constexpr int32_t owner = 2, master = 1, other = 3;
    struct Case {
        const char* name;
        int32_t cause;
        int32_t attacker;
        int32_t sender;
        bool accepted;
    };
    // Naming oneself is not enough for cause 1: the master as both sender and attacker (1 and 1)
    // is refused, while attacker 0 from the same sender passes.
    const Case cases[] = {
            {"shooter names itself", 0, other, other, true},
            {"shooter names another player", 0, master, other, false},
            {"victim names the fire's thrower", 7, other, owner, true},
            {"victim names itself (fall)", 4, owner, owner, true},
            {"bot hit from the master", 1, 0, master, true},
            {"bot hit from the victim", 1, 0, owner, true},
            {"bot hit from a third client", 1, 0, other, false},
            {"bot hit naming a player", 1, master, master, false},
            {"no sender", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        DamageCall call;
        // The damage stays the same in each row, so only the cause and the actors can change the
        // verdict.
        call.damage = 10.0f;
        call.cause = c.cause;
        call.attackerActor = c.attacker;
        call.senderActor = c.sender;
        call.ownerActor = owner;
        call.masterActor = master;
        EXPECT_EQ(!DamageCallChecks::Check(call).has_value(), c.accepted) << c.name;
    }
}

TEST(DamageCallChecks, HealthAndDeathOnlyFromTheOwnerAndInRange) {
    // NaN makes every ordered comparison false, so a test like value < 0 alone would let it
    // through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(DamageCallChecks::CheckHealth(80.0f, 2, 2));
    EXPECT_EQ(DamageCallChecks::CheckHealth(80.0f, 3, 2), DamageCallRejection::WrongSender);
    EXPECT_EQ(DamageCallChecks::CheckHealth(nan, 2, 2), DamageCallRejection::BadValue);
    EXPECT_EQ(DamageCallChecks::CheckHealth(-1.0f, 2, 2), DamageCallRejection::BadValue);
    EXPECT_FALSE(DamageCallChecks::CheckDeath(0, engine::Vector3(1, 2, 3), 2, 2));
    EXPECT_EQ(DamageCallChecks::CheckDeath(0, engine::Vector3::zero(), 3, 2), DamageCallRejection::WrongSender);
    // Sender and owner match here, which leaves the cause as the ground for refusal.
    EXPECT_EQ(DamageCallChecks::CheckDeath(2, engine::Vector3::zero(), 2, 2), DamageCallRejection::BadCause);
    EXPECT_EQ(DamageCallChecks::CheckDeath(0, engine::Vector3(nan, 0, 0), 2, 2), DamageCallRejection::BadValue);
}
