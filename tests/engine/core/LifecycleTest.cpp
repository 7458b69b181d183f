/*
 * Pins down when lifecycle hooks run as objects are created, enabled, stepped, destroyed and
 * unloaded. Recorder components append entries such as "r.Awake" to a journal, which the tests
 * compare with the expected order. Awake and OnEnable run when an object goes live or its
 * construction, template or scene build ends, while Start waits for the next frame and comes just
 * before the first Update. Destroy takes effect at the end of a frame, and Ref handles show
 * whether an object is still there. Journals are declared before the world because its destructor
 * still runs hooks.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"

#include "engine/core/Ref.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Templates.h"
#include "tests/engine/core/Recorder.h"
#include "tests/support/TestWorld.h"

using namespace engine;
using hvtest::Recorder;

namespace {

// The journal is attached after AddComponent returns, so a hook that runs inside that call has
// nowhere to write. Tests that expect an Awake entry therefore build inside a construction, a
// scene or a template, where hooks are held back until the label and journal are set.
Recorder& AddRecorder(GameObject& object, std::vector<std::string>& journal, const std::string& label) {
    auto& r = object.AddComponent<Recorder>();
    r.journal = &journal;
    r.label = label;
    return r;
}

// Finds the first Recorder whose Awake has not run yet: the scene must already hold every object.
class SeesOthersInAwake : public Behaviour {
public:
    std::vector<std::string>* journal = nullptr;
    bool sawLaterObject = false;

protected:
    void Awake() override {
        // Needs both lookups to succeed during Awake itself; the test reads the result after the
        // load.
        sawLaterObject = GameObject::Find("later") != nullptr && FindObjectOfType<Recorder>() != nullptr;
    }
};

}  // namespace

TEST(Lifecycle, SceneLoadCreatesEveryObjectBeforeAnyCreationHook) {
    std::vector<std::string> journal;  // outlives the world: hooks write to it at shutdown
    hvtest::TestWorld tw;
    SeesOthersInAwake* first = nullptr;
    // Register only stores the builder. It runs inside LoadNow, so the locals it captures by
    // reference must still be alive then.
    tw->scenes().Register("Level", [&](World&) {
        auto& a = GameObject::Create("first");
        first = &a.AddComponent<SeesOthersInAwake>();
        auto& b = GameObject::Create("later");
        AddRecorder(b, journal, "later");
        EXPECT_TRUE(journal.empty()) << "no hook may run while the scene is being built";
    });
    ASSERT_TRUE(tw->scenes().LoadNow("Level"));
    EXPECT_TRUE(first->sawLaterObject);
    // Read before any step: loading runs Awake and OnEnable by itself but leaves Start for the
    // first frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"later.Awake", "later.OnEnable"}));
    tw.Step();
    EXPECT_EQ(journal.back(), "later.Update");
    EXPECT_EQ(journal[2], "later.Start");
}

TEST(Lifecycle, HookOrderAndStartAfterCreatorReturns) {
    std::vector<std::string> journal;  // outlives the world: hooks write to it at shutdown
    hvtest::TestWorld tw;
    tw->templates().Register("Thing", [&](World&) -> GameObject& {
        auto& o = GameObject::Create("Thing");
        AddRecorder(o, journal, "t");
        return o;
    });
    // Awake and OnEnable have already run when this returns, with no step in between.
    GameObject* made = Instantiate("Thing", Vector3(1, 2, 3), Quaternion::identity());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"t.Awake", "t.OnEnable"}));
    // Start has not run yet, so a creator can still fill in fields that Start will read. Awake
    // would be too early to see this value.
    made->GetComponent<Recorder>()->value = "set after Instantiate";
    EXPECT_EQ(made->transform().position(), Vector3(1, 2, 3));
    tw.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"t.Awake", "t.OnEnable", "t.Start", "t.Update"}));
    EXPECT_EQ(made->GetComponent<Recorder>()->valueSeenAtStart, "set after Instantiate");
}

TEST(Lifecycle, DisabledComponentIsCreatedButNotEnabledUntilEnabled) {
    std::vector<std::string> journal;  // outlives the world: hooks write to it at shutdown
    hvtest::TestWorld tw;
    // Holds back the hooks. Without it the component could be enabled before setEnabled(false) is
    // reached, and OnEnable would show up in the journal.
    tw->BeginConstruction();
    auto& o = GameObject::Create("o");
    auto& r = AddRecorder(o, journal, "r");
    r.setEnabled(false);
    tw->EndConstruction();
    // A disabled component on an active object still gets its Awake; only OnEnable is withheld.
    EXPECT_EQ(journal, (std::vector<std::string>{"r.Awake"}));
    tw.Step();
    EXPECT_EQ(r.updates, 0);
    r.setEnabled(true);
    tw.Step();
    // Start was not used up by the step taken while disabled. It runs in the first frame after
    // enabling.
    EXPECT_EQ(journal, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update"}));
}

TEST(Lifecycle, InactiveObjectIsCreatedWhenFirstActivated) {
    std::vector<std::string> journal;  // outlives the world: hooks write to it at shutdown
    hvtest::TestWorld tw;
    tw->BeginConstruction();
    auto& parent = GameObject::Create("parent");
    auto& child = GameObject::Create("child");
    child.transform().SetParent(&parent.transform());
    AddRecorder(child, journal, "c");
    // Turns the child off through its parent; the child's own active flag is not touched.
    parent.SetActive(false);
    tw->EndConstruction();
    tw.Step();
    // Unlike a disabled component, one on an inactive object does not even get Awake, however many
    // frames pass.
    EXPECT_TRUE(journal.empty());
    parent.SetActive(true);
    // Activating the parent runs the child's hooks inside the call, before any step.
    EXPECT_EQ(journal, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
}

TEST(Lifecycle, DeferredDestroyKeepsObjectReadableUntilEndOfFrame) {
    std::vector<std::string> journal;  // outlives the world: hooks write to it at shutdown
    hvtest::TestWorld tw;
    auto& o = GameObject::Create("doomed");
    auto& child = GameObject::Create("child");
    child.transform().SetParent(&o.transform());
    Recorder& r = AddRecorder(child, journal, "c");
    // Handles are used for the checks after the step, when the plain references o and r no longer
    // refer to live objects.
    Ref<GameObject> ref(o);
    Ref<Recorder> childRef(r);
    // Marks the whole subtree: the child can no longer be found by name either, though both
    // objects stay readable until the frame ends.
    Destroy(o);
    EXPECT_TRUE(ref) << "still alive until the end of the frame";
    EXPECT_EQ(GameObject::Find("doomed"), nullptr) << "name searches skip objects being destroyed";
    EXPECT_EQ(GameObject::Find("child"), nullptr);
    tw.Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(childRef.get(), nullptr);
    // Only the last two entries matter here. The journal must hold at least two, or the range
    // would begin before its start.
    const std::vector<std::string> tail(journal.end() - 2, journal.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"c.OnDisable", "c.OnDestroy"}));
}

TEST(Lifecycle, DestroyWithDelayWaitsThatLong) {
    hvtest::TestWorld tw;
    Ref<GameObject> ref(GameObject::Create("later"));
    Destroy(ref.get(), 0.5f);
    tw.StepSeconds(0.4);
    EXPECT_TRUE(ref);
    // 0.4 + 0.12 = 0.52 s, just past the delay of 0.5 s.
    tw.StepSeconds(0.12);
    EXPECT_FALSE(ref);
}

TEST(Lifecycle, HandleOfReusedSlotStaysNull) {
    hvtest::TestWorld tw;
    Ref<GameObject> old(GameObject::Create("a"));
    Destroy(old.get());
    // The object is really removed in this step, so the four created next can take over its slot.
    tw.Step();
    for (int i = 0; i < 4; ++i) GameObject::Create("b" + std::to_string(i));
    EXPECT_FALSE(old) << "a new object in the same slot must not revive the handle";
}

TEST(Lifecycle, ReEnableRunsOnEnableAgainButNotAwakeOrStart) {
    std::vector<std::string> journal;  // outlives the world: hooks write to it at shutdown
    hvtest::TestWorld tw;
    auto& o = GameObject::Create("o");
    auto& r = AddRecorder(o, journal, "r");
    tw.Step();
    // Drops the entries of the first frame, leaving those from the toggles and the next step.
    journal.clear();
    // Toggling the object or the component runs its hooks inside the call, so both off and on
    // pairs are recorded although no frame passes between them.
    o.SetActive(false);
    o.SetActive(true);
    r.setEnabled(false);
    r.setEnabled(true);
    tw.Step();
    EXPECT_EQ(journal,
              (std::vector<std::string>{"r.OnDisable", "r.OnEnable", "r.OnDisable", "r.OnEnable", "r.Update"}));
}

TEST(Lifecycle, UnloadDisablesEverythingBeforeDestroying) {
    std::vector<std::string> journal;  // outlives the world: hooks write to it at shutdown
    hvtest::TestWorld tw;
    tw->scenes().Register("A", [&](World&) {
        AddRecorder(GameObject::Create("x"), journal, "x");
        AddRecorder(GameObject::Create("y"), journal, "y");
    });
    tw->scenes().Register("B", [](World&) {});
    tw->scenes().LoadNow("A");
    tw.Step();
    journal.clear();
    // Unloads A within the call. Both objects get OnDisable before either gets OnDestroy, so code
    // in OnDestroy meets no object of the old scene that is still enabled.
    tw->scenes().LoadNow("B");
    EXPECT_EQ(journal, (std::vector<std::string>{"x.OnDisable", "y.OnDisable", "x.OnDestroy", "y.OnDestroy"}));
}

TEST(Lifecycle, QuitRunsApplicationQuitThenDisableThenDestroy) {
    // Lives outside the block so that it can be read after the world has been destroyed.
    std::vector<std::string> journal;
    {
        hvtest::TestWorld tw;
        // Extends Recorder, so the quit entry lands in the same journal as the disable and destroy
        // entries and their order can be compared.
        struct Quitter : Recorder {
            void OnApplicationQuit() override { Note("OnApplicationQuit"); }
        };
        auto& q = GameObject::Create("q").AddComponent<Quitter>();
        q.journal = &journal;
        q.label = "q";
        tw.Step();
        // Whatever is recorded from here on comes from the world's destructor at the end of the
        // block.
        journal.clear();
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"q.OnApplicationQuit", "q.OnDisable", "q.OnDestroy"}));
}

TEST(Lifecycle, DestroyedComponentLeavesItsObject) {
    std::vector<std::string> journal;  // outlives the world: hooks write to it at shutdown
    hvtest::TestWorld tw;
    auto& o = GameObject::Create("o");
    auto& r = AddRecorder(o, journal, "r");
    // Destroys just the component; the object it sat on is still found by name after the step.
    Destroy(r);
    EXPECT_EQ(o.GetComponent<Recorder>(), nullptr) << "a component being destroyed is no longer found";
    tw.Step();
    EXPECT_EQ(journal.back(), "r.OnDestroy");
    EXPECT_NE(GameObject::Find("o"), nullptr);
}

TEST(Lifecycle, ClassesWithoutPerFrameHooksLeaveTheLists) {
    hvtest::TestWorld tw;
    auto& o = GameObject::Create("o");
    o.AddComponent<hvtest::Quiet>();
    auto& r = o.AddComponent<Recorder>();
    // Both behaviours start out in the update list, as nothing has been called on them yet.
    EXPECT_EQ(tw->frameListSizes().update, 2u);
    tw.Step(3);
    EXPECT_EQ(tw->frameListSizes().update, 1u) << "the quiet behaviour is asked once, then dropped";
    EXPECT_EQ(tw->frameListSizes().fixed, 1u);
    EXPECT_EQ(tw->frameListSizes().late, 1u);
    EXPECT_EQ(r.updates, 3);
    // Each step gives exactly one fixed update here, because three frames bring three of them.
    EXPECT_EQ(r.fixedUpdates, 3);
    EXPECT_EQ(r.lateUpdates, 3);
}

TEST(Lifecycle, DontDestroyOnLoadSurvivesAndIsFound) {
    std::vector<std::string> journal;  // outlives the world: hooks write to it at shutdown
    hvtest::TestWorld tw;
    tw->scenes().Register("A", [&](World&) {
        auto& keeper = GameObject::Create("keeper");
        AddRecorder(keeper, journal, "k");
        // Called while scene A is still being built; the object stays alive when A is unloaded.
        DontDestroyOnLoad(keeper);
        GameObject::Create("plain");
    });
    tw->scenes().Register("B", [](World&) { GameObject::Create("b-object"); });
    tw->scenes().LoadNow("A");
    tw.Step();
    // Only queues the load, so the rest of the current frame still runs in A. LoadNow, in
    // contrast, switches within the call.
    ASSERT_TRUE(SceneManager::LoadScene("B"));
    EXPECT_EQ(SceneManager::activeSceneName(), "A") << "a load takes effect at the end of the frame";
    tw.Step();
    EXPECT_EQ(SceneManager::activeSceneName(), "B");
    EXPECT_NE(GameObject::Find("keeper"), nullptr);
    EXPECT_EQ(GameObject::Find("plain"), nullptr);
    EXPECT_NE(FindObjectOfType<Recorder>(), nullptr);
    // Finding the keeper is not enough, since it could have been destroyed and created again; the
    // journal shows it was never destroyed.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "k.OnDestroy"), 0);
}

TEST(Lifecycle, SearchesFollowHierarchyOrder) {
    hvtest::TestWorld tw;
    auto& a = GameObject::Create("a");
    // Shares its name and tag with the root object b. The child of a has to win, as a and its
    // children come before b in the hierarchy.
    auto& a1 = GameObject::Create("same");
    a1.transform().SetParent(&a.transform());
    auto& b = GameObject::Create("same");
    a1.setTag("T");
    b.setTag("T");
    auto& inactive = GameObject::Create("hidden");
    inactive.AddComponent<Recorder>().label = "hidden";
    inactive.SetActive(false);
    EXPECT_EQ(GameObject::Find("same"), &a1);
    EXPECT_EQ(GameObject::FindWithTag("T"), &a1);
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("T").size(), 2u);
    EXPECT_EQ(GameObject::Find("hidden"), nullptr);
    // The one Recorder so far sits on an inactive object, which the search skips unless true is
    // passed.
    EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
    EXPECT_NE(FindObjectOfType<Recorder>(true), nullptr);
    EXPECT_EQ(GameObject::Find("a/same"), &a1);
    // The search begins with the object itself, so a finds its own Transform rather than a
    // child's. GetComponentInParent below starts the same way.
    EXPECT_EQ(a.GetComponentInChildren<Transform>(), &a.transform());
    // Two levels below a, which shows that the search goes past direct children.
    auto& deep = GameObject::Create("deep");
    deep.transform().SetParent(&a1.transform());
    deep.AddComponent<Recorder>();
    EXPECT_EQ(a.GetComponentInChildren<Recorder>(), deep.GetComponent<Recorder>());
    EXPECT_EQ(deep.GetComponentInParent<Transform>(), &deep.transform());
}

TEST(Lifecycle, ObjectCreatedDuringUpdateStartsNextFrame) {
    std::vector<std::string> journal;  // outlives the world: hooks write to it at shutdown
    hvtest::TestWorld tw;
    struct Spawner : Behaviour {
        std::vector<std::string>* journal = nullptr;
        Recorder* spawned = nullptr;
        void Update() override {
            // Spawns only once; later frames leave the journal to the spawned Recorder.
            if (spawned) return;
            // Lets the journal and label be set before Awake runs. Awake and OnEnable then follow
            // inside EndConstruction, still within this Update.
            world().BeginConstruction();
            auto& o = GameObject::Create("spawned");
            spawned = &o.AddComponent<Recorder>();
            spawned->journal = journal;
            spawned->label = "s";
            world().EndConstruction();
        }
    };
    auto& spawner = GameObject::Create("spawner").AddComponent<Spawner>();
    spawner.journal = &journal;
    tw.Step();
    // The frame that created the object gives it neither Start nor Update; both come in the next
    // step.
    EXPECT_EQ(journal, (std::vector<std::string>{"s.Awake", "s.OnEnable"}));
    tw.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"s.Awake", "s.OnEnable", "s.Start", "s.Update"}));
}
