/*
 * Checks how managed components enrol in the dispatcher's regular, fixed, late and slow lists, and
 * how the dispatcher calls them from there. Small component classes write their calls to a log,
 * which the tests compare with the expected order. The dispatcher calls nothing in its first
 * frame, so tests that expect calls step past it first. The later tests change enrolment from
 * inside a running pass, where no component may be skipped or called twice.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "game/core/ManagedBehaviour.h"
#include "game/core/UpdateManager.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;

namespace {

using Log = std::vector<std::string>;

// Takes every managed hook and writes "<name>:<hook>" to a log.
class AllHooks : public hv_ManagedBehaviour {
public:
    // Declares which hooks the class overrides, so that enrolment can leave out the other lists.
    // Without it the component goes into all four lists and a warning is logged.
    HV_MANAGED_HOOKS(AllHooks)
    AllHooks(Log& log, std::string name) : m_log(&log), m_name(std::move(name)) {}

protected:
    void OnUpdate() override { Write("U"); }
    void OnFixedUpdate() override { Write("F"); }
    void OnLateUpdate() override { Write("L"); }
    void OnSlowUpdate() override { Write("S"); }
    void Write(const char* hook) { m_log->push_back(m_name + ":" + hook); }

private:
    Log* m_log;
    std::string m_name;
};

// Inherits every override from an ancestor below the base.
class DerivedHooks : public AllHooks {
public:
    // The hooks overridden in AllHooks must count for this class too, although it overrides none
    // itself.
    HV_MANAGED_HOOKS(DerivedHooks)
    using AllHooks::AllHooks;
};

class OnlySlow : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(OnlySlow)
    explicit OnlySlow(std::vector<double>& times) : m_times(&times) {}

protected:
    // Stores game time rather than a name, so that the gap between two slow ticks can be measured.
    void OnSlowUpdate() override { m_times->push_back(engine::Time::time()); }

private:
    std::vector<double>* m_times;
};

class NoHooks : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(NoHooks)
};

// Overrides a hook but forgets to declare which.
class Undeclared : public hv_ManagedBehaviour {
protected:
    void OnUpdate() override {}
};

// Does not pass its disable and destroy hooks on to the base, so it stays enrolled.
class Leaky : public AllHooks {
public:
    HV_MANAGED_HOOKS(Leaky)
    using AllHooks::AllHooks;

protected:
    // The base withdraws the component in these two hooks. Empty overrides keep that from
    // happening, which leaves entries in the lists that are disabled or destroyed.
    void OnDisable() override {}
    void OnDestroy() override {}
};

// Runs an action from its per-frame hook.
class Actor : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(Actor)
    std::function<void()> action;

protected:
    void OnUpdate() override {
        // Runs in every pass until a test replaces it. The check is needed because calling an
        // empty std::function throws.
        if (action) action();
    }
};

template <class T>
bool Holds(const hv_UpdateManager::ManagedArray& array, const T& item) {
    return hv_UpdateManager::CheckIfArrayContainsItem(array, item);
}

// Membership in the four lists as one value, so that a single comparison covers them all. The
// order is regular, fixed, late, slow.
struct Lists {
    bool regular, fixed, late, slow;
    bool operator==(const Lists&) const = default;
};
Lists ListsOf(const hv_UpdateManager& m, const hv_ManagedBehaviour& b) {
    return {Holds(m.regularArray, b), Holds(m.fixedArray, b), Holds(m.lateArray, b), Holds(m.slowArray, b)};
}

hv_UpdateManager& MakeDispatcher() { return GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>(); }

}  // namespace

TEST(UpdateManager, EnrolsOnlyInTheListsOfOverriddenHooks) {
    // Declared before the world, so it is destroyed after the components that hold a pointer to
    // it.
    Log log;
    std::vector<double> times;
    hvtest::TestWorld tw;
    hv_UpdateManager& manager = MakeDispatcher();
    GameObject& o = GameObject::Create("Managed");
    auto& slow = o.AddComponent<OnlySlow>(times);
    auto& all = o.AddComponent<AllHooks>(log, "a");
    auto& derived = o.AddComponent<DerivedHooks>(log, "d");
    auto& none = o.AddComponent<NoHooks>();
    auto& undeclared = o.AddComponent<Undeclared>();

    EXPECT_EQ(ListsOf(manager, slow), (Lists{false, false, false, true}));
    EXPECT_EQ(ListsOf(manager, all), (Lists{true, true, true, true}));
    EXPECT_EQ(ListsOf(manager, derived), (Lists{true, true, true, true}));
    EXPECT_EQ(ListsOf(manager, none), (Lists{false, false, false, false}));
    // The flag says that the component went through enrolment, not that it is in a list.
    EXPECT_TRUE(none.isRegister());
    // A forgotten declaration costs calls, never loses them, and is reported.
    EXPECT_EQ(ListsOf(manager, undeclared), (Lists{true, true, true, true}));
    EXPECT_TRUE(tw->logHistory().Contains("does not declare HV_MANAGED_HOOKS", engine::LogLevel::Warning));
    // The three are AllHooks, DerivedHooks and Undeclared. The slow list has OnlySlow as well,
    // which makes four.
    EXPECT_EQ(manager.regularUpdateArrayCount, 3);
    EXPECT_EQ(manager.slowUpdateArrayCount, 4);
    EXPECT_EQ(manager.regularArray.size(), 3u);
}

TEST(UpdateManager, SlowTickComesAtMostEveryHalfSecond) {
    std::vector<double> times;
    hvtest::TestWorld tw;
    MakeDispatcher();
    GameObject::Create("Slow").AddComponent<OnlySlow>(times);
    tw.StepSeconds(5.0, 0.02f);
    // With ticks at 0.5 s, 1.0 s and so on, ten fit into 5 s. Nine is accepted too, since the
    // tenth falls right at the end of the run.
    ASSERT_GE(times.size(), 9u);
    EXPECT_LE(times.size(), 10u);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 0.5, 1e-6) << i;
}

TEST(UpdateManager, NothingIsDispatchedBeforeTheDispatchersFirstFrameEnds) {
    Log log;
    hvtest::TestWorld tw;
    tw->BeginConstruction();
    GameObject::Create("Managed").AddComponent<AllHooks>(log, "a");
    hv_UpdateManager& manager = MakeDispatcher();
    tw->EndConstruction();
    // Being created is not enough: the flag turns true at the end of the first frame, and until
    // then the enrolled component gets no calls.
    EXPECT_FALSE(manager.Initializate);
    tw.Step(1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(manager.Initializate);
    tw.Step(1);
    // There is no slow call, as two frames of 0.02 s only reach 0.04 s.
    EXPECT_EQ(log, (Log{"a:F", "a:U", "a:L"}));
}

TEST(UpdateManager, SlowTickRunsBeforeRegularHooksAndListsKeepEnrolmentOrder) {
    Log log;
    hvtest::TestWorld tw;
    MakeDispatcher();
    GameObject& o = GameObject::Create("Managed");
    o.AddComponent<AllHooks>(log, "a");
    o.AddComponent<AllHooks>(log, "b");
    o.AddComponent<AllHooks>(log, "c");
    // Frame 25 is the first at 0.5 s of game time, so the slow tick is due.
    tw.Step(24);
    // The 24 frames reach 0.48 s, just short of the slow tick. Their calls are dropped so that the
    // log holds frame 25 alone.
    log.clear();
    tw.Step(1);
    // One list is finished before the next begins, so the calls are grouped by hook first and
    // follow enrolment order within each group.
    EXPECT_EQ(log, (Log{"a:F", "b:F", "c:F", "a:S", "b:S", "c:S", "a:U", "b:U", "c:U", "a:L", "b:L", "c:L"}));
}

TEST(UpdateManager, EnableTwiceEnrolsOnceAndDisableWithdrawsFromEveryList) {
    Log log;
    hvtest::TestWorld tw;
    hv_UpdateManager& manager = MakeDispatcher();
    auto& a = GameObject::Create("A").AddComponent<AllHooks>(log, "a");
    auto& none = GameObject::Create("N").AddComponent<NoHooks>();

    a.setEnabled(false);
    EXPECT_EQ(ListsOf(manager, a), (Lists{false, false, false, false}));
    EXPECT_FALSE(a.isRegister());
    a.setEnabled(true);
    // Enabling again changes nothing, while switching the object off and on withdraws and enrols
    // the component once more. Either way a list may hold it only once.
    a.setEnabled(true);
    a.gameObject().SetActive(false);
    a.gameObject().SetActive(true);
    EXPECT_EQ(manager.regularArray.size(), 1u);
    EXPECT_EQ(manager.slowUpdateArrayCount, 1);
    EXPECT_TRUE(a.isRegister());

    // Withdrawing a component that is in no list changes nothing.
    const auto before = manager.regularArray;
    manager.RemoveSpecificItemFromArray(none);
    EXPECT_EQ(manager.regularArray, before);
    EXPECT_EQ(manager.regularUpdateArrayCount, 1);
}

TEST(UpdateManager, ComponentDisabledWhenCreatedIsEnrolledWhenFirstEnabled) {
    Log log;
    hvtest::TestWorld tw;
    hv_UpdateManager& manager = MakeDispatcher();
    tw->BeginConstruction();
    auto& a = GameObject::Create("A").AddComponent<AllHooks>(log, "a");
    // Switched off before construction ends, so it never gets the enable hook that would enrol it.
    a.setEnabled(false);
    tw->EndConstruction();
    EXPECT_FALSE(a.isRegister());
    EXPECT_EQ(ListsOf(manager, a), (Lists{false, false, false, false}));
    // The 30 frames last 0.6 s, which is past the time of the first slow tick, so all four hooks
    // had their chance to run.
    tw.Step(30);
    EXPECT_TRUE(log.empty());  // no physics-step or late calls either

    a.setEnabled(true);
    EXPECT_TRUE(a.isRegister());
    tw.Step(1);
    EXPECT_EQ(log, (Log{"a:F", "a:S", "a:U", "a:L"}));  // 0.62 s in: the slow tick is due at once
}

TEST(UpdateManager, FindsTheDispatcherBeforeItsCreationHookRan) {
    Log log;
    hvtest::TestWorld tw;
    tw->BeginConstruction();
    auto& a = GameObject::Create("A").AddComponent<AllHooks>(log, "a");  // created ahead of the dispatcher
    hv_UpdateManager& manager = MakeDispatcher();
    tw->EndConstruction();
    EXPECT_EQ(hv_UpdateManager::instance(), &manager);
    // The component enrols before the dispatcher's own creation hook runs, so that hook must not
    // empty the lists.
    EXPECT_EQ(ListsOf(manager, a), (Lists{true, true, true, true}));
}

TEST(UpdateManager, DisabledOrDestroyedEntriesLeftInTheListsAreSkipped) {
    Log log;
    hvtest::TestWorld tw;
    hv_UpdateManager& manager = MakeDispatcher();
    auto& stale = GameObject::Create("Stale").AddComponent<Leaky>(log, "stale");
    auto& dead = GameObject::Create("Dead").AddComponent<Leaky>(log, "dead");
    GameObject::Create("Live").AddComponent<AllHooks>(log, "live");
    tw.Step(1);

    stale.setEnabled(false);
    engine::Destroy(dead.gameObject());
    tw.Step(1);  // the destruction happens at this frame's end
    log.clear();
    EXPECT_EQ(manager.regularUpdateArrayCount, 3);  // both still listed
    // These frames take game time from 0.04 s to 0.54 s. That includes the first slow tick, so
    // stale entries in the slow list are tested as well.
    tw.Step(25);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    for (const std::string& line : log) EXPECT_EQ(line.rfind("live:", 0), 0u) << line;
    // Without this the loop above would also pass if nothing had been called at all.
    EXPECT_FALSE(log.empty());
}

TEST(UpdateManager, ChangesMadeByAHookTakeEffectInTheSamePass) {
    Log log;
    hvtest::TestWorld tw;
    MakeDispatcher();
    // Created first, so it stands ahead of `later` in the regular list and its action runs before
    // the pass gets there.
    auto& actor = GameObject::Create("Actor").AddComponent<Actor>();
    auto& later = GameObject::Create("Later").AddComponent<AllHooks>(log, "later");
    // The first frame dispatches nothing. The second makes one full pass with no action set, so
    // both components have started before the changes begin.
    tw.Step(2);

    // Withdrawing an entry further on: it misses this very pass.
    actor.action = [&] { later.setEnabled(false); };
    log.clear();
    tw.Step(1);
    // The fixed pass came before the actor's hook, so its call is still logged. The regular and
    // late calls are both lost.
    EXPECT_EQ(log, (Log{"later:F"}));

    // Enrolling during the pass: reached in the same pass (it joins the end of the list).
    actor.action = [&] { later.setEnabled(true); };
    log.clear();
    tw.Step(1);
    // The reverse of the case above: the fixed pass was over before `later` enrolled, but the end
    // of the regular list and the whole late pass were still to come.
    EXPECT_EQ(log, (Log{"later:U", "later:L"}));
}

TEST(UpdateManager, WithoutDispatcherNoHookRunsAndTheFlagIsStillSet) {
    Log log;
    hvtest::TestWorld tw;
    auto& a = GameObject::Create("A").AddComponent<AllHooks>(log, "a");
    EXPECT_TRUE(a.isRegister());
    EXPECT_EQ(hv_UpdateManager::instance(), nullptr);
    // Long enough for a slow tick, so the empty log covers all four hooks.
    tw.Step(30);
    EXPECT_TRUE(log.empty());
}

TEST(UpdateManager, DestroyedDispatcherStopsAndIsSearchedAgain) {
    Log log;
    hvtest::TestWorld tw;
    hv_UpdateManager& first = MakeDispatcher();
    GameObject::Create("A").AddComponent<AllHooks>(log, "a");
    EXPECT_EQ(first.regularUpdateArrayCount, 1);
    engine::Destroy(first.gameObject());
    // The object goes at the end of the first frame, and in that frame the dispatcher does not
    // call anything yet. The log therefore stays empty.
    tw.Step(3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(hv_UpdateManager::instance(), nullptr);
    hv_UpdateManager& second = MakeDispatcher();
    // The null result from the lookup above must not be kept, or the new dispatcher would never be
    // found.
    EXPECT_EQ(hv_UpdateManager::instance(), &second);
}

TEST(UpdateManager, RemoveAndDestroyWithdrawsThenDestroysTheObject) {
    Log log;
    hvtest::TestWorld tw;
    hv_UpdateManager& manager = MakeDispatcher();
    auto& a = GameObject::Create("A").AddComponent<AllHooks>(log, "a");
    // The reference turns false once the object is destroyed, so the test can ask about it without
    // touching a dead object.
    engine::Ref<GameObject> object(a.gameObject());
    hv_UpdateManager::RemoveSpecificItemAndDestroyIt(a);
    // The withdrawal happens at once, while the object itself lives until the end of the frame.
    EXPECT_EQ(manager.regularUpdateArrayCount, 0);
    tw.Step(1);
    EXPECT_FALSE(object);
    EXPECT_TRUE(log.empty());
}

namespace {

// Logs its name from the per-frame hook, then runs its one-off action (if any).
class Scripted : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(Scripted)
    Scripted(Log& log, std::string name) : m_log(&log), m_name(std::move(name)) {}
    std::function<void()> once;

protected:
    void OnUpdate() override {
        m_log->push_back(m_name);
        // The action is taken out before it runs, so it runs only once even though the hook is
        // called in every pass.
        if (auto action = std::exchange(once, nullptr)) action();
    }

private:
    Log* m_log;
    std::string m_name;
};

// Components A, B, C, D enrolled and started in this order, D then disabled; B acts during one pass.
struct PassScene {
    Log log;
    std::map<std::string, Scripted*> byName;
    // Uses at(), which throws for a name that was never added, where the map's own operator[]
    // would give a null pointer.
    Scripted& operator[](const std::string& name) { return *byName.at(name); }
    // The component keeps a pointer to this scene's log, so the scene must not be moved or copied
    // once something has been added.
    void Add(const std::string& name) { byName[name] = &GameObject::Create(name).AddComponent<Scripted>(log, name); }
};

struct PassCase {
    const char* name;
    std::function<void(PassScene&)> action;  // run by B in its hook
    // Names called in the frame in which B acts; the next field has those of the frame after it.
    Log duringPass;
    Log nextPass;
};

}  // namespace

TEST(UpdateManager, EnrolmentChangesDuringAPassNeverSkipOrRepeatAComponent) {
    // When B acts, the list is A, B, C. A component withdrawn ahead of B loses its call, while one
    // behind B has already had it. In neither case may the pass lose its place: with A gone, C
    // must still be called once.
    const std::vector<PassCase> cases = {
            {"self-disable", [](PassScene& s) { s["B"].setEnabled(false); }, {"A", "B", "C"}, {"A", "C"}},
            {"disable a later one", [](PassScene& s) { s["C"].setEnabled(false); }, {"A", "B"}, {"A", "B"}},
            {"disable an earlier one", [](PassScene& s) { s["A"].setEnabled(false); }, {"A", "B", "C"}, {"B", "C"}},
            {"disable then enable an earlier one",
             [](PassScene& s) {
                 // A has already run in this pass, so its new place at the end must not bring a
                 // second call. From the next pass on it comes last.
                 s["A"].setEnabled(false);
                 s["A"].setEnabled(true);
             },
             {"A", "B", "C"},
             {"B", "C", "A"}},
            {"disable then enable a later one",
             [](PassScene& s) {
                 // C gives up its place ahead of B and joins the end, where the pass still reaches
                 // it once. It was last before, so the order stays the same.
                 s["C"].setEnabled(false);
                 s["C"].setEnabled(true);
             },
             {"A", "B", "C"},
             {"A", "B", "C"}},
            {"self-disable then enable",
             [](PassScene& s) {
                 // B is enrolled again while its own hook is running. It must not be called a
                 // second time in this pass, and afterwards it follows C.
                 s["B"].setEnabled(false);
                 s["B"].setEnabled(true);
             },
             {"A", "B", "C"},
             {"A", "C", "B"}},
            // A started component enabled during the pass joins the end of the list and runs in this pass.
            {"enable a started one",
             [](PassScene& s) { s["D"].setEnabled(true); },
             {"A", "B", "C", "D"},
             {"A", "B", "C", "D"}},
            // One created during the pass starts next frame and is first called then.
            {"create a new one", [](PassScene& s) { s.Add("E"); }, {"A", "B", "C"}, {"A", "B", "C", "E"}},
            {"withdraw and destroy an earlier one",
             [](PassScene& s) { hv_UpdateManager::RemoveSpecificItemAndDestroyIt(s["A"]); },
             {"A", "B", "C"},
             {"B", "C"}},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        hvtest::TestWorld tw;
        hv_UpdateManager& manager = MakeDispatcher();
        PassScene scene;
        for (const char* name : {"A", "B", "C", "D"}) scene.Add(name);
        // One frame for the dispatcher to become ready and one full pass. D has to be started
        // before it is disabled, because a component that has not started would not run in the
        // pass that enables it.
        tw.Step(2);
        scene["D"].setEnabled(false);
        // Captures by reference, which holds because B runs the action in the step below, while
        // the case and the scene are still alive.
        scene["B"].once = [&] { c.action(scene); };
        scene.log.clear();
        tw.Step(1);
        EXPECT_EQ(scene.log, c.duringPass);
        scene.log.clear();
        tw.Step(1);
        EXPECT_EQ(scene.log, c.nextPass);
        // The holes are closed after the pass: the list holds exactly the enrolled components.
        EXPECT_EQ(manager.regularUpdateArrayCount, static_cast<int>(c.nextPass.size()));
        EXPECT_EQ(manager.regularArray.size(), c.nextPass.size());
    }
}
