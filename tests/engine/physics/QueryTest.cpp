/*
 * Checks the answers of the physics queries against distances, points and normals worked out by
 * hand from simple shapes. Casts, overlaps and closest-point calls run straight after the scene is
 * built or changed, with no simulation step, so they also show that queries read the current
 * transforms and settings. Shared rules recur throughout: a cast skips a collider it starts in,
 * masks and trigger policy filter the candidates, and multi-hit results come back nearest first.
 * Each test constructs its world before the objects it queries.
 */
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsFixtures.h"
#include "tests/support/TestWorld.h"

using namespace engine;
using namespace physicstest;

namespace {


// Compares each component on its own, so a failure names the axis that is off.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Along +z from (0, 1, 0): a box on "Ignore Raycast" at 3, a trigger sphere at 5, a box on "Player" at 7, a wall
// at 10.
struct CastScene {
    // Needs a current world, since it names a layer and creates objects there. Seen from (0, 1, 0)
    // the near surfaces lie at 2.5, 4, 6.5 and 9.5, which are the distances the tests expect.
    CastScene() {
        Layers::SetName(PlayerLayer, "Player");
        MakeBox("Hidden", {0, 1, 3}, {1, 1, 1}).gameObject().setLayer(Layers::IgnoreRaycast);
        MakeSphere("Pickup", {0, 1, 5}, 1.0f).setIsTrigger(true);
        MakeBox("Body", {0, 1, 7}, {1, 1, 1}).gameObject().setLayer(PlayerLayer);
        MakeBox("Wall", {0, 1, 10}, {4, 4, 1});
    }
};

// One row of the cast table: the arguments of a raycast, the global trigger setting to apply
// first, and the nearest collider it should report. The distance is not checked when no hit is
// expected.
struct CastCase {
    const char* name;
    Vector3 origin;
    Vector3 direction;
    float maxDistance;
    int mask;
    QueryTriggerInteraction triggers;
    // Matters only for rows that use UseGlobal; Ignore and Collide decide for themselves.
    bool globalHitsTriggers;
    const char* expected;  // "" for no hit
    float distance;
};

}  // namespace

