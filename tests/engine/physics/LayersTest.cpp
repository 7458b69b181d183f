/*
 * Checks that an object's layer decides which queries see it and what it collides with, and that a
 * single pair of colliders can be ignored separately. Layer names are looked up through static
 * calls that answer for the current world, so each test constructs a TestWorld before it builds
 * objects. Queries are checked straight after a change, while contacts and trigger messages need
 * simulation steps first. Expected heights follow from a one-unit crate resting with its centre
 * half a unit above a surface.
 */
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsFixtures.h"
#include "tests/support/TestWorld.h"

using namespace engine;
using namespace physicstest;

namespace {

constexpr int MapLayer = 9;

// The layer is set before the Rigidbody is added, so the body starts out on it. The returned body
// belongs to the new object, which also carries the unit box.
Rigidbody& DropCrate(const std::string& name, Vector3 position, int layer) {
    BoxCollider& box = MakeBox(name, position, {1, 1, 1});
    box.gameObject().setLayer(layer);
    return box.gameObject().AddComponent<Rigidbody>();
}

}  // namespace

TEST(Layers, BuiltInNamesGameNamesAndMasksArePerWorld) {
    hvtest::TestWorld first;
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("TransparentFX"), 1);
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(LayerMask::NameToLayer("Water"), 4);
    EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
    EXPECT_EQ(LayerMask::NameToLayer("Player"), -1);
    EXPECT_EQ(LayerMask::NameToLayer(""), -1);
    EXPECT_EQ(LayerMask::LayerToName(3), "");
    Layers::SetName(PlayerLayer, "Player");
    EXPECT_EQ(LayerMask::NameToLayer("Player"), PlayerLayer);
    EXPECT_EQ(LayerMask::LayerToName(PlayerLayer), "Player");
    // The unknown name adds no bit, so the result is 1 + 256 = 257.
    EXPECT_EQ(LayerMask::GetMask({"Default", "Player", "Nope"}), (1 << 0) | (1 << PlayerLayer));
    const LayerMask mask = LayerMask::GetMask({"Water"});
    EXPECT_EQ(mask.value, 1 << 4);
    EXPECT_EQ(static_cast<int>(mask), 16);
    Layers::SetName(40, "Out");
    EXPECT_TRUE(first->logHistory().Contains("outside 0..31", LogLevel::Error));
    // Together these two checks pin the default mask to every layer except bit 2.
    EXPECT_EQ(Physics::DefaultRaycastLayers & (1 << 2), 0);
    EXPECT_EQ(Physics::DefaultRaycastLayers | (1 << 2), Physics::AllLayers);
    {
        hvtest::TestWorld second;
        EXPECT_EQ(LayerMask::NameToLayer("Player"), -1);
    }
    // The returned scope is held in a variable so that the first world stays current for the
    // lookup below.
    auto scope = first.Use();
    EXPECT_EQ(LayerMask::NameToLayer("Player"), PlayerLayer);
}

TEST(Layers, QueriesReadTheObjectsLayerAsItIsNow) {
    hvtest::TestWorld tw;
    BoxCollider& box = MakeBox("Box", {0, 0, 5}, {1, 1, 1});
    const int playerOnly = 1 << PlayerLayer;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::forward(), Physics::Infinity, playerOnly));
    box.gameObject().setLayer(PlayerLayer);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward(), Physics::Infinity, playerOnly));
    box.gameObject().setLayer(Layers::IgnoreRaycast);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::forward()));
}

