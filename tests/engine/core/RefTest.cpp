/*
 * Checks that a Ref follows the life of its object's own world. GameObject::Create puts objects
 * into the current world, which is the one constructed last, so each test steers ownership by the
 * order in which it builds TestWorld objects. The handles then resolve, or read null, by that
 * owner and not by the current world.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Ref.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "tests/support/TestWorld.h"

using namespace engine;

TEST(Ref, OutlivingItsWorldReadsNull) {
    Ref<GameObject> object;
    Ref<Transform> transform;
    {
        // The handles are declared outside this scope, so they outlive the world that owns their
        // targets.
        hvtest::TestWorld tw;
        object = &GameObject::Create("doomed");
        transform = &object->transform();
        ASSERT_TRUE(object);
        ASSERT_TRUE(transform);
    }
    // Another world in the same memory must not bring the old handles back to life.
    hvtest::TestWorld next;
    GameObject::Create("newcomer");
    EXPECT_FALSE(object);
    EXPECT_EQ(object.get(), nullptr);
    EXPECT_FALSE(transform);
    Ref<GameObject> copy = object;
    EXPECT_FALSE(copy);
    EXPECT_NE(object.id(), 0u) << "the identity stays readable";
}

TEST(Ref, ResolvesInItsOwnWorldWhileAnotherIsCurrent) {
    hvtest::TestWorld a(hvtest::TestWorldConfig("a"));
    Ref<GameObject> inA(GameObject::Create("in-a"));
    hvtest::TestWorld b(hvtest::TestWorldConfig("b"));
    Ref<GameObject> inB(GameObject::Create("in-b"));
    ASSERT_EQ(&World::current(), &b.world());
    ASSERT_TRUE(inA);
    EXPECT_EQ(inA->name(), "in-a");
    EXPECT_EQ(&inA->world(), &a.world());
    EXPECT_EQ(inB->name(), "in-b");
    EXPECT_NE(inA, inB) << "same slot number in two worlds, different objects";
}

TEST(Ref, CopiesAndReassignmentsAcrossWorldsKeepTheTableAlive) {
    auto a = std::make_unique<hvtest::TestWorld>(hvtest::TestWorldConfig("a"));
    Ref<GameObject> fromA(GameObject::Create("x"));
    hvtest::TestWorld b(hvtest::TestWorldConfig("b"));
    Ref<GameObject> fromB(GameObject::Create("y"));
    Ref<GameObject> moving = fromA;
    moving = fromB;
    // Ends on a's object after passing through b's, so destroying a must null this handle as well
    // as fromA, while fromB keeps resolving.
    moving = fromA;
    a.reset();
    EXPECT_FALSE(fromA);
    EXPECT_FALSE(moving);
    EXPECT_TRUE(fromB);
    moving = fromB;
    EXPECT_EQ(moving->name(), "y");
}