// Each row runs in a new world with a new scene. The rows vary one thing at a time around a ray
// along +z: from z = 5, inside the trigger, the next face is the player box at 6.5, giving 1.5;
// from z = 7, inside that box, it is the wall at 9.5, giving 2.5. A length of 3.9 stops short of
// the sphere at 4, while 4.001 reaches it with a little room for rounding.
TEST(Raycast, TableOfCastsHonoursMaskTriggerPolicyAndStartInside) {
    // The trigger sphere is on the Default layer too, so the row with this mask must also ignore
    // triggers to reach the wall.
    const int defaultOnly = 1 << Layers::Default;
    const CastCase cases[] = {
            {"default mask sees the trigger",
             {0, 1, 0},
             {0, 0, 1},
             Physics::Infinity,
             Physics::DefaultRaycastLayers,
             QueryTriggerInteraction::UseGlobal,
             true,
             "Pickup",
             4.0f},
            {"ignoring triggers reaches the player box",
             {0, 1, 0},
             {0, 0, 1},
             Physics::Infinity,
             Physics::DefaultRaycastLayers,
             QueryTriggerInteraction::Ignore,
             true,
             "Body",
             6.5f},
            {"global setting off skips triggers",
             {0, 1, 0},
             {0, 0, 1},
             Physics::Infinity,
             Physics::DefaultRaycastLayers,
             QueryTriggerInteraction::UseGlobal,
             false,
             "Body",
             6.5f},
            {"Collide overrides the global setting",
             {0, 1, 0},
             {0, 0, 1},
             Physics::Infinity,
             Physics::DefaultRaycastLayers,
             QueryTriggerInteraction::Collide,
             false,
             "Pickup",
             4.0f},
            {"mask of the Default layer only",
             {0, 1, 0},
             {0, 0, 1},
             Physics::Infinity,
             defaultOnly,
             QueryTriggerInteraction::Ignore,
             true,
             "Wall",
             9.5f},
            {"Ignore Raycast is hit only when asked for",
             {0, 1, 0},
             {0, 0, 1},
             Physics::Infinity,
             Physics::IgnoreRaycastLayer,
             QueryTriggerInteraction::UseGlobal,
             true,
             "Hidden",
             2.5f},
            {"all layers include Ignore Raycast",
             {0, 1, 0},
             {0, 0, 1},
             Physics::Infinity,
             Physics::AllLayers,
             QueryTriggerInteraction::UseGlobal,
             true,
             "Hidden",
             2.5f},
            {"an empty mask hits nothing",
             {0, 1, 0},
             {0, 0, 1},
             Physics::Infinity,
             0,
             QueryTriggerInteraction::Collide,
             true,
             "",
             0.0f},
            {"too short",
             {0, 1, 0},
             {0, 0, 1},
             3.9f,
             Physics::DefaultRaycastLayers,
             QueryTriggerInteraction::Collide,
             true,
             "",
             0.0f},
            {"exactly long enough",
             {0, 1, 0},
             {0, 0, 1},
             4.001f,
             Physics::DefaultRaycastLayers,
             QueryTriggerInteraction::Collide,
             true,
             "Pickup",
             4.0f},
            {"pointing away",
             {0, 1, 0},
             {0, 0, -1},
             Physics::Infinity,
             Physics::AllLayers,
             QueryTriggerInteraction::Collide,
             true,
             "",
             0.0f},
            {"direction need not be unit length",
             {0, 1, 0},
             {0, 0, 5},
             Physics::Infinity,
             Physics::DefaultRaycastLayers,
             QueryTriggerInteraction::UseGlobal,
             true,
             "Pickup",
             4.0f},
            {"zero direction finds nothing",
             {0, 1, 0},
             {0, 0, 0},
             Physics::Infinity,
             Physics::AllLayers,
             QueryTriggerInteraction::Collide,
             true,
             "",
             0.0f},
            {"start inside the player box skips it",
             {0, 1, 7},
             {0, 0, 1},
             Physics::Infinity,
             Physics::AllLayers,
             QueryTriggerInteraction::Ignore,
             true,
             "Wall",
             2.5f},
            {"start inside the trigger skips it",
             {0, 1, 5},
             {0, 0, 1},
             Physics::Infinity,
             Physics::AllLayers,
             QueryTriggerInteraction::Collide,
             true,
             "Body",
             1.5f},
            {"passing beside everything",
             {3, 1, 0},
             {0, 0, 1},
             Physics::Infinity,
             Physics::AllLayers,
             QueryTriggerInteraction::Collide,
             true,
             "",
             0.0f},
    };
    for (const CastCase& c : cases) {
        // Adds the row's name to a failure, since the checks below are shared by the whole table.
        SCOPED_TRACE(c.name);
        hvtest::TestWorld tw;
        CastScene scene;
        // Set for each row, so that no row depends on the value left by the one before it.
        Physics::setQueriesHitTriggers(c.globalHitsTriggers);
        RaycastHit hit;
        const bool found = Physics::Raycast(c.origin, c.direction, hit, c.maxDistance, c.mask, c.triggers);
        EXPECT_EQ(found, std::string(c.expected) != "");
        // The overload without a hit result must agree with the one that fills it in.
        EXPECT_EQ(Physics::Raycast(c.origin, c.direction, c.maxDistance, c.mask, c.triggers), found);
        // On a miss there is no hit to describe, so the remaining checks do not apply.
        if (!found) continue;
        // A fatal check, because the lines after it use the object behind the collider.
        ASSERT_NE(hit.collider(), nullptr);
        EXPECT_EQ(hit.gameObject()->name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        // Distance is measured in world units, not in multiples of the direction. For direction
        // (0, 0, 5) and distance 4 the point is at z = 4, not 20.
        ExpectNear(hit.point, c.origin + c.direction.normalized() * c.distance);
        // One normal serves all hits, because these rays travel along +z and strike flat front
        // faces or the sphere at its nearest point.
        ExpectNear(hit.normal, {0, 0, -1});
        EXPECT_EQ(hit.transform(), &hit.gameObject()->transform());
    }
}

TEST(Raycast, FirstPersonCameraInsideOwnCapsuleHitsTheWallAndOthersHitTheCapsule) {
    hvtest::TestWorld tw;
    MakeFloor();
    MakeBox("Wall", {0, 1.5f, 5}, {6, 3, 0.5f});
    CharacterController& player = MakeController("Player", {0, 0, 0});
    // The eye sits inside the player's own capsule.
    const Vector3 eye{0, 1.7f, 0};
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(eye, Vector3::forward(), hit));
    EXPECT_EQ(hit.gameObject()->name(), "Wall");
    // The wall is 0.5 thick and centred at z = 5, so its front face is at 4.75.
    EXPECT_NEAR(hit.distance, 4.75f, 1e-4f);
    // Another player's shot from in front of the wall hits the capsule.
    ASSERT_TRUE(Physics::Raycast({0, 1.2f, 3}, Vector3::back(), hit));
    EXPECT_EQ(hit.collider(), &player);
    // At height 1.2 the ray meets the straight part of the capsule, whose surface is at z = 0.5,
    // so 3 - 0.5 = 2.5.
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
    // A controller is a collider without a Rigidbody, so the hit has none to report.
    EXPECT_EQ(hit.rigidbody(), nullptr);
}

