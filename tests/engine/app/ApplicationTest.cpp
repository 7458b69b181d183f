/*
 * Tests the application settings and identity, and the two loops that step worlds: RunFixed with a
 * given time step and RunRealtime with a measured one. Static calls such as
 * Application::setTargetFrameRate, GameObject::Create and Time::frameCount act on the current
 * world, and constructing a TestWorld makes it current, so the order of construction decides which
 * world a line touches. QuitAt and Busy act from inside Update, so a loop has to run frames before
 * they take effect. The realtime test replaces both clock and sleep, which makes its timing exact.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/app/Application.h"
#include "engine/app/MainLoop.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Calls Application::Quit in the given frame.
class QuitAt : public Behaviour {
public:
    // Frames count from 1 inside Update, so the default 0 matches no frame and a test must set
    // this.
    int64_t frame = 0;

protected:
    void Update() override {
        if (Time::frameCount() == frame) Application::Quit();
    }
};

// Spends `seconds` of a fake clock in each Update, as real work would.
class Busy : public Behaviour {
public:
    // Borrowed, and dereferenced without a check: it must be set before the first frame runs.
    double* clock = nullptr;
    double seconds = 0.0;

protected:
    void Update() override { *clock += seconds; }
};

}  // namespace

TEST(Application, NamesAndVersion) {
    EXPECT_STREQ(Application::companyName(), "hv-games");
    EXPECT_STREQ(Application::productName(), "hv-arena");
    EXPECT_STREQ(Application::version(), "0.1.0");
    EXPECT_STREQ(Application::platform(), "Linux");
}

TEST(Application, RunSettingsArePerWorld) {
    hvtest::TestWorld a(hvtest::TestWorldConfig("a"));
    hvtest::TestWorld b(hvtest::TestWorldConfig("b"));
    {
        // Makes a current until the inner block ends, so the scope for b below starts after this
        // one is gone.
        auto scope = a.Use();
        EXPECT_EQ(Application::targetFrameRate(), -1);
        Application::setTargetFrameRate(60);
        Application::setRunInBackground(true);
    }
    auto scope = b.Use();
    EXPECT_EQ(Application::targetFrameRate(), -1);
    EXPECT_FALSE(Application::runInBackground());
    // Reads a through its own handle while b is current, which shows the settings were kept and
    // not just hidden.
    EXPECT_EQ(a->Static<ApplicationState>().targetFrameRate, 60);
    EXPECT_TRUE(a->Static<ApplicationState>().runInBackground);
}

TEST(Application, PersistentDataPathIsThePrefsFolderAndIsPlayingFollowsTheWorld) {
    WorldConfig config = hvtest::TestWorldConfig();
    config.prefsPath = "/somewhere/hv/prefs.json";
    hvtest::TestWorld tw(config);
    // The expected path is prefsPath with its last part, prefs.json, cut off.
    EXPECT_EQ(Application::persistentDataPath(), "/somewhere/hv");
    EXPECT_TRUE(Application::isPlaying());
    tw->Shutdown();
    EXPECT_FALSE(Application::isPlaying());
}

TEST(MainLoop, RunFixedStopsWhenTheWorldQuits) {
    hvtest::TestWorld tw;
    GameObject::Create("quitter").AddComponent<QuitAt>().frame = 5;
    // The empty condition means only a quit or the 100-frame limit can end the run. The quit comes
    // inside frame 5, and that frame still counts.
    const RunResult result = RunFixed({&tw.world()}, 0.02f, {}, 100);
    EXPECT_EQ(result.frames, 5);
    EXPECT_TRUE(result.quit);
    EXPECT_FALSE(result.untilMet);
    EXPECT_TRUE(tw->quitRequested());
}

TEST(MainLoop, RunFixedStepsWorldsInTurnUntilTheConditionHolds) {
    hvtest::TestWorld server(hvtest::TestWorldConfig("server"));
    hvtest::TestWorld client(hvtest::TestWorldConfig("client"));
    std::vector<int64_t> frameSeen;
    // The condition is asked before each round of steps, so four frames mean five calls, which see
    // frame counts 0 to 4.
    const RunResult result = RunFixed({&server.world(), &client.world()}, 0.05f, [&] {
        frameSeen.push_back(Time::frameCount());  // the first world is current
        return client->time().frameCount >= 4;
    });
    EXPECT_TRUE(result.untilMet);
    EXPECT_EQ(result.frames, 4);
    EXPECT_EQ(server->time().frameCount, 4);
    EXPECT_NEAR(client->time().time, 0.2, 1e-6);
    EXPECT_EQ(frameSeen, (std::vector<int64_t>{0, 1, 2, 3, 4}));

    // A second run counts its own frames from zero, while the world carries on: 4 + 3 = 7.
    const RunResult limited = RunFixed(
            {&server.world()}, 0.05f, [] { return false; }, 3);
    EXPECT_FALSE(limited.untilMet);
    EXPECT_EQ(limited.frames, 3);
    EXPECT_EQ(server->time().frameCount, 7);
}

TEST(MainLoop, RunFixedKeepsSteppingTheWorldsThatHaveNotQuit) {
    hvtest::TestWorld quitter(hvtest::TestWorldConfig("quitter"));
    // Must come before stayer is constructed, as the object goes into whichever world is current.
    GameObject::Create("q").AddComponent<QuitAt>().frame = 2;
    hvtest::TestWorld stayer(hvtest::TestWorldConfig("stayer"));
    const RunResult result = RunFixed({&quitter.world(), &stayer.world()}, 0.02f, {}, 6);
    // Counts rounds of the loop, not steps of one world: quitter stops at 2 while stayer takes it
    // to 6. The quit flag stays false because one world never asked to quit.
    EXPECT_EQ(result.frames, 6);
    EXPECT_FALSE(result.quit);
    EXPECT_EQ(quitter->time().frameCount, 2);
    EXPECT_EQ(stayer->time().frameCount, 6);
}

TEST(MainLoop, RunRealtimeSleepsToTheTargetFrameRateAndHandsInMeasuredTime) {
    hvtest::TestWorld tw;
    double now = 100.0;
    std::vector<double> sleeps;
    auto& busy = GameObject::Create("busy").AddComponent<Busy>();
    busy.clock = &now;
    busy.seconds = 0.004;
    Application::setTargetFrameRate(50);

    RealtimeLoopConfig config;
    config.maxFrames = 5;
    // Time moves only when Busy adds its work or sleepUntil jumps forward, so no real time is
    // spent.
    config.clock = [&] { return now; };
    config.sleepUntil = [&](double until) {
        sleeps.push_back(until - now);
        now = until;
    };
    const RunResult result = RunRealtime(tw.world(), config);
    EXPECT_EQ(result.frames, 5);
    ASSERT_EQ(sleeps.size(), 5u);
    // 50 frames per second gives 0.02 s a frame; 0.004 s of work leaves 0.016 s to sleep.
    for (double s : sleeps) EXPECT_NEAR(s, 0.016, 1e-9);
    EXPECT_NEAR(tw->time().unscaledTime, 5 * 0.02, 1e-5);
    EXPECT_NEAR(tw->time().deltaTime, 0.02f, 1e-6f);

    // A frame longer than the target is not slept after, and its measured length is what the world gets.
    busy.seconds = 0.03;
    sleeps.clear();
    config.maxFrames = 3;
    RunRealtime(tw.world(), config);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_NEAR(tw->time().unscaledDeltaTime, 0.03f, 1e-5f);

    // A stall is cut to maxDeltaTime; with no target the platform rate paces the loop.
    busy.seconds = 2.0;
    Application::setTargetFrameRate(0);
    config.maxFrames = 2;
    config.platformFrameRate = 30;
    RunRealtime(tw.world(), config);
    EXPECT_NEAR(tw->time().unscaledDeltaTime, 0.25f, 1e-6f);
    busy.seconds = 0.0;
    sleeps.clear();
    RunRealtime(tw.world(), config);
    ASSERT_EQ(sleeps.size(), 2u);
    // With no work in the frame the whole period of 1/30 s is slept.
    EXPECT_NEAR(sleeps[1], 1.0 / 30, 1e-9);
}

TEST(MainLoop, RunRealtimeEndsWhenTheWorldAsksToQuit) {
    hvtest::TestWorld tw;
    GameObject::Create("quitter").AddComponent<QuitAt>().frame = 3;
    Application::setTargetFrameRate(1000);  // keeps the real sleeps short
    // The default config does not use the fake clock, so the elapsed time can only be checked as
    // greater than zero.
    const RunResult result = RunRealtime(tw.world());
    EXPECT_TRUE(result.quit);
    EXPECT_EQ(result.frames, 3);
    EXPECT_GT(tw->time().unscaledTime, 0.0);

    hvtest::TestWorld other(hvtest::TestWorldConfig("other"));
    // Needed again for this world, since the target frame rate set above belongs to tw.
    Application::setTargetFrameRate(1000);
    RealtimeLoopConfig config;
    config.until = [] { return Time::frameCount() >= 2; };
    const RunResult until = RunRealtime(other.world(), config);
    EXPECT_TRUE(until.untilMet);
    EXPECT_EQ(until.frames, 2);
}
