/*
 * Checks coroutine waits and delayed calls by stepping a world frame by frame. The routines of
 * Host append text and frame number to a log; a test starts them with StartCoroutine or Invoke,
 * advances time with tw.Step and compares the log. A default step lasts 0.02 s, so five frames
 * make 0.1 s.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"

#include "engine/core/Ref.h"
#include "engine/routines/Scheduler.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

struct Host : Behaviour {
    std::vector<std::string> log;
    // The frame suffix lets one string prove both order and timing; "@0" means the code ran before
    // the first step.
    void Mark(const std::string& what) { log.push_back(what + "@" + std::to_string(Time::frameCount())); }

    Routine Seconds(float s) {
        Mark("begin");
        co_await WaitForSeconds(s);
        Mark("end");
    }
    Routine Frames() {
        Mark("f0");
        co_await NextFrame();
        Mark("f1");
        co_await NextFrame();
        Mark("f2");
    }
    Routine Inner() {
        Mark("inner-begin");
        co_await NextFrame();
        Mark("inner-end");
    }
    Routine Outer() {
        Mark("outer-begin");
        // Awaiting a routine runs it at once up to its first wait. When it finishes, the caller
        // resumes within the same frame, not one frame later.
        co_await Inner();
        Mark("outer-after-inner");
        co_await Inner();
        Mark("outer-end");
    }
    bool flag = false;
    Routine Until() {
        // The lambda captures this and not the flag's value, so a change made between frames is
        // seen at the next check.
        co_await WaitUntil([this] { return flag; });
        Mark("until");
        co_await WaitWhile([this] { return flag; });
        Mark("while");
    }
    Routine EndOfFrame() {
        co_await WaitForEndOfFrame();
        Mark("eof");
    }
    int fixedSeen = 0;
    Routine Fixed() {
        // Has no end of its own, so it counts fixed steps for as long as the scheduler keeps it.
        for (;;) {
            co_await WaitForFixedUpdate();
            ++fixedSeen;
        }
    }
    int calls = 0;
    void Awake() override {
        // Invoke finds methods by registered name. Awake has already run when MakeHost returns, so
        // tests can invoke "Tick" before the first step.
        DefineInvokable("Tick", [this] {
            ++calls;
            Mark("tick");
        });
    }
};

Host& MakeHost() { return GameObject::Create("host").AddComponent<Host>(); }

}  // namespace

TEST(Routines, RunSynchronouslyToFirstWaitThenResumeAfterSeconds) {
    hvtest::TestWorld tw;
    Host& h = MakeHost();
    h.StartCoroutine(h.Seconds(0.1f));
    EXPECT_EQ(h.log, (std::vector<std::string>{"begin@0"}));
    tw.Step(4);  // t = 0.08
    EXPECT_EQ(h.log.size(), 1u);
    tw.Step(1);  // t = 0.10
    EXPECT_EQ(h.log.back(), "end@5");
}

TEST(Routines, NextFrameResumesOncePerFrame) {
    hvtest::TestWorld tw;
    Host& h = MakeHost();
    tw.Step();
    // Started after frame 1, so the part before the first wait is logged as "f0@1"; each NextFrame
    // then adds exactly one frame.
    h.StartCoroutine(h.Frames());
    tw.Step(3);
    EXPECT_EQ(h.log, (std::vector<std::string>{"f0@1", "f1@2", "f2@3"}));
}

TEST(Routines, NestedRoutinesResumeTheCallerWhenDone) {
    hvtest::TestWorld tw;
    Host& h = MakeHost();
    h.StartCoroutine(h.Outer());
    tw.Step(3);
    EXPECT_EQ(h.log, (std::vector<std::string>{"outer-begin@0", "inner-begin@0", "inner-end@1", "outer-after-inner@1",
                                               "inner-begin@1", "inner-end@2", "outer-end@2"}));
    EXPECT_EQ(tw->scheduler().runningCount(), 0u);
}

TEST(Routines, ConditionsAreCheckedEachFrame) {
    hvtest::TestWorld tw;
    Host& h = MakeHost();
    h.StartCoroutine(h.Until());
    tw.Step(2);
    EXPECT_TRUE(h.log.empty());
    // Set between frames 2 and 3, so the first wait ends in frame 3. The flag is still true in
    // frame 4, which keeps WaitWhile waiting until the reset before frame 5.
    h.flag = true;
    tw.Step();
    EXPECT_EQ(h.log, (std::vector<std::string>{"until@3"}));
    tw.Step();
    h.flag = false;
    tw.Step();
    EXPECT_EQ(h.log.back(), "while@5");
}

TEST(Routines, EndOfFrameAndFixedUpdateWaits) {
    hvtest::TestWorld tw;
    Host& h = MakeHost();
    tw.Step();
    h.StartCoroutine(h.EndOfFrame());
    h.StartCoroutine(h.Fixed());
    tw.Step();
    EXPECT_EQ(h.log, (std::vector<std::string>{"eof@2"}));
    // The fixed step is also 0.02 s, giving one per frame. Frame 2 counted the first and these
    // four frames add the rest: 1 + 4 = 5.
    tw.Step(4);
    EXPECT_EQ(h.fixedSeen, 5);
}

TEST(Routines, StopOneStopAllAndDeactivation) {
    hvtest::TestWorld tw;
    Host& h = MakeHost();
    RoutineHandle a = h.StartCoroutine(h.Seconds(0.05f));
    h.StartCoroutine(h.Frames());
    // Left running, the 0.05 s wait would end in frame 3 (t = 0.06), hence the search for "end@3".
    // The other routine on the same host must be unaffected and reach "f2@2".
    h.StopCoroutine(a);
    tw.Step(5);
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "end@3"), 0);
    EXPECT_EQ(h.log.back(), "f2@2");

    h.log.clear();
    h.StartCoroutine(h.Frames());
    h.Invoke("Tick", 0.04f);
    // Switching the object off drops the pending routine and the delayed call, and switching it on
    // again does not bring them back. Only "f0@5", logged synchronously by StartCoroutine,
    // remains.
    h.gameObject().SetActive(false);
    h.gameObject().SetActive(true);
    tw.Step(5);
    EXPECT_EQ(h.log, (std::vector<std::string>{"f0@5"})) << "deactivation stops routines and delayed calls";
    EXPECT_FALSE(h.IsInvoking("Tick"));
}

TEST(Routines, DisablingTheBehaviourKeepsRoutinesRunning) {
    hvtest::TestWorld tw;
    Host& h = MakeHost();
    h.StartCoroutine(h.Frames());
    // Disables the component only; the object stays active, and that is what routines depend on.
    h.setEnabled(false);
    tw.Step(2);
    EXPECT_EQ(h.log.back(), "f2@2");
}

TEST(Routines, RoutinesStopWhenTheOwnerIsDestroyed) {
    hvtest::TestWorld tw;
    Host& h = MakeHost();
    // The wait is far longer than the single step below, so an empty scheduler can only come from
    // the owner's destruction.
    h.StartCoroutine(h.Seconds(1.0f));
    Destroy(h.gameObject());
    tw.Step();
    EXPECT_EQ(tw->scheduler().runningCount(), 0u);
}

TEST(Routines, StartOnInactiveObjectIsRefused) {
    hvtest::TestWorld tw;
    Host& h = MakeHost();
    h.gameObject().SetActive(false);
    // The refused start returns a handle that tests false, and the reason goes to the log as a
    // warning.
    EXPECT_FALSE(h.StartCoroutine(h.Frames()));
    EXPECT_TRUE(tw->logHistory().Contains("inactive", LogLevel::Warning));
}

TEST(DelayedCalls, InvokeAndInvokeRepeatingTimings) {
    hvtest::TestWorld tw;
    Host& h = MakeHost();
    h.Invoke("Tick", 0.1f);
    EXPECT_TRUE(h.IsInvoking("Tick"));
    tw.Step(4);
    EXPECT_EQ(h.calls, 0);
    tw.Step();
    EXPECT_EQ(h.log, (std::vector<std::string>{"tick@5"}));
    EXPECT_FALSE(h.IsInvoking("Tick"));

    h.log.clear();
    h.InvokeRepeating("Tick", 0.0f, 0.1f);
    tw.Step(11);  // t 0.12 .. 0.32: calls at 0.12, 0.22, 0.32
    EXPECT_EQ(h.log.size(), 3u);
    // A repeating call stays scheduled until cancelled. Without this line the next ten frames
    // would add ticks at 0.42 and 0.52.
    h.CancelInvoke("Tick");
    tw.Step(10);
    EXPECT_EQ(h.log.size(), 3u);
    EXPECT_FALSE(h.IsInvoking());
}

TEST(DelayedCalls, UndefinedNameIsRefusedWithAWarning) {
    hvtest::TestWorld tw;
    Host& h = MakeHost();
    h.Invoke("Missing", 0.0f);
    EXPECT_FALSE(h.IsInvoking("Missing"));
    EXPECT_TRUE(tw->logHistory().Contains("Missing", LogLevel::Warning));
}