TEST(Raycast, RaycastAllReturnsEveryColliderNearestFirst) {
    hvtest::TestWorld tw;
    CastScene scene;
    const std::vector<RaycastHit> hits = Physics::RaycastAll({0, 1, 0}, {0, 0, 1}, Physics::Infinity,
                                                             Physics::AllLayers, QueryTriggerInteraction::Collide);
    // Fatal on a wrong count, because the loop indexes the two four-element arrays by hit number.
    ASSERT_EQ(hits.size(), 4u);
    const char* order[] = {"Hidden", "Pickup", "Body", "Wall"};
    const float distances[] = {2.5f, 4.0f, 6.5f, 9.5f};
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].gameObject()->name(), order[i]);
        EXPECT_NEAR(hits[i].distance, distances[i], 1e-4f);
    }
    // The default mask drops the hidden box and the limit of 5 drops the player box at 6.5 and the
    // wall, leaving only the trigger sphere at 4.
    EXPECT_EQ(Physics::RaycastAll({0, 1, 0}, {0, 0, 1}, 5.0f).size(), 1u);  // default mask, global triggers on
}

TEST(Raycast, LinecastStopsAtTheSegmentEnd) {
    hvtest::TestWorld tw;
    CastScene scene;
    RaycastHit hit;
    // The segment ends at z = 6, half a unit before the player box's front face, and the trigger
    // sphere on the way is ignored.
    EXPECT_FALSE(
            Physics::Linecast({0, 1, 0}, {0, 1, 6}, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore));
    ASSERT_TRUE(Physics::Linecast({0, 1, 0}, {0, 1, 8}, hit, Physics::DefaultRaycastLayers,
                                  QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.gameObject()->name(), "Body");
    // Backwards along the same segment the far side of the box is met first.
    ASSERT_TRUE(Physics::Linecast({0, 1, 12}, {0, 1, 0}, hit, Physics::DefaultRaycastLayers,
                                  QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.gameObject()->name(), "Wall");
    // From z = 12 to the wall's far face at 10.5 is 1.5: the distance is in world units, not a
    // fraction of the segment.
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
    ExpectNear(hit.normal, {0, 0, 1});
}

TEST(Raycast, SeesCollidersWhereTheirTransformsAreNow) {
    hvtest::TestWorld tw;
    GameObject& rig = GameObject::Create("Rig");
    BoxCollider& box = MakeBox("Box", {0, 0, 0}, {1, 1, 1});
    // With false the local pose is kept instead of the world pose; the next line then places the
    // box relative to the rig.
    box.transform().SetParent(&rig.transform(), false);
    box.transform().setLocalPosition({0, 0, 5});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward(), hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    // Moving and scaling the parent moves the box with no simulation step in between.
    rig.transform().setPosition({0, 0, 2});
    rig.transform().setLocalScale({2, 2, 2});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward(), hit));
    // The box's centre is at 2 + 2 * 5 = 12 and its half size is doubled to 1, so the near face is
    // at 11.
    EXPECT_NEAR(hit.distance, 2 + 10 - 1, 1e-4f);
    // Turning the box 45 degrees about y puts an edge towards the ray.
    rig.transform().setLocalScale({1, 1, 1});
    rig.transform().setPosition({0, 0, 0});
    box.transform().setLocalRotation(Quaternion::Euler(0, 45, 0));
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward(), hit));
    // Half the diagonal of a unit square is sqrt(0.5), about 0.707, so the edge is met at about
    // 4.293.
    EXPECT_NEAR(hit.distance, 5.0f - std::sqrt(0.5f), 1e-4f);
    // Disabled colliders leave the queries at once.
    box.setEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::forward()));
    box.setEnabled(true);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward()));
    // Deactivating the parent must take the child's collider out as well, although the collider
    // itself is still enabled.
    rig.SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::forward()));
}

