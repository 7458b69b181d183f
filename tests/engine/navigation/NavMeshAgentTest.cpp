/*
 * Runs agents over a navigation mesh built from the small fixture map and checks what they report
 * and where they end up. Most tests spawn an agent, give it a destination, advance the world in
 * fixed steps and then compare the path state, the velocity and the transform. An agent losing its
 * path is the sign of arrival that the waiting loops look for. The counters for path searches and
 * adjustments show whether a request was answered from the existing path or needed a new search.
 * The mesh has to be built before agents are spawned, which the fixture does; the long-path test
 * at the end builds a world and mesh of its own.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/LogHistory.h"
#include "engine/navigation/Navigation.h"
#include "engine/scene/GameObject.h"
#include "tests/engine/navigation/NavFixture.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

constexpr Vector3 West{-8.0f, 0.0f, -2.0f};     // south of the wall, west end
constexpr Vector3 NorthEast{8.0f, 0.0f, 6.0f};  // north of the wall, reached through the gap

// Leaves out height, because the mesh surface only approximates the floor; tests that care about y
// check it separately.
float FlatDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// GoogleTest makes a new fixture object for each test, so the world, its agents and the search
// counters start afresh and exact counts can be expected.
class NavAgent : public ::testing::Test {
protected:
    void SetUp() override {
        const NavMeshBuildResult result = nav().Build(navtest::FixtureSources());
        // A fatal failure in SetUp keeps the test body from running, so a broken build shows up as
        // one clear error instead of many agent failures.
        ASSERT_TRUE(result.ok) << result.error;
    }
    NavigationSystem& nav() { return tw->System<NavigationSystem>(); }
    // The position is set before the component is added, because the agent looks for the mesh as
    // soon as it is enabled. The other way round it would join at the object's initial position.
    NavMeshAgent& Spawn(Vector3 position, const std::string& name = "agent") {
        GameObject& object = GameObject::Create(name);
        object.transform().setPosition(position);
        return object.AddComponent<NavMeshAgent>();
    }
    hvtest::TestWorld tw;
};

}  // namespace

TEST_F(NavAgent, IsPutOnTheMeshWhenEnabled) {
    // The start is 0.3 m above the floor and no step is run, so both joining the mesh and snapping
    // down must happen while the component is being added.
    NavMeshAgent& agent = Spawn(West + Vector3(0.0f, 0.3f, 0.0f));
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_EQ(nav().agentCount(), 1);
    EXPECT_NEAR(agent.transform().position().y, 0.0f, 0.15f);  // snapped down onto the floor
    EXPECT_FALSE(agent.hasPath());
    EXPECT_FALSE(agent.pathPending());
    EXPECT_FLOAT_EQ(agent.remainingDistance(), 0.0f);
    EXPECT_FLOAT_EQ(agent.speed(), 3.5f);
    EXPECT_FLOAT_EQ(agent.angularSpeed(), 120.0f);
    EXPECT_FLOAT_EQ(agent.acceleration(), 8.0f);
}

TEST_F(NavAgent, OffTheMeshRefusesDestinationsWithAWarning) {
    // The floor ends at z = 10, so this point is 30 m out and no mesh is near enough to join.
    NavMeshAgent& agent = Spawn({0.0f, 0.0f, 40.0f}, "stray");
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_TRUE(tw->logHistory().Contains("stray", LogLevel::Warning));
    // Empties the log so that the next check can only be met by the warning from SetDestination.
    tw->logHistory().Clear();
    EXPECT_FALSE(agent.SetDestination(NorthEast));
    EXPECT_TRUE(tw->logHistory().Contains("SetDestination ignored", LogLevel::Warning));
    EXPECT_FALSE(agent.hasPath());
    EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::PathInvalid);

    // Moved onto the mesh, it joins on the next step.
    agent.transform().setPosition(West);
    // Joining is retried during a step, so moving the transform is not enough by itself.
    tw.Step();
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_TRUE(agent.SetDestination(NorthEast));
}

TEST_F(NavAgent, DestinationPathIsReadyAtOnce) {
    NavMeshAgent& agent = Spawn(West);
    // No step is run in this test: path, status and remaining distance must all be readable as
    // soon as the call returns.
    ASSERT_TRUE(agent.SetDestination(NorthEast));
    EXPECT_TRUE(agent.hasPath());
    EXPECT_FALSE(agent.pathPending());
    EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_LT(FlatDistance(agent.destination(), NorthEast), 0.05f);
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath(West, NorthEast, NavMesh::AllAreas, path));
    EXPECT_NEAR(agent.remainingDistance(), path.length(), 0.3f);
    // The straight line is about 17.9 m but crosses the wall. Going round the gap's near edge at x
    // = 6 takes about 14.1 + 6.3 = 20.4 m, so a distance that ignored the wall would fail.
    EXPECT_GT(agent.remainingDistance(), Vector3::Distance(West, NorthEast) + 1.0f);
}

TEST_F(NavAgent, ReachesADestinationAcrossTheMapAndStops) {
    NavMeshAgent& agent = Spawn(West);
    agent.setStoppingDistance(0.5f);
    ASSERT_TRUE(agent.SetDestination(NorthEast));
    float previous = agent.remainingDistance();
    bool shrinking = true;
    // The walk is a little over 20 m at 3.5 m/s, roughly six seconds, so the limit of 20 is
    // reached only if the agent gets stuck.
    ASSERT_TRUE(tw.StepUntil(
            [&] {
                const float now = agent.remainingDistance();
                // Growth is checked only while a path exists, with 5 cm of slack for small
                // corrections along the way.
                if (agent.hasPath() && now > previous + 0.05f) shrinking = false;
                previous = now;
                return !agent.hasPath();
            },
            20.0));
    EXPECT_TRUE(shrinking);
    EXPECT_LE(agent.remainingDistance(), 0.5f + 1e-3f);
    EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::PathComplete);
    // The path ends when the agent comes within the stopping distance, but it may still be moving;
    // the extra second lets it come to rest before its speed and position are judged.
    tw.StepSeconds(1.0);
    EXPECT_LT(agent.velocity().magnitude(), 0.05f);
    const Vector3 at = agent.transform().position();
    EXPECT_LE(FlatDistance(at, NorthEast), 0.6f);
    EXPECT_GE(FlatDistance(at, NorthEast), 0.3f);  // stopped short, near the stopping distance
    EXPECT_NEAR(at.z, NorthEast.z, 1.0f);
    // With position updates on, the transform and the simulated position must be the same point.
    EXPECT_LT(Vector3::Distance(at, agent.nextPosition()), 1e-4f);
}

TEST_F(NavAgent, WalksUpTheRampOntoThePlatform) {
    NavMeshAgent& agent = Spawn({8.0f, 0.0f, 8.0f});
    ASSERT_TRUE(agent.SetDestination(navtest::PlatformTop));
    ASSERT_TRUE(tw.StepUntil([&] { return !agent.hasPath(); }, 20.0));
    // The height shows that the agent really climbed; the flat distance alone says nothing about
    // which level it is on.
    EXPECT_NEAR(agent.transform().position().y, navtest::PlatformTop.y, 0.2f);
    EXPECT_LT(FlatDistance(agent.transform().position(), navtest::PlatformTop), 0.2f);
}

TEST_F(NavAgent, UnreachableDestinationGivesAPartialPathAndStopsNearIt) {
    NavMeshAgent& agent = Spawn({5.0f, 0.0f, -5.0f});
    // A target that cannot be reached is still accepted. The caller learns of it from the partial
    // status, not from the return value.
    ASSERT_TRUE(agent.SetDestination(navtest::TallBoxTop));
    EXPECT_TRUE(agent.hasPath());
    EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::PathPartial);
    ASSERT_TRUE(tw.StepUntil([&] { return !agent.hasPath(); }, 20.0));
    // The status must outlive the path, so that code checking after the stop can still tell a
    // partial arrival from a full one.
    EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::PathPartial);
    EXPECT_LT(agent.transform().position().y, 0.5f);
    // The box reaches 2 m from its centre on each side, so its corners are 2.8 m away. Adding the
    // agent radius of 0.4 keeps even a stop at a corner below 3.6.
    EXPECT_LT(FlatDistance(agent.transform().position(), navtest::TallBoxTop), 3.6f);
}

TEST_F(NavAgent, UpdatePositionOffLeavesTheTransformAlone) {
    NavMeshAgent& agent = Spawn(West);
    agent.setUpdatePosition(false);
    agent.setUpdateRotation(false);
    const Vector3 start = agent.transform().position();
    const Quaternion facing = agent.transform().rotation();
    ASSERT_TRUE(agent.SetDestination(NorthEast));
    tw.StepSeconds(1.0);
    // Exact equality, because the transform must not be written at all while updates are off.
    EXPECT_TRUE(ExactlyEqual(agent.transform().position(), start));
    EXPECT_TRUE(facing == agent.transform().rotation());
    // The simulation runs on regardless. Accelerating at 8 to a speed of 3.5 takes 0.44 s and 0.77
    // m, and the rest of the second adds about 2 m, well over the 1.5 asked for.
    EXPECT_GT(Vector3::Distance(agent.nextPosition(), start), 1.5f);
    EXPECT_GT(agent.velocity().magnitude(), 1.0f);

    // Turned back on, the transform catches up with the simulation.
    agent.setUpdatePosition(true);
    tw.Step();
    EXPECT_LT(Vector3::Distance(agent.transform().position(), agent.nextPosition()), 1e-4f);
    EXPECT_TRUE(agent.hasPath());
}

TEST_F(NavAgent, UpdateRotationTurnsTowardTheVelocityAtAngularSpeed) {
    NavMeshAgent& agent = Spawn({2.0f, 0.0f, -8.0f});
    // Facing away from the destination forces a half turn, the longest there is, so the turning
    // limit is in effect from the start.
    agent.transform().setRotation(Quaternion::LookRotation(Vector3::back()));
    ASSERT_TRUE(agent.SetDestination({2.0f, 0.0f, -2.0f}));  // straight ahead along +z
    Quaternion before = agent.transform().rotation();
    for (int i = 0; i < 10; ++i) {
        tw.Step();
        const float turned = Quaternion::Angle(before, agent.transform().rotation());
        // At 120 degrees per second a step of 0.02 s allows 2.4 degrees; the 0.01 covers rounding.
        EXPECT_LE(turned, 120.0f * 0.02f + 0.01f);
        before = agent.transform().rotation();
    }
    // Together with the ten steps above this makes 1.7 s, enough for 204 degrees, while the 6 m
    // walk is still under way and the velocity still points along +z.
    tw.StepSeconds(1.5);
    EXPECT_GT(Vector3::Dot(agent.transform().forward(), Vector3::forward()), 0.95f);
}

TEST_F(NavAgent, WarpMovesTheAgentAndDropsThePath) {
    NavMeshAgent& agent = Spawn(West);
    ASSERT_TRUE(agent.SetDestination(NorthEast));
    tw.StepSeconds(0.5);
    // The target is half a metre above the floor, so the warp also has to snap down onto the mesh.
    ASSERT_TRUE(agent.Warp({8.0f, 0.5f, -8.0f}));
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.hasPath());
    EXPECT_LT(FlatDistance(agent.transform().position(), {8.0f, 0.0f, -8.0f}), 0.05f);
    EXPECT_NEAR(agent.transform().position().y, 0.0f, 0.15f);
    tw.StepSeconds(0.5);
    // Half a second later the agent must not have moved, which shows that the old destination is
    // forgotten and not merely hidden.
    EXPECT_LT(FlatDistance(agent.transform().position(), {8.0f, 0.0f, -8.0f}), 0.05f);

    const Vector3 before = agent.transform().position();
    // A warp to a point without mesh is refused as a whole: the agent keeps its place and stays on
    // the mesh.
    EXPECT_FALSE(agent.Warp({0.0f, 0.0f, 40.0f}));
    EXPECT_TRUE(ExactlyEqual(agent.transform().position(), before));
    EXPECT_TRUE(agent.isOnNavMesh());
}

TEST_F(NavAgent, MovingTheTransformMovesTheAgentAndKeepsItsDestination) {
    NavMeshAgent& agent = Spawn(West);
    ASSERT_TRUE(agent.SetDestination(NorthEast));
    tw.StepSeconds(0.3);
    agent.transform().setPosition({7.0f, 0.0f, 3.0f});  // north of the wall, near the destination
    // One step is enough for the agent to notice that its transform was moved from outside and to
    // take over the new position.
    tw.Step();
    EXPECT_LT(FlatDistance(agent.nextPosition(), {7.0f, 0.0f, 3.0f}), 0.2f);
    EXPECT_TRUE(agent.hasPath());
    // From (7, 3) to (8, 6) is about 3.2 m, so the remaining distance must be measured from the
    // new place and not along the old route round the wall.
    EXPECT_LT(agent.remainingDistance(), 4.0f);
    ASSERT_TRUE(tw.StepUntil([&] { return !agent.hasPath(); }, 5.0));
    EXPECT_LT(FlatDistance(agent.transform().position(), NorthEast), 0.2f);
}

TEST_F(NavAgent, IsStoppedHaltsAtOnceAndResumesThePath) {
    NavMeshAgent& agent = Spawn(West);
    ASSERT_TRUE(agent.SetDestination(NorthEast));
    tw.StepSeconds(1.0);
    ASSERT_GT(agent.velocity().magnitude(), 2.0f);
    // Taken after the first search; the comparison at the end shows that neither the repeated
    // destination nor the resumed walk searched again.
    const int64_t searches = nav().pathSearchCount();

    agent.setIsStopped(true);
    EXPECT_TRUE(agent.isStopped());
    // Read before any step, because stopping must clear the velocity at once instead of braking.
    EXPECT_LT(agent.velocity().magnitude(), 1e-4f);
    tw.Step();
    // The resting place is recorded after one step, so that both later checks measure drift from a
    // settled position.
    const Vector3 held = agent.transform().position();
    tw.StepSeconds(1.0);
    EXPECT_LT(Vector3::Distance(agent.transform().position(), held), 0.01f);
    EXPECT_LT(agent.velocity().magnitude(), 1e-3f);
    EXPECT_TRUE(agent.hasPath());
    // Setting a destination does not lift the stop.
    EXPECT_TRUE(agent.SetDestination(NorthEast));
    tw.StepSeconds(0.5);
    EXPECT_LT(Vector3::Distance(agent.transform().position(), held), 0.01f);

    agent.setIsStopped(false);
    ASSERT_TRUE(tw.StepUntil([&] { return !agent.hasPath(); }, 20.0));
    EXPECT_LT(FlatDistance(agent.transform().position(), NorthEast), 0.2f);
    EXPECT_EQ(nav().pathSearchCount(), searches);
}

TEST_F(NavAgent, ResetPathStopsTheAgent) {
    NavMeshAgent& agent = Spawn(West);
    ASSERT_TRUE(agent.SetDestination(NorthEast));
    tw.StepSeconds(1.0);
    agent.ResetPath();
    EXPECT_FALSE(agent.hasPath());
    EXPECT_FLOAT_EQ(agent.remainingDistance(), 0.0f);
    // ResetPath clears the path immediately, while the agent gets a second to lose its speed
    // before it must stand still.
    tw.StepSeconds(1.0);
    EXPECT_LT(agent.velocity().magnitude(), 0.05f);
    const Vector3 held = agent.transform().position();
    tw.StepSeconds(0.5);
    EXPECT_LT(Vector3::Distance(agent.transform().position(), held), 0.05f);
    // The next destination starts it again.
    EXPECT_TRUE(agent.SetDestination(NorthEast));
    EXPECT_TRUE(agent.hasPath());
}

TEST_F(NavAgent, DisabledAgentLeavesTheCrowd) {
    NavMeshAgent& agent = Spawn(West);
    NavMeshAgent& other = Spawn({-8.0f, 0.0f, -6.0f}, "other");
    ASSERT_EQ(nav().agentCount(), 2);
    ASSERT_TRUE(agent.SetDestination(NorthEast));
    tw.StepSeconds(0.5);
    agent.setEnabled(false);
    // Disabling takes effect without a step, and both the active and the enrolled count drop, so
    // nothing keeps referring to the agent.
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.hasPath());
    EXPECT_EQ(nav().agentCount(), 1);
    EXPECT_EQ(nav().enrolledAgentCount(), 1);
    EXPECT_FALSE(agent.SetDestination(NorthEast));
    const Vector3 held = agent.transform().position();
    tw.StepSeconds(1.0);
    EXPECT_TRUE(ExactlyEqual(agent.transform().position(), held));

    agent.setEnabled(true);
    EXPECT_TRUE(agent.isOnNavMesh());
    // Enabling puts the agent back on the mesh, but its former path is not restored; the caller
    // has to set the destination again.
    EXPECT_FALSE(agent.hasPath());
    EXPECT_EQ(nav().agentCount(), 2);
    EXPECT_TRUE(other.isOnNavMesh());

    // Deactivating the object and destroying it take it out too.
    other.gameObject().SetActive(false);
    EXPECT_EQ(nav().agentCount(), 1);
    Destroy(agent.gameObject());
    // Destroy is followed by a step before the counts are read, since the removal is only expected
    // to be complete by then.
    tw.Step();
    EXPECT_EQ(nav().agentCount(), 0);
    EXPECT_EQ(nav().enrolledAgentCount(), 0);
}

TEST_F(NavAgent, SameDestinationDoesNotSearchAgain) {
    NavMeshAgent& agent = Spawn(West);
    ASSERT_TRUE(agent.SetDestination(NorthEast));
    const int64_t searches = nav().pathSearchCount();
    const int64_t adjusts = nav().pathAdjustCount();
    for (int i = 0; i < 50; ++i) {
        // The offset is about 7 cm, close enough to count as the same target, so code may set a
        // slightly noisy destination every frame without the cost of a search or an adjustment.
        ASSERT_TRUE(agent.SetDestination(NorthEast + Vector3(0.05f, 0.0f, -0.05f)));
        tw.Step();
    }
    EXPECT_EQ(nav().pathSearchCount(), searches);
    EXPECT_EQ(nav().pathAdjustCount(), adjusts);
    EXPECT_TRUE(agent.hasPath());
    // A target far from the last one is searched for.
    ASSERT_TRUE(agent.SetDestination({-8.0f, 0.0f, 8.0f}));
    EXPECT_EQ(nav().pathSearchCount(), searches + 1);
}

TEST_F(NavAgent, NearbyTargetMovesThePathEndWithoutASearch) {
    NavMeshAgent& agent = Spawn(West);
    ASSERT_TRUE(agent.SetDestination(NorthEast));
    const int64_t searches = nav().pathSearchCount();
    // The target creeps 0.4 m: the end of the path follows it over the surface.
    const Vector3 moved = NorthEast + Vector3(-0.4f, 0.0f, 0.0f);
    ASSERT_TRUE(agent.SetDestination(moved));
    EXPECT_EQ(nav().pathSearchCount(), searches);
    // An exact count is possible because the world is new and this is its first adjustment.
    EXPECT_EQ(nav().pathAdjustCount(), 1);
    EXPECT_LT(FlatDistance(agent.destination(), moved), 0.05f);
    EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::PathComplete);
    ASSERT_TRUE(tw.StepUntil([&] { return !agent.hasPath(); }, 20.0));
    EXPECT_LT(FlatDistance(agent.transform().position(), moved), 0.2f);
}

TEST_F(NavAgent, ArrivedAgentAskedForTheSameDestinationStays) {
    NavMeshAgent& agent = Spawn(West);
    agent.setStoppingDistance(1.0f);
    ASSERT_TRUE(agent.SetDestination(NorthEast));
    ASSERT_TRUE(tw.StepUntil([&] { return !agent.hasPath(); }, 20.0));
    const int64_t searches = nav().pathSearchCount();
    for (int i = 0; i < 20; ++i) {
        // The agent stands within its stopping distance, so the request succeeds but creates no
        // path and no search. Callers that wait for hasPath after asking would wait in vain here.
        EXPECT_TRUE(agent.SetDestination(NorthEast));
        tw.Step();
    }
    EXPECT_EQ(nav().pathSearchCount(), searches);
    EXPECT_FALSE(agent.hasPath());
    // A smaller stopping distance makes it walk on.
    agent.setStoppingDistance(0.1f);
    EXPECT_TRUE(agent.SetDestination(NorthEast));
    EXPECT_TRUE(agent.hasPath());
    // The old path ended on arrival, so walking the last metre takes a new search.
    EXPECT_EQ(nav().pathSearchCount(), searches + 1);
}

TEST_F(NavAgent, AgentsAvoidEachOther) {
    NavMeshAgent& a = Spawn({-6.0f, 0.0f, -2.0f}, "a");
    NavMeshAgent& b = Spawn({4.0f, 0.0f, -2.0f}, "b");
    ASSERT_TRUE(a.SetDestination({4.0f, 0.0f, -2.0f}));
    ASSERT_TRUE(b.SetDestination({-6.0f, 0.0f, -2.0f}));
    // Larger than any distance on the 20 m floor, whose diagonal is about 28 m, so the first
    // sample replaces it.
    float closest = 100.0f;
    // The two swap places along the same line and must swerve to pass. Running out of time is not
    // asserted here; the end positions below catch it.
    tw.StepUntil(
            [&] {
                closest = std::min(closest, FlatDistance(a.transform().position(), b.transform().position()));
                return !a.hasPath() && !b.hasPath();
            },
            15.0);
    EXPECT_GT(closest, 0.6f);  // radii 0.4 each: they passed, barely touching at most
    EXPECT_LT(FlatDistance(a.transform().position(), {4.0f, 0.0f, -2.0f}), 0.5f);
    EXPECT_LT(FlatDistance(b.transform().position(), {-6.0f, 0.0f, -2.0f}), 0.5f);
}

TEST_F(NavAgent, RebuildPutsAgentsOnTheNewMesh) {
    NavMeshAgent& agent = Spawn(West);
    ASSERT_TRUE(agent.SetDestination(NorthEast));
    nav().Clear();
    // Clearing the mesh takes agents off it at once; they stay alive and wait for the next mesh.
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.hasPath());
    tw.Step();
    ASSERT_TRUE(nav().Build(navtest::FixtureSources()).ok);
    // Build itself puts waiting agents back, with no step in between, but their old paths are gone
    // because they belonged to the former mesh.
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.hasPath());
    EXPECT_TRUE(agent.SetDestination(NorthEast));
}

TEST_F(NavAgent, RefusesBadSettingsWithAWarning) {
    NavMeshAgent& agent = Spawn(West);
    // A refused value leaves the previous one in place, here the defaults, instead of being
    // clamped to the nearest valid number.
    agent.setSpeed(-1.0f);
    agent.setStoppingDistance(NAN);
    agent.setRadius(0.0f);
    EXPECT_FLOAT_EQ(agent.speed(), 3.5f);
    EXPECT_FLOAT_EQ(agent.stoppingDistance(), 0.0f);
    EXPECT_FLOAT_EQ(agent.radius(), 0.4f);
    EXPECT_TRUE(tw->logHistory().Contains("speed -1 refused", LogLevel::Warning));
    // The agent is on the mesh, so this refusal is due to the NaN alone.
    EXPECT_FALSE(agent.SetDestination({NAN, 0.0f, 0.0f}));
}

TEST(NavAgentLongPath, WalksAPathLongerThanTheCrowdHoldsInLegs) {
    hvtest::TestWorld tw;
    NavMeshBuildSettings settings;
    settings.tileSize = 8;  // 1.6 m tiles: a 470 m walk crosses about 300 polygons
    NavigationSystem& nav = tw->System<NavigationSystem>();
    const NavMeshBuildResult built = nav.Build({NavMeshBuildSource::Box({0, -0.25f, 0}, {480, 0.5f, 3})}, settings);
    ASSERT_TRUE(built.ok) << built.error;
    // Checks the premise of the test: with too few polygons the path would fit in one piece and no
    // leg change would be exercised.
    ASSERT_GT(built.polygonCount, 256);

    GameObject& object = GameObject::Create("runner");
    object.transform().setPosition({-235, 0, 0});
    NavMeshAgent& agent = object.AddComponent<NavMeshAgent>();
    // At the default 3.5 m/s the 470 m would take over two minutes; at 30 m/s it is about 16 s,
    // well inside the limit of 40.
    agent.setSpeed(30.0f);
    agent.setAcceleration(100.0f);
    const int64_t searches = nav.pathSearchCount();
    ASSERT_TRUE(agent.SetDestination({235, 0, 0}));
    EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::PathComplete);
    // The distance must cover the whole route from the start, not just the leg being walked.
    EXPECT_NEAR(agent.remainingDistance(), 470.0f, 5.0f);
    ASSERT_TRUE(tw.StepUntil([&] { return !agent.hasPath(); }, 40.0));
    EXPECT_LT(FlatDistance(agent.transform().position(), {235, 0, 0}), 0.2f);
    EXPECT_GE(nav.pathSearchCount() - searches, 2);  // one search per leg
}
