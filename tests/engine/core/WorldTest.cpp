/*
 * Checks what a World keeps to itself and how it runs a frame: separate state and clocks, the
 * order of hooks and system phases, fixed steps, time scale, config validation and asynchronous
 * scene loading. Probe types write each call into a list owned by the test, which steps the world
 * and compares the list or the counters.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"

#include "engine/core/World.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {
struct Counter {
    int value = 0;
};
struct FrameProbe : Behaviour {
    // Must be set before the first Step, because the hooks write through it without a null check.
    std::vector<std::string>* order = nullptr;
    int fixedSteps = 0;
    float fixedDelta = 0;
    void FixedUpdate() override {
        ++fixedSteps;
        // Read inside the hook, since deltaTime gives the fixed step only while a physics step is
        // running.
        fixedDelta = Time::deltaTime();
        order->push_back("fixed");
    }
    void Update() override { order->push_back("update"); }
    void LateUpdate() override { order->push_back("late"); }
};
struct PhaseProbe : WorldSystem {
    explicit PhaseProbe(World&) {}
    std::vector<std::string>* order = nullptr;
    void OnPhase(FramePhase phase, float) override {
        if (order) order->push_back(ToString(phase));
    }
};
}  // namespace

TEST(World, TwoWorldsKeepTheirOwnStateAndClock) {
    hvtest::TestWorld a(hvtest::TestWorldConfig("a"));
    hvtest::TestWorld b(hvtest::TestWorldConfig("b"));
    {
        // Makes a current for this block; otherwise the object and the counter would land in b,
        // the world constructed last.
        auto use = a.Use();
        WorldStatic<Counter>().value = 7;
        GameObject::Create("only-in-a");
    }
    {
        auto use = b.Use();
        // WorldStatic holds one Counter per world, so b still sees the initial 0 after a stored 7.
        EXPECT_EQ(WorldStatic<Counter>().value, 0);
        EXPECT_EQ(GameObject::Find("only-in-a"), nullptr);
    }
    a.Step(3);
    b.Step(1);
    EXPECT_EQ(a->time().frameCount, 3);
    EXPECT_EQ(b->time().frameCount, 1);
    auto use = a.Use();
    EXPECT_EQ(WorldStatic<Counter>().value, 7);
    EXPECT_NE(GameObject::Find("only-in-a"), nullptr);
}

TEST(World, FrameOrderOfHooksAndSystems) {
    // Declared before the world so that it is destroyed after it; the probes in that world hold a
    // pointer to this list.
    std::vector<std::string> order;
    hvtest::TestWorld tw;
    tw->System<PhaseProbe>().order = &order;
    auto& probe = GameObject::Create("p").AddComponent<FrameProbe>();
    probe.order = &order;
    tw.Step();  // the first frame also runs Start
    order.clear();
    tw.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"BeginFrame", "EarlyUpdate", "fixed", "FixedStep", "update",
                                               "PreLateUpdate", "late", "PostLateUpdate", "Render"}));
}

TEST(World, FixedStepsFollowAccumulatedTime) {
    std::vector<std::string> order;
    hvtest::TestWorld tw;
    auto& probe = GameObject::Create("p").AddComponent<FrameProbe>();
    probe.order = &order;
    tw.Step(1, 0.05f);  // 2 steps, 0.01 left
    EXPECT_EQ(probe.fixedSteps, 2);
    tw.Step(1, 0.01f);  // 0.02 accumulated: 1 step
    EXPECT_EQ(probe.fixedSteps, 3);
    EXPECT_FLOAT_EQ(probe.fixedDelta, 0.02f) << "inside a physics step deltaTime reads the step";
    // The earlier steps used up the accumulated time, and 0.005 is below the 0.02 step, so no
    // physics step runs. Outside a step deltaTime reads the frame's own length.
    tw.Step(1, 0.005f);
    EXPECT_EQ(probe.fixedSteps, 3);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.005f);
}

TEST(World, TimeScaleScalesGameTimeOnly) {
    hvtest::TestWorld tw;
    Time::setTimeScale(0.5f);
    // Ten frames of 0.02 s are 0.2 s of real time, and the scale of 0.5 turns that into 0.1 s of
    // game time.
    tw.Step(10);
    EXPECT_NEAR(Time::time(), 0.1, 1e-6);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 0.2, 1e-6);
    EXPECT_NEAR(Time::unscaledTime(), 0.2, 1e-6);
}

TEST(World, ConfigValidationNamesTheField) {
    WorldConfig config;
    config.fixedDeltaTime = -1.0f;
    config.maxFixedStepsPerFrame = 0;
    auto problems = config.Validate();
    // Validate gathers both problems in one call instead of stopping at the first.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("fixedDeltaTime: -1"), std::string::npos);
    EXPECT_NE(problems[1].find("maxFixedStepsPerFrame: 0"), std::string::npos);
}

TEST(World, AsyncSceneLoadReportsProgressThenCompletes) {
    hvtest::TestWorld tw;
    int loadedEvents = 0;
    tw->scenes().Register("Map", [](World&) { GameObject::Create("map-root"); });
    // Runs after the scene's builder, so the objects it created can already be found here.
    tw->scenes().AddSceneLoadedListener([&](Scene& s) {
        EXPECT_EQ(s.name(), "Map");
        EXPECT_NE(GameObject::Find("map-root"), nullptr);
        ++loadedEvents;
    });
    auto op = SceneManager::LoadSceneAsync("Map");
    EXPECT_FALSE(op->isDone);
    // The first frame brings progress to 0.9 without finishing. Completion and the loaded event
    // come with the second.
    tw.Step();
    EXPECT_FALSE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    tw.Step();
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(loadedEvents, 1);
    EXPECT_FALSE(SceneManager::LoadScene("Nope"));
    EXPECT_TRUE(tw->logHistory().Contains("Nope", LogLevel::Error));
}