TEST(Raycast, CapsuleDirectionAndSphereHitsAreExact) {
    hvtest::TestWorld tw;
    GameObject& o = GameObject::Create("Log");
    o.transform().setPosition({0, 0, 5});
    CapsuleCollider& log = o.AddComponent<CapsuleCollider>();
    log.setRadius(0.5f);
    // The height includes both caps: the log reaches from x = -2 to 2, and its straight part from
    // -1.5 to 1.5.
    log.setHeight(4.0f);
    log.setDirection(0);  // lying along x
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1.4f, 0, 0}, Vector3::forward(), hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    ExpectNear(hit.normal, {0, 0, -1});
    // Near the end of the log the rounded cap is struck.
    ASSERT_TRUE(Physics::Raycast({1.5f, 0.3f, 0}, Vector3::forward(), hit));
    // At 0.3 above the axis the surface lies sqrt(0.25 - 0.09) = 0.4 in front of it, so the hit
    // comes at 4.6 instead of 4.5.
    EXPECT_NEAR(hit.distance, 5.0f - 0.4f, 1e-4f);
    // x = 2.1 is just past the end of the log; -1.9 on the next line still meets the cap at the
    // other end.
    EXPECT_FALSE(Physics::Raycast({2.1f, 0, 0}, Vector3::forward()));
    EXPECT_TRUE(Physics::Raycast({-1.9f, 0, 0}, Vector3::forward()));
    MakeSphere("Ball", {0, 10, 0}, 2.0f);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::up(), hit));
    EXPECT_EQ(hit.gameObject()->name(), "Ball");
    EXPECT_NEAR(hit.distance, 8.0f, 1e-4f);
    ExpectNear(hit.normal, {0, -1, 0});
}

TEST(Raycast, MeshCollidersAreTwoSidedAndReportTheTriangle) {
    hvtest::TestWorld tw;
    GameObject& o = GameObject::Create("Ground");
    o.transform().setPosition({0, 1, 0});
    MeshCollider& mesh = o.AddComponent<MeshCollider>();
    // Indices are taken in threes. The shared diagonal runs where x = z: triangle 0 covers the
    // side with z above x, triangle 1 the side with x above z.
    mesh.SetMesh({{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}, {0, 1, 2, 0, 2, 3});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({2, 6, -1}, Vector3::down(), hit));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    ExpectNear(hit.normal, {0, 1, 0});
    // At x = 2, z = -1 the ray falls on the side of triangle 1. The upward ray below, at x = -2, z
    // = 1, falls on triangle 0.
    EXPECT_EQ(hit.triangleIndex, 1);
    ASSERT_TRUE(Physics::Raycast({-2, -3, 1}, Vector3::up(), hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
    // Seen from below the normal is flipped, so it points back towards the ray on both sides of
    // the mesh.
    ExpectNear(hit.normal, {0, -1, 0});
    EXPECT_EQ(hit.triangleIndex, 0);
    EXPECT_FALSE(Physics::Raycast({6, 6, 0}, Vector3::down()));
    // Replacing the mesh takes effect at the next query.
    mesh.SetMesh({{-5, 2, -5}, {-5, 2, 5}, {5, 2, 5}}, {0, 1, 2});
    ASSERT_TRUE(Physics::Raycast({-2, 6, 1}, Vector3::down(), hit));
    // The vertices are at local y = 2 on an object at y = 1, so the surface is at 3 and 6 - 3 = 3.
    // The ray falls inside the one triangle left.
    EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
    // A bad index drops its triangle with a warning instead of reading out of range.
    mesh.SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7});
    EXPECT_EQ(mesh.triangleCount(), 0);
    EXPECT_TRUE(tw->logHistory().Contains("bad indices", LogLevel::Warning));
    EXPECT_FALSE(Physics::Raycast({0.2f, 6, 0.2f}, Vector3::down()));
}

