/*
 * Checks that bodies linked by character joints behave as one figure, that a joint lets go when
 * its connected body is destroyed, and that a physics configuration is accepted or refused as a
 * whole. The ragdoll is built from the hips outwards, because each further bone needs its parent
 * transform and connected body to exist already. The simulation then runs until the bones are slow
 * enough, and the joints are judged by comparing anchor positions with those recorded near the
 * start.
 */
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsFixtures.h"
#include "tests/support/TestWorld.h"

using namespace engine;
using namespace physicstest;

namespace {

// Plain pointers to components owned by the bone's object, usable only while that object exists.
// The joint stays null for the root bone.
struct Bone {
    Rigidbody* body = nullptr;
    CharacterJoint* joint = nullptr;
    Collider* shape = nullptr;
};

// A height above 0 gives a capsule and 0 gives a sphere, which is also lighter. The anchor is in
// the new bone's own space: the spine at y = 3.5 with anchor -0.25 is joined at 3.25, the top of
// the hips.
Bone MakeBone(const std::string& name, Transform* parent, Vector3 worldPosition, float radius, float height,
              Rigidbody* connected, Vector3 anchor) {
    GameObject& o = GameObject::Create(name);
    o.transform().setPosition(worldPosition);
    // The world position is set first and kept while parenting, so callers can give positions
    // without regard to the hierarchy.
    if (parent) o.transform().SetParent(parent, true);
    Bone bone;
    if (height > 0.0f) {
        CapsuleCollider& capsule = o.AddComponent<CapsuleCollider>();
        capsule.setRadius(radius);
        capsule.setHeight(height);
        bone.shape = &capsule;
    } else {
        SphereCollider& sphere = o.AddComponent<SphereCollider>();
        sphere.setRadius(radius);
        bone.shape = &sphere;
    }
    bone.body = &o.AddComponent<Rigidbody>();
    bone.body->setMass(height > 0.0f ? 5.0f : 3.0f);
    bone.body->setAngularDrag(0.5f);
    // Without a connected body no joint is added, and the anchor argument goes unused.
    if (connected) {
        bone.joint = &o.AddComponent<CharacterJoint>();
        bone.joint->setConnectedBody(connected);
        bone.joint->setAnchor(anchor);
        bone.joint->setAxis(Vector3::up());
        bone.joint->setSwingAxis(Vector3::right());
        bone.joint->setTwistLimits(-20, 20);
        bone.joint->setSwingLimits(45, 45);
    }
    return bone;
}

}  // namespace

TEST(Ragdoll, ChainOfFiveBodiesFallsFromTwoMetresAndSettlesOnTheFloor) {
    hvtest::TestWorld tw;
    MakeFloor();
    // Hips at 3 m (feet near 2 m), spine and head above, two legs below; nested like a skeleton.
    const float drop = 2.0f;
    Bone hips = MakeBone("Hips", nullptr, {0, 1.0f + drop, 0}, 0.15f, 0.5f, nullptr, {});
    Bone spine =
            MakeBone("Spine", &hips.body->transform(), {0, 1.5f + drop, 0}, 0.15f, 0.5f, hips.body, {0, -0.25f, 0});
    Bone head =
            MakeBone("Head", &spine.body->transform(), {0, 1.95f + drop, 0}, 0.12f, 0.0f, spine.body, {0, -0.2f, 0});
    Bone left =
            MakeBone("LeftLeg", &hips.body->transform(), {-0.2f, 0.5f + drop, 0}, 0.1f, 0.8f, hips.body, {0, 0.4f, 0});
    Bone right =
            MakeBone("RightLeg", &hips.body->transform(), {0.2f, 0.5f + drop, 0}, 0.1f, 0.8f, hips.body, {0, 0.4f, 0});
    std::vector<Bone> bones = {hips, spine, head, left, right};
    // A push so that it topples instead of landing upright.
    hips.body->setVelocity({1.5f, 0, 0.5f});
    tw.Step(1);
    EXPECT_EQ(tw->System<PhysicsWorld>().stats().joints, 4);
    EXPECT_EQ(tw->System<PhysicsWorld>().stats().collisionPairs, 0);  // joined bodies do not collide
    // Where each joint's anchor sits on the connected body.
    std::vector<Vector3> connectedAnchors;
    // Stored in the connected body's space, so the later comparison is not affected by how far the
    // whole figure has moved or turned. The order of this list must match the loop that reads the
    // anchors back.
    for (const Bone& b : {spine, head, left, right})
        connectedAnchors.push_back(b.joint->connectedBody()->transform().InverseTransformPoint(
                b.body->transform().TransformPoint(b.joint->anchor())));

    // Each bone must be slow in both linear and angular speed at the same moment; one that still
    // moves keeps the simulation going, up to six seconds.
    const bool settled = tw.StepUntil(
            [&] {
                for (const Bone& b : bones)
                    if (b.body->velocity().magnitude() > 0.05f || b.body->angularVelocity().magnitude() > 0.1f)
                        return false;
                return true;
            },
            6.0);
    EXPECT_TRUE(settled);
    EXPECT_LT(tw->time().time, 6.0);
    for (const Bone& b : bones) {
        SCOPED_TRACE(b.body->gameObject().name());
        const Bounds bounds = b.shape->bounds();
        EXPECT_GT(bounds.min().y, -0.03f);  // above the floor
        // An upright figure would reach about 2 m, so a top below 1.2 for each bone rules out
        // standing.
        EXPECT_LT(bounds.max().y, 1.2f);    // lying down, not standing
    }
    // The joints held: each anchor is still where it was on the connected body.
    int i = 0;
    for (const Bone& b : {spine, head, left, right}) {
        SCOPED_TRACE(b.body->gameObject().name());
        const Vector3 anchor = b.body->transform().TransformPoint(b.joint->anchor());
        // The index advances once per bone, which pairs each joint with the anchor stored for it
        // above.
        const Vector3 onParent = b.joint->connectedBody()->transform().TransformPoint(connectedAnchors[size_t(i++)]);
        EXPECT_LT(Vector3::Distance(anchor, onParent), 0.03f);
    }
    // Bodies nested in the hierarchy wrote world poses in order: the head is near the spine.
    EXPECT_LT(Vector3::Distance(head.body->transform().position(), spine.body->transform().position()), 0.6f);
}