TEST(Layers, CollisionMatrixSeparatesBodiesTriggersAndControllers) {
    // Declared before the world so that it is destroyed after it; the listener keeps a pointer to
    // this vector.
    std::vector<std::string> journal;
    hvtest::TestWorld tw;
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(PlayerLayer, MapLayer));
    Physics::IgnoreLayerCollision(PlayerLayer, MapLayer);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(MapLayer, PlayerLayer));  // both ways
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(PlayerLayer, PlayerLayer));
    MakeFloor().gameObject().setLayer(MapLayer);
    Rigidbody& ghost = DropCrate("Ghost", {-3, 2, 0}, PlayerLayer);
    Rigidbody& crate = DropCrate("Crate", {3, 2, 0}, Layers::Default);
    tw.StepSeconds(2.0);
    // Two seconds of free fall cover about 19.6 units, so a ghost that missed the floor is far
    // below -5.
    EXPECT_LT(ghost.transform().position().y, -5.0f);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);

    // A controller on the Player layer walks through a Map wall and does not trip a Map trigger.
    MakeBox("Ground", {0, -20.5f, 0}, {40, 1, 40});
    // The ground's top is at y = -20, so the feet start 0.1 above it and the downward part of each
    // move keeps the controller on it.
    CharacterController& cc = MakeController("Player", {0, -19.9f, 0});
    cc.gameObject().setLayer(PlayerLayer);
    MakeBox("Wall", {0, -19, 3}, {6, 3, 0.5f}).gameObject().setLayer(MapLayer);
    BoxCollider& zone = MakeBox("Zone", {0, -19, 6}, {6, 3, 1});
    zone.setIsTrigger(true);
    zone.gameObject().setLayer(MapLayer);
    Listen(zone.gameObject(), journal, "zone");
    // 100 moves of 0.1 add up to 10 units along z, past the wall at 3 and the zone ending at 6.5.
    for (int i = 0; i < 100; ++i) {
        cc.Move({0, -0.2f, 0.1f});
        tw.Step(1);
    }
    EXPECT_GT(cc.transform().position().z, 9.0f);
    EXPECT_TRUE(journal.empty());
    // Undone, the pair counts again from the next step.
    Physics::IgnoreLayerCollision(PlayerLayer, MapLayer, false);
    // Moving the zone onto the controller makes a new overlap, which one step must report as a
    // single enter message.
    zone.transform().setPosition(cc.transform().position());
    tw.Step(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"zone.TriggerEnter:Player"}));
}

TEST(Layers, ChangingALayerAtRunTimeChangesWhatABodyRestsOn) {
    hvtest::TestWorld tw;
    MakeFloor();
    Physics::IgnoreLayerCollision(PlayerLayer, Layers::Default);
    Rigidbody& crate = DropCrate("Crate", {0, 0.5f, 0}, Layers::Default);
    tw.StepSeconds(1.0);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);
    crate.gameObject().setLayer(PlayerLayer);
    // A crate that has rested for a second may be asleep, and a sleeping body would not start to
    // fall just because its support no longer counts.
    crate.WakeUp();
    tw.StepSeconds(1.0);
    EXPECT_LT(crate.transform().position().y, -1.0f);
}

TEST(IgnoreCollision, LetsOneBodyPassOneColliderUntilUndoneOrDestroyed) {
    hvtest::TestWorld tw;
    BoxCollider& floor = MakeFloor();
    BoxCollider& shelf = MakeBox("Shelf", {0, 3, 0}, {4, 0.2f, 4});
    Rigidbody& crate = DropCrate("Crate", {0, 5, 0}, Layers::Default);
    Collider& crateBox = *crate.GetComponent<Collider>();
    Physics::IgnoreCollision(crateBox, shelf);
    // The arguments are swapped on purpose: the ignored pair has no order.
    EXPECT_TRUE(Physics::GetIgnoreCollision(shelf, crateBox));
    EXPECT_FALSE(Physics::GetIgnoreCollision(floor, crateBox));
    // Disabling and enabling keeps the pair ignored.
    shelf.setEnabled(false);
    shelf.setEnabled(true);
    tw.StepSeconds(2.0);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);  // through the shelf, onto the floor
    // Queries still see the shelf.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider(), &shelf);
    // Undone: the crate dropped from above lands on the shelf.
    Physics::IgnoreCollision(crateBox, shelf, false);
    crate.transform().setPosition({0, 5, 0});
    tw.StepSeconds(2.0);
    // The shelf is 0.2 thick around y = 3, so its top is at 3.1 and the crate's centre rests at
    // 3.6.
    EXPECT_NEAR(crate.transform().position().y, 3.1f + 0.5f, 0.03f);
    // A destroyed collider's pairs are forgotten.
    Physics::IgnoreCollision(crateBox, shelf);
    Destroy(crate.gameObject());
    // The step lets the destruction take effect before the pair count is read.
    tw.Step(1);
    EXPECT_EQ(tw->System<PhysicsWorld>().stats().ignoredPairs, 0);
}
