/*
 * Checks which trigger and collision messages are sent, to whom, in what order and how often, as
 * bodies fall and controllers walk through volumes. Listen writes enter and exit messages to a
 * shared journal of strings, and comparing the complete journal also catches duplicates and wrong
 * order. Stay messages are counted in the log object instead. Steps normally deliver the messages,
 * so a test changes the scene, steps, compares, and clears the journal before its next phase.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/physics/PhysicsFixtures.h"
#include "tests/support/TestWorld.h"

using namespace engine;
using namespace physicstest;

namespace {


// Moves the controller and then steps the world once per frame, so overlaps are examined at each
// new position. At speed 3 a frame covers 3 * 0.02 = 0.06 m. The 0.2 m downward part is a
// per-frame displacement, not scaled by Dt, and keeps the controller pressed to the floor.
void WalkZ(hvtest::TestWorld& tw, CharacterController& cc, float speed, int frames) {
    for (int i = 0; i < frames; ++i) {
        cc.Move({0, -0.2f, speed * Dt});
        tw.Step(1);
    }
}

// Runs a callback from its trigger messages.
class Reactor : public Behaviour {
public:
    // Both callbacks start empty, and calling an empty std::function throws, which is why the
    // handlers test them first.
    std::function<void(Collider&)> onEnter;
    std::function<void(Collider&)> onExit;
    int exits = 0;
    void OnTriggerEnter(Collider& other) override {
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(Collider& other) override {
        ++exits;
        if (onExit) onExit(other);
    }
};

}  // namespace

TEST(Trigger, FallingBodyEntersStaysAndLeavesAndBothSidesHear) {
    std::vector<std::string> journal;
    hvtest::TestWorld tw;
    BoxCollider& zone = MakeBox("Zone", {0, 1, 0}, {4, 2, 4});
    zone.setIsTrigger(true);
    MessageLog& zoneLog = Listen(zone.gameObject(), journal, "zone");
    SphereCollider& ball = MakeSphere("Ball", {0, 4, 0}, 0.25f);
    ball.gameObject().AddComponent<Rigidbody>();
    MessageLog& ballLog = Listen(ball.gameObject(), journal, "ball");
    // The ball needs about 0.6 s to touch the zone's top at y = 2 and 0.93 s to clear its
    // underside at y = 0, so it is inside for some 16 steps.
    tw.StepSeconds(1.5);  // through the zone and out below it
    EXPECT_EQ(journal, (std::vector<std::string>{"zone.TriggerEnter:Ball", "ball.TriggerEnter:Zone",
                                                 "zone.TriggerExit:Ball", "ball.TriggerExit:Zone"}));
    EXPECT_GT(zoneLog.stays, 3);
    EXPECT_EQ(zoneLog.stays, ballLog.stays);
    EXPECT_LT(ball.transform().position().y, -1.0f);  // the trigger never held it up
}

TEST(Trigger, NeedsAMovingSideBodyOrController) {
    std::vector<std::string> journal;
    hvtest::TestWorld tw;
    BoxCollider& zone = MakeBox("Zone", {0, 0, 0}, {4, 4, 4});
    zone.setIsTrigger(true);
    Listen(zone.gameObject(), journal, "zone");
    MakeBox("Crate", {0, 0, 0}, {1, 1, 1});  // static: nothing
    Rigidbody& held = MakeBox("Held", {1, 0, 0}, {1, 1, 1}).gameObject().AddComponent<Rigidbody>();
    held.setIsKinematic(true);                               // kinematic: yes
    MakeSphere("Orb", {-1, 0, 0}, 0.5f).setIsTrigger(true);  // static trigger: nothing
    tw.Step(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"zone.TriggerEnter:Held"}));
    // The zone overlaps three objects, yet a single pair is tracked: static pairs are not just
    // silent but absent.
    EXPECT_EQ(tw->System<PhysicsWorld>().stats().triggerPairs, 1);
}

TEST(Trigger, ControllerWalkingThroughAVolumeEntersAndLeavesIt) {
    std::vector<std::string> journal;
    hvtest::TestWorld tw;
    MakeFloor();
    BoxCollider& pad = MakeBox("Pad", {0, 0.5f, 3}, {2, 1, 1});
    pad.setIsTrigger(true);
    Listen(pad.gameObject(), journal, "pad");
    CharacterController& cc = MakeController("Player", {0, 0.1f, 0});
    MessageLog& playerLog = Listen(cc.gameObject(), journal, "player");
    WalkZ(tw, cc, 3.0f, 25);  // 1.5 m: touching the pad (front at 2.5 vs capsule front at 2.0)
    EXPECT_TRUE(journal.empty());
    // 45 frames in total put the centre at z = 2.7 and the capsule front at 3.2, well inside the
    // pad, which starts at 2.5.
    WalkZ(tw, cc, 3.0f, 20);
    EXPECT_EQ(journal, (std::vector<std::string>{"pad.TriggerEnter:Player", "player.TriggerEnter:Pad"}));
    EXPECT_NEAR(cc.transform().position().z, 45 * 3.0f * Dt, 0.02f);  // the trigger did not block
    EXPECT_GT(playerLog.stays, 0);
    // 85 frames reach z = 5.1, where the capsule's back at 4.6 is past the pad's far side at 3.5.
    // The journal still holds the enters, so the exits are counted instead.
    WalkZ(tw, cc, 3.0f, 40);
    EXPECT_EQ(Count(journal, "pad.TriggerExit:Player"), 1);
    EXPECT_EQ(Count(journal, "player.TriggerExit:Pad"), 1);
}

TEST(Trigger, ExitIsSentWhenEitherSideIsDisabledDeactivatedOrDestroyed) {
    enum class Removal { DisableCollider, DeactivateObject, DestroyObject, DisableTrigger, DestroyTrigger };
    struct Case {
        const char* name;
        Removal removal;
        // A listener that is deactivated or destroyed with its object hears no exit, so those
        // cases list one line. Disabling a collider alone leaves both listeners able to hear.
        std::vector<std::string> expected;
    };
    const Case cases[] = {
            {"controller disabled", Removal::DisableCollider, {"zone.TriggerExit:Player", "player.TriggerExit:Zone"}},
            {"controller's object deactivated", Removal::DeactivateObject, {"zone.TriggerExit:Player"}},
            {"controller's object destroyed", Removal::DestroyObject, {"zone.TriggerExit:Player"}},
            {"trigger disabled", Removal::DisableTrigger, {"zone.TriggerExit:Player", "player.TriggerExit:Zone"}},
            {"trigger destroyed", Removal::DestroyTrigger, {"player.TriggerExit:Zone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh journal and world per case keep one removal from affecting the next; the journal
        // comes first so that it outlives the world writing to it.
        std::vector<std::string> journal;
        hvtest::TestWorld tw;
        MakeFloor();
        SphereCollider& zone = MakeSphere("Zone", {0, 1, 0}, 2.0f);
        zone.setIsTrigger(true);
        Listen(zone.gameObject(), journal, "zone");
        CharacterController& cc = MakeController("Player", {0, 0.1f, 0});
        Listen(cc.gameObject(), journal, "player");
        tw.Step(2);
        ASSERT_EQ(journal.size(), 2u);  // both entered
        journal.clear();
        switch (c.removal) {
        case Removal::DisableCollider: cc.setEnabled(false); break;
        case Removal::DeactivateObject: cc.gameObject().SetActive(false); break;
        case Removal::DestroyObject: Destroy(cc.gameObject()); break;
        case Removal::DisableTrigger: zone.setEnabled(false); break;
        case Removal::DestroyTrigger: Destroy(zone.gameObject()); break;
        }
        tw.Step(3);
        EXPECT_EQ(journal, c.expected);
        EXPECT_EQ(tw->System<PhysicsWorld>().stats().triggerPairs, 0);
    }
}

TEST(Trigger, EnterIsSentForOverlapsThatExistWhenATriggerAppears) {
    std::vector<std::string> journal;
    hvtest::TestWorld tw;
    MakeFloor();
    CharacterController& cc = MakeController("Player", {0, 0.1f, 0});
    Listen(cc.gameObject(), journal, "player");
    tw.Step(2);
    // Created around the standing controller.
    SphereCollider& zone = MakeSphere("Zone", {0, 1, 0}, 1.5f);
    zone.setIsTrigger(true);
    Listen(zone.gameObject(), journal, "zone");
    tw.Step(1);
    // Both sides hear it; the side created first first.
    EXPECT_EQ(journal, (std::vector<std::string>{"player.TriggerEnter:Zone", "zone.TriggerEnter:Player"}));
    // Disabled, then enabled again: a fresh enter.
    journal.clear();
    // Turning the trigger off closes the pair, so turning it on again starts a new one instead of
    // resuming with stays.
    zone.setEnabled(false);
    tw.Step(1);
    zone.setEnabled(true);
    tw.Step(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"player.TriggerExit:Zone", "zone.TriggerExit:Player",
                                                 "player.TriggerEnter:Zone", "zone.TriggerEnter:Player"}));
    // A flag trigger placed onto the controller by code (no body of its own).
    journal.clear();
    SphereCollider& flag = MakeSphere("Flag", {10, 1, 10}, 0.5f);
    flag.setIsTrigger(true);
    tw.Step(1);
    EXPECT_TRUE(journal.empty());
    // Neither a body nor a controller moves here; changing the transform of a static trigger is
    // enough for the next step to find the overlap.
    flag.transform().setPosition({0, 1, 0});
    tw.Step(1);
    // The zone also overlaps the flag, but its listener stays silent because neither trigger has a
    // body.
    EXPECT_EQ(journal, (std::vector<std::string>{"player.TriggerEnter:Flag"}));
}

TEST(Trigger, MessagesReachTheRigidbodyObjectOfAChildTrigger) {
    std::vector<std::string> journal;
    hvtest::TestWorld tw;
    MakeFloor();
    GameObject& pickup = GameObject::Create("Pickup");
    pickup.transform().setPosition({0, 1.0f, 2});  // clear of the floor
    pickup.AddComponent<Rigidbody>().setIsKinematic(true);
    Listen(pickup, journal, "pickup");
    // Once parented with false, the sphere's local zero puts it on the pickup at (0, 1, 2). It
    // then spans y from 0.2 to 1.8, and its near edge is at z = 1.2.
    SphereCollider& sphere = MakeSphere("Sphere", {0, 0, 0}, 0.8f);
    sphere.setIsTrigger(true);
    sphere.transform().SetParent(&pickup.transform(), false);
    CharacterController& cc = MakeController("Player", {0, 0.1f, 0});
    tw.Step(2);
    EXPECT_TRUE(journal.empty());
    // Twenty frames bring the player to z = 1.2, into the sphere. The message goes to the listener
    // on the parent, which has the Rigidbody but no collider of its own.
    WalkZ(tw, cc, 3.0f, 20);
    EXPECT_EQ(journal, (std::vector<std::string>{"pickup.TriggerEnter:Player"}));
}

TEST(Trigger, DestroyingAndDisablingFromAMessageIsSafe) {
    std::vector<std::string> journal;
    hvtest::TestWorld tw;
    MakeFloor();
    SphereCollider& zone = MakeSphere("Zone", {0, 1, 0}, 3.0f);
    zone.setIsTrigger(true);
    Reactor& reactor = zone.gameObject().AddComponent<Reactor>();
    Listen(zone.gameObject(), journal, "zone");
    // Three controllers enter in the same step; the first message destroys every one of them and turns the
    // trigger off.
    std::vector<CharacterController*> players;
    for (int i = 0; i < 3; ++i) players.push_back(&MakeController("P" + std::to_string(i), {float(i) - 1, 0.1f, 0}));
    int enters = 0;
    reactor.onEnter = [&](Collider&) {
        ++enters;
        // Includes the controller whose enter is being handled, so the sender must cope with its
        // pair vanishing during the call.
        for (CharacterController* p : players) Destroy(p->gameObject());
        zone.setEnabled(false);
    };
    tw.Step(2);
    // The enters still due for P1 and P2 are dropped, and without an enter they get no exit
    // either.
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(reactor.exits, 1);  // the one pair that was announced is closed exactly once
    EXPECT_EQ(Count(journal, "zone.TriggerEnter:P0"), 1);
    EXPECT_EQ(Count(journal, "zone.TriggerExit:P0"), 1);
    EXPECT_EQ(tw->System<PhysicsWorld>().stats().triggerPairs, 0);
    zone.setEnabled(true);
    tw.Step(3);
    EXPECT_EQ(enters, 1);  // the players are gone
}

TEST(Trigger, IgnoreCollisionSilencesOnlyThatPair) {
    std::vector<std::string> journal;
    hvtest::TestWorld tw;
    MakeFloor();
    SphereCollider& zone = MakeSphere("Zone", {0, 1, 0}, 3.0f);
    zone.setIsTrigger(true);
    Listen(zone.gameObject(), journal, "zone");
    CharacterController& a = MakeController("A", {-1, 0.1f, 0});
    MakeController("B", {1, 0.1f, 0});
    // The pair is unordered: it is set as (zone, a) and read back as (a, zone).
    Physics::IgnoreCollision(zone, a);
    EXPECT_TRUE(Physics::GetIgnoreCollision(a, zone));
    tw.Step(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"zone.TriggerEnter:B"}));
    // Lifting the rule while A still stands inside makes the next step report a new enter.
    Physics::IgnoreCollision(zone, a, false);
    tw.Step(1);
    EXPECT_EQ(Count(journal, "zone.TriggerEnter:A"), 1);
}

TEST(Collision, ExitWhenSeparatedOrWhenTheOtherSideIsDisabled) {
    std::vector<std::string> journal;
    hvtest::TestWorld tw;
    BoxCollider& floor = MakeFloor();
    Listen(floor.gameObject(), journal, "floor");
    BoxCollider& crate = MakeBox("Crate", {0, 0.5f, 0}, {1, 1, 1});
    Rigidbody& body = crate.gameObject().AddComponent<Rigidbody>();
    Listen(crate.gameObject(), journal, "crate");
    tw.Step(5);
    EXPECT_EQ(journal, (std::vector<std::string>{"floor.CollisionEnter:Crate", "crate.CollisionEnter:Floor"}));
    journal.clear();
    body.transform().setPosition({0, 5, 0});
    tw.Step(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"floor.CollisionExit:Crate", "crate.CollisionExit:Floor"}));
    journal.clear();
    ASSERT_TRUE(tw.StepUntil([&] { return !journal.empty(); }, 2.0));  // lands again
    journal.clear();
    floor.setEnabled(false);
    // Checked with no step in between: disabling a collider sends its collision exits at once.
    EXPECT_EQ(journal, (std::vector<std::string>{"floor.CollisionExit:Crate", "crate.CollisionExit:Floor"}));
    tw.Step(30);
    EXPECT_LT(body.transform().position().y, 0.0f);  // nothing holds it up any more
}

TEST(Trigger, ACollidersTriggerFlagCanChangeAtRunTime) {
    std::vector<std::string> journal;
    hvtest::TestWorld tw;
    MakeFloor();
    BoxCollider& block = MakeBox("Block", {0, 1, 0}, {2, 2, 2});
    Listen(block.gameObject(), journal, "block");
    Rigidbody& crate = MakeBox("Crate", {0, 2.5f, 0}, {1, 1, 1}).gameObject().AddComponent<Rigidbody>();
    tw.StepSeconds(1.0);
    EXPECT_NEAR(crate.transform().position().y, 2.5f, 0.03f);  // resting on the solid block
    EXPECT_EQ(Count(journal, "block.CollisionEnter:Crate"), 1);
    journal.clear();
    // Turned into a zone (as a hazard does when it is armed): the crate falls into it and is reported.
    block.setIsTrigger(true);
    // Resting for a second may have put the crate to sleep; waking it makes sure it reacts to
    // losing its support.
    crate.WakeUp();
    tw.StepSeconds(1.0);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);
    // The crate lands at y = 0.5, still inside the block's span of 0 to 2, so no TriggerExit
    // follows.
    EXPECT_EQ(journal, (std::vector<std::string>{"block.CollisionExit:Crate", "block.TriggerEnter:Crate"}));
}

TEST(Trigger, ATriggerOnADynamicBodyMovesWithIt) {
    hvtest::TestWorld tw;
    MakeFloor();
    GameObject& pickup = GameObject::Create("Pickup");
    pickup.transform().setPosition({0, 5, 0});
    pickup.AddComponent<BoxCollider>().setSize({0.5f, 0.5f, 0.5f});
    pickup.AddComponent<Rigidbody>();
    SphereCollider& reach = pickup.AddComponent<SphereCollider>();
    reach.setRadius(1.0f);
    reach.setIsTrigger(true);
    tw.StepSeconds(2.0);
    EXPECT_NEAR(pickup.transform().position().y, 0.25f, 0.03f);  // the trigger did not hold the body up
    // The probe spans y from 1.0 to 1.2, above the box top at 0.5 and inside the trigger, whose
    // top is at 0.25 + 1 = 1.25. A trigger left at its starting height would be missed. Collide is
    // passed so that triggers count as hits.
    const auto found = Physics::OverlapSphere({0, 1.1f, 0}, 0.1f, Physics::AllLayers, QueryTriggerInteraction::Collide);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], &reach);
    EXPECT_EQ(reach.attachedRigidbody(), pickup.GetComponent<Rigidbody>());
}
