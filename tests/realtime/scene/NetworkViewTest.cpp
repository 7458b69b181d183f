// Views, the registry, handler registration and argument checks, streams: one world, no server (outside rooms
// every call runs locally).
#include <gtest/gtest.h>

#include "SceneTestContent.h"
#include "tests/support/TestWorld.h"

namespace {

using realtime::NetworkView;
using realtime::RpcTarget;
using scenetest::LogOf;
using scenetest::Probe;

struct ViewFixture : ::testing::Test {
    hvtest::TestWorld tw;
    ViewFixture() { scenetest::RegisterContent(tw.world(), 0); }

    // Needs an id no live view holds, since a refused one fails the test here. The name doubles as
    // the Probe's tag, which is the prefix of its log lines: a view made as p with id 3 gives
    // lines such as p:Count 4.
    NetworkView& MakeView(const std::string& name, int32_t id) {
        engine::GameObject& object = engine::GameObject::Create(name);
        auto& view = object.AddComponent<NetworkView>();
        object.AddComponent<Probe>().tag = name;
        EXPECT_TRUE(view.setViewID(id));
        return view;
    }
};

TEST_F(ViewFixture, FindsViewsByIdAndForgetsDestroyedOnes) {
    NetworkView& a = MakeView("a", 5);
    EXPECT_EQ(NetworkView::Find(5), &a);
    EXPECT_EQ(NetworkView::Find(6), nullptr);
    engine::Destroy(a.gameObject());
    EXPECT_EQ(NetworkView::Find(5), nullptr) << "an object being destroyed is no longer found";
    tw.Step();
    NetworkView& b = MakeView("b", 5);
    EXPECT_EQ(NetworkView::Find(5), &b) << "the id is free again";
}

TEST_F(ViewFixture, RefusesAnIdAnotherLiveViewHolds) {
    NetworkView& a = MakeView("a", 7);
    engine::GameObject& other = engine::GameObject::Create("b");
    auto& b = other.AddComponent<NetworkView>();
    EXPECT_FALSE(b.setViewID(7));
    EXPECT_EQ(NetworkView::Find(7), &a);
    EXPECT_TRUE(tw->logHistory().Contains("view id 7 is already used by 'a'", engine::LogLevel::Error));
    EXPECT_FALSE(b.setViewID(0));
}

TEST_F(ViewFixture, SceneIdsFollowHierarchyOrderAndSkipTakenOnes) {
    MakeView("taken", 2);
    engine::GameObject& root = engine::GameObject::Create("root");
    root.AddComponent<NetworkView>();
    engine::GameObject& child = engine::GameObject::Create("child");
    child.transform().SetParent(&root.transform(), false);
    child.AddComponent<NetworkView>();
    child.SetActive(false);
    // Numbering starts at 1: the root takes 1, 2 is held by the view made above, the inactive
    // child takes 3, and the result 4 is the next number to try.
    EXPECT_EQ(realtime::AssignSceneViewIds({&root}, 1), 4);
    EXPECT_EQ(root.GetComponent<NetworkView>()->viewID(), 1);
    EXPECT_EQ(child.GetComponent<NetworkView>()->viewID(), 3) << "inactive objects count, taken ids are skipped";
    EXPECT_TRUE(child.GetComponent<NetworkView>()->isSceneView());
}

TEST_F(ViewFixture, NetworkBehaviourFindsTheNearestViewOrNone) {
    engine::GameObject& loose = engine::GameObject::Create("loose");
    Probe& alone = loose.AddComponent<Probe>();
    EXPECT_EQ(alone.networkView(), nullptr);
    EXPECT_TRUE(alone.isMine()) << "an object without a view is its client's own";

    NetworkView& view = MakeView("root", 10);
    engine::GameObject& child = engine::GameObject::Create("child");
    child.transform().SetParent(&view.transform(), false);
    Probe& nested = child.AddComponent<Probe>();
    EXPECT_EQ(nested.networkView(), &view);
    EXPECT_TRUE(nested.isMine()) << "outside rooms every view is the local client's";
}

TEST_F(ViewFixture, CallsToAllRunOnEveryRegisteredComponentBeforeRpcReturns) {
    NetworkView& view = MakeView("p", 3);
    view.gameObject().AddComponent<scenetest::Echo>();
    // Drops anything the components logged while they were being added, so the list below holds
    // only the call's own lines.
    LogOf(tw.world()).lines.clear();
    view.RPC("Mark", RpcTarget::All, "hi");
    // No step lies between the call and this check, so both handlers ran inside RPC, the Probe
    // before the Echo that was added after it. The sender is shown as 0 because there is no room
    // to give out an actor number.
    EXPECT_EQ(LogOf(tw.world()).lines, (std::vector<std::string>{"p:Mark hi from 0", "echo:Mark hi"}));
}

TEST_F(ViewFixture, CallsReachDisabledComponents) {
    NetworkView& view = MakeView("p", 3);
    // Disabling the component does not take its handlers out of reach; the call below must still
    // run.
    view.GetComponent<Probe>()->setEnabled(false);
    view.RPC("Count", RpcTarget::All, 4);
    EXPECT_TRUE(LogOf(tw.world()).Has("p:Count 4"));
}

TEST_F(ViewFixture, EveryArgumentTypeArrivesAsSent) {
    NetworkView& view = MakeView("p", 3);
    // The arguments differ in type and value, so a swap or a wrong conversion changes the logged
    // line; 200, for example, would read as -56 if the byte were taken as signed.
    view.RPC("Typed", RpcTarget::All, 7, uint8_t{200}, true, 1.5f, std::string("text"), engine::Vector3{1, 2, 3},
             engine::Quaternion{0, 0, 0, 1}, std::vector<int32_t>{4, 5, 6}, realtime::NetworkPlayer(2));
    EXPECT_TRUE(LogOf(tw.world()).Has("p:Typed 7 200 true 1.5 'text' (1,2,3) (0,0,0,1) [4,5,6] p2"))
            << fmt::format("{}", fmt::join(LogOf(tw.world()).lines, " | "));
}

// The arguments are already packed as values so that one table can hold calls of different shapes
// for SendRpc; expectedLog is only a part of the warning.
struct BadCall {
    const char* name;
    std::string method;
    realtime::ValueArray args;
    const char* expectedLog;
};

TEST_F(ViewFixture, BadCallsAreLoggedAndDropped) {
    // Types must match exactly, with no conversion: the byte 1 would fit an int32 without loss and
    // is still turned down, as is a call with one argument too many or too few.
    const std::vector<BadCall> cases = {
            {"unknown name", "NoSuchMethod", {}, "RPC 'NoSuchMethod' on view 3 ('p') dropped: no component registers"},
            {"float for int",
             "Count",
             {realtime::Value(1.5f)},
             "arguments (float32) do not match the handler's (int32)"},
            {"too many", "Count", {realtime::Value(1), realtime::Value(2)}, "arguments (int32, int32) do not match"},
            {"too few", "Mark", {}, "arguments () do not match the handler's (text)"},
            {"byte for int",
             "Count",
             {realtime::Value(uint8_t{1})},
             "arguments (byte) do not match the handler's (int32)"},
    };
    NetworkView& view = MakeView("p", 3);
    for (const BadCall& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a warning or a line from an earlier case cannot decide a
        // later one.
        tw->logHistory().Clear();
        LogOf(tw.world()).lines.clear();
        view.SendRpc(c.method, RpcTarget::All, c.args);
        EXPECT_TRUE(LogOf(tw.world()).lines.empty());
        EXPECT_TRUE(tw->logHistory().Contains(c.expectedLog, engine::LogLevel::Warning));
    }
    view.RPC("Count", RpcTarget::All, 9);
    EXPECT_TRUE(LogOf(tw.world()).Has("p:Count 9")) << "a good call after bad ones still runs";
}

TEST_F(ViewFixture, AClassRegistersEachNameOnce) {
    const auto& registry = tw->Static<realtime::RpcRegistry>();
    MakeView("a", 1);
    // A second instance of the same class must find the name already registered and add nothing.
    MakeView("b", 2);
    const auto* handlers = registry.Find("Mark");
    ASSERT_NE(handlers, nullptr);
    EXPECT_EQ(handlers->size(), 1u) << "two Probes, one handler";
    EXPECT_EQ(handlers->front().signature, "(text)");
}

TEST(NetworkStream, ReadsBackWhatWasWrittenAndFailsSoftOnMismatch) {
    auto writer = realtime::NetworkStream::ForWriting();
    int32_t health = 75;
    engine::Vector3 position{1, 2, 3};
    // Serialize works both ways: it appends to a writing stream and fills its argument from a
    // reading one. The reader has to ask for the values in the order they were written: health,
    // position, flag.
    writer.Serialize(health);
    writer.Serialize(position);
    writer.Send(true);

    auto reader = realtime::NetworkStream::ForReading(writer.values());
    int32_t readHealth = 0;
    engine::Vector3 readPosition;
    reader.Serialize(readHealth);
    reader.Serialize(readPosition);
    EXPECT_EQ(readHealth, 75);
    EXPECT_EQ(readPosition, position);
    // Checked before the mismatched read as well, so the failure is known to come from that read.
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(reader.Receive<float>(), 0.0f) << "a bool read as float gives the default";
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.Receive<int32_t>(), 0) << "reading past the end gives the default";
}

}  // namespace