TEST(Ragdoll, AJointWhoseConnectedBodyIsDestroyedLetsGo) {
    hvtest::TestWorld tw;
    GameObject& anchor = GameObject::Create("Anchor");
    anchor.transform().setPosition({0, 5, 0});
    anchor.AddComponent<SphereCollider>().setRadius(0.2f);
    // Kinematic, so the anchor stays at y = 5 instead of falling together with the weight.
    anchor.AddComponent<Rigidbody>().setIsKinematic(true);
    GameObject& weight = GameObject::Create("Weight");
    weight.transform().setPosition({0, 4, 0});
    weight.AddComponent<SphereCollider>().setRadius(0.2f);
    weight.AddComponent<Rigidbody>();
    CharacterJoint& joint = weight.AddComponent<CharacterJoint>();
    joint.setConnectedBody(anchor.GetComponent<Rigidbody>());
    // One unit above the weight's centre at y = 4 is y = 5, the anchor's own position, so the
    // joint starts without any stretch.
    joint.setAnchor({0, 1, 0});
    tw.StepSeconds(1.0);
    EXPECT_TRUE(joint.isSimulated());
    EXPECT_NEAR(weight.transform().position().y, 4.0f, 0.02f);  // hanging from the anchor
    Destroy(anchor);
    tw.StepSeconds(1.0);
    EXPECT_FALSE(joint.isSimulated());
    // There is no floor in this scene: one second of free fall from y = 4 covers about 4.9 units
    // and ends near -0.9.
    EXPECT_LT(weight.transform().position().y, 0.0f);  // falls instead of being pinned to the world
}

TEST(PhysicsConfig, DefaultsAreValidAndBadFieldsAreNamed) {
    hvtest::TestWorld tw;
    EXPECT_TRUE(PhysicsConfig{}.Validate().empty());
    PhysicsConfig bad;
    bad.solverIterations = 0;
    bad.maxQueryDistance = -1.0f;
    bad.gravity = {0, std::nanf(""), 0};
    const auto problems = bad.Validate();
    // Fatal on a wrong count, because the next lines index the list. They also fix its order:
    // gravity, solver iterations, query distance.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("gravity"), std::string::npos);
    EXPECT_NE(problems[1].find("solverIterations: 0"), std::string::npos);
    EXPECT_NE(problems[2].find("maxQueryDistance"), std::string::npos);
    PhysicsWorld& physics = tw->System<PhysicsWorld>();
    // Configure reports the same three problems and must leave the running settings alone, which
    // the gravity check below confirms.
    EXPECT_EQ(physics.Configure(bad).size(), 3u);
    EXPECT_NEAR(Physics::gravity().y, -9.81f, 1e-6f);  // refused as a whole
    PhysicsConfig moon;
    moon.gravity = {0, -1.62f, 0};
    // An empty list means the configuration was accepted, and the new gravity can be read back
    // without a step.
    EXPECT_TRUE(physics.Configure(moon).empty());
    EXPECT_NEAR(Physics::gravity().y, -1.62f, 1e-6f);
}