TEST(SphereCast, HitsFacesAndEdgesAndSkipsWhatItStartsIn) {
    hvtest::TestWorld tw;
    MakeBox("Wall", {0, 1, 10}, {4, 4, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 1, 0}, 0.5f, Vector3::forward(), hit));
    // A sphere cast reports how far the centre travels, not where the surface is: 9.5 - 0.5 = 9.
    EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
    ExpectNear(hit.point, {0, 1, 9.5f});
    ExpectNear(hit.normal, {0, 0, -1});
    // Beside the wall: the ray misses but the sphere clips the vertical edge at x = 2.
    EXPECT_FALSE(Physics::Raycast({2.3f, 1, 0}, Vector3::forward()));
    ASSERT_TRUE(Physics::SphereCast({2.3f, 1, 0}, 0.5f, Vector3::forward(), hit));
    // The centre passes 0.3 to the side of the edge, so contact comes when it is sqrt(0.25 - 0.09)
    // = 0.4 in front: 9.5 - 0.4 = 9.1. The normal runs from the edge to the centre, (0.3, 0, -0.4)
    // / 0.5.
    EXPECT_NEAR(hit.distance, 9.1f, 1e-3f);
    ExpectNear(hit.normal, {0.6f, 0, -0.8f});
    ExpectNear(hit.point, {2, 1, 9.5f});
    // A sphere that already touches the wall does not report it.
    EXPECT_FALSE(Physics::SphereCast(Ray({0, 1, 9.2f}, Vector3::forward()), 0.5f));
    // Radius 0 behaves as a ray; a negative radius is refused.
    EXPECT_TRUE(Physics::SphereCast({0, 1, 0}, 0.0f, Vector3::forward(), hit));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
    EXPECT_FALSE(Physics::SphereCast({0, 1, 0}, -1.0f, Vector3::forward(), hit));
    // Against a mesh floor.
    GameObject& o = GameObject::Create("Ground");
    MeshCollider& mesh = o.AddComponent<MeshCollider>();
    mesh.SetMesh({{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}, {0, 1, 2, 0, 2, 3});
    ASSERT_TRUE(Physics::SphereCast({0, 3, 0}, 0.25f, Vector3::down(), hit));
    EXPECT_EQ(hit.gameObject()->name(), "Ground");
    // From y = 3 the centre stops one radius above the floor, at 0.25. The touch point lies on the
    // diagonal shared by both triangles.
    EXPECT_NEAR(hit.distance, 2.75f, 1e-3f);
    ExpectNear(hit.point, {0, 0, 0});
    // The start is 0.1 above the mesh with a radius of 0.25, so it already touches and the mesh is
    // skipped, just as the wall was.
    EXPECT_FALSE(Physics::SphereCast({0, 0.1f, 0}, 0.25f, Vector3::down(), hit, 1.0f, 1 << 0));
    MakeBox("Step", {0, 2, 0}, {1, 1, 1});
    const auto all = Physics::SphereCastAll({0, 5, 0}, 0.5f, Vector3::down(), 10.0f);
    // The step does not stop the cast from finding the ground below it, and the ground counts once
    // although the sphere meets two of its triangles.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].gameObject()->name(), "Step");
    // The step's top is at 2.5, so the centre travels 5 - 2.5 - 0.5 = 2; for the ground at 0 it
    // travels 4.5.
    EXPECT_NEAR(all[0].distance, 2.0f, 1e-3f);
    EXPECT_EQ(all[1].gameObject()->name(), "Ground");
    EXPECT_NEAR(all[1].distance, 4.5f, 1e-3f);
}

TEST(Overlap, SphereFindsTouchingCollidersNearestFirstWithMaskAndTriggerPolicy) {
    hvtest::TestWorld tw;
    MakeSphere("Far", {4, 0, 0}, 0.5f);     // surface 3.5 away
    MakeBox("Near", {0, 0, 2}, {1, 1, 1});  // surface 1.5 away
    // The sphere's centre lies inside this trigger, so it counts as distance 0 and comes first in
    // the list.
    MakeSphere("Zone", {0, 0, 0}, 10.0f).setIsTrigger(true);
    MakeBox("Hidden", {-3, 0, 0}, {1, 1, 1}).gameObject().setLayer(Layers::IgnoreRaycast);
    MakeBox("Outside", {0, 0, -8}, {1, 1, 1});
    auto names = [](const std::vector<Collider*>& found) {
        std::vector<std::string> out;
        for (Collider* c : found) out.push_back(c->gameObject().name());
        return out;
    };
    // With no mask given, the box on Ignore Raycast is found too, unlike in a plain raycast. Its
    // surface is 2.5 away, which puts it between Near and Far; Outside begins at 7.5 and is out of
    // reach.
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 4.0f)),
              (std::vector<std::string>{"Zone", "Near", "Hidden", "Far"}));
    // The explicit mask drops Hidden and the trigger policy drops Zone.
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 4.0f, Physics::DefaultRaycastLayers,
                                           QueryTriggerInteraction::Ignore)),
              (std::vector<std::string>{"Near", "Far"}));
    // Near's face is at 1.5, so a radius of 1.6 touches it and 1.4 does not.
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 0}, 1.6f, Physics::AllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 0}, 1.4f, Physics::AllLayers, QueryTriggerInteraction::Ignore));
    // The second argument holds half extents: the box covers z from 2.4 to 3.6 and overlaps Near,
    // which ends at 2.5. Centred at 3.7 it would begin at 3.1 and miss.
    EXPECT_EQ(names(Physics::OverlapBox({0, 0, 3}, {0.5f, 0.5f, 0.6f}, Quaternion::identity(), Physics::AllLayers,
                                        QueryTriggerInteraction::Ignore)),
              (std::vector<std::string>{"Near"}));
    EXPECT_FALSE(Physics::CheckBox({0, 0, 3.7f}, {0.5f, 0.5f, 0.6f}, Quaternion::identity(), Physics::AllLayers,
                                   QueryTriggerInteraction::Ignore));
    // The two points are the ends of the capsule's axis, which runs through the Outside box here.
    // Raised to y = 2 its underside is at 1.7, well above the box's top at 0.5.
    EXPECT_TRUE(
            Physics::CheckCapsule({-5, 0, -8}, {5, 0, -8}, 0.3f, Physics::AllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_FALSE(
            Physics::CheckCapsule({-5, 2, -8}, {5, 2, -8}, 0.3f, Physics::AllLayers, QueryTriggerInteraction::Ignore));
}

TEST(Collider, BoundsAndClosestPoint) {
    hvtest::TestWorld tw;
    BoxCollider& box = MakeBox("Box", {1, 2, 3}, {2, 4, 6});
    // The centre is an offset from the object, so the box sits around (1, 3, 3) with half extents
    // (1, 2, 3).
    box.setCenter({0, 1, 0});
    const Bounds b = box.bounds();
    ExpectNear(b.center, {1, 3, 3});
    ExpectNear(b.extents, {1, 2, 3});
    ExpectNear(box.ClosestPoint({10, 3, 3}), {2, 3, 3});
    // A point inside the box is returned unchanged instead of being pushed out to the surface.
    ExpectNear(box.ClosestPoint({1, 3, 3}), {1, 3, 3});  // inside
    SphereCollider& ball = MakeSphere("Ball", {0, 0, -10}, 1.0f);
    ExpectNear(ball.ClosestPoint({0, 0, -5}), {0, 0, -9});
    // This uses the box around the ball, so the answer is a corner that is not on the ball's
    // surface.
    ExpectNear(ball.ClosestPointOnBounds({5, 5, -10}), {1, 1, -10});
    RaycastHit hit;
    EXPECT_TRUE(ball.Raycast(Ray({0, 0, 0}, Vector3::back()), hit, 100.0f));
    EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
    // Casting against one collider follows the same rule as a world query: a ray starting inside
    // does not report it.
    EXPECT_FALSE(ball.Raycast(Ray({0, 0, -10}, Vector3::back()), hit, 100.0f));  // starts inside
}
