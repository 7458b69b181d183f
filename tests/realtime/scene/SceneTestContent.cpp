/*
 * Builds the objects and scenes the tests use and turns what their components do into text lines
 * that can be checked. RegisterContent only stores factories in a world; they run later, when a
 * template or scene is built. Probe and Echo report through Write, which appends to the log of
 * whichever world is current at that moment, so a client's lines land in its own log only while
 * its world is the current one.
 */
#include "SceneTestContent.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace scenetest {

using realtime::NetworkView;

// rfind with start position 0 can match only at the very beginning, so this is a starts-with test.
// An empty prefix returns the whole log.
std::vector<std::string> CallLog::With(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

bool CallLog::Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

// Gives the first match, or -1 if the line is absent. Since -1 is below every real index, a check
// that one line precedes another must also check that the first is there.
long CallLog::IndexOf(const std::string& line) const {
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : static_cast<long>(it - lines.begin());
}

CallLog& LogOf(engine::World& world) { return world.Static<CallLog>(); }

BodySettings& BodySettingsOf(engine::World& world) { return world.Static<BodySettings>(); }

namespace {
void Write(const std::string& line) { LogOf(engine::World::current()).lines.push_back(line); }
}  // namespace

Probe::Probe() {
    RegisterRpc("Mark", &Probe::Mark);
    RegisterRpc("Count", &Probe::Count);
    RegisterRpc("Typed", &Probe::Typed);
}

void Probe::Awake() {
    NetworkView* view = networkView();
    // A probe without a view logs view=0 and owner=-1 instead of dereferencing null.
    Write(fmt::format("{}:Awake view={} mine={} owner={}", tag, view ? view->viewID() : 0, isMine() ? 1 : 0,
                      view ? view->ownerActorNumber() : -1));
}

void Probe::Start() { Write(fmt::format("{}:Start", tag)); }

void Probe::Mark(const std::string& text, const realtime::MessageInfo& info) {
    Write(fmt::format("{}:Mark {} from {}", tag, text, info.sender.actorNumber()));
}

void Probe::Count(int32_t value) { Write(fmt::format("{}:Count {}", tag, value)); }

void Probe::Typed(int32_t i, uint8_t b, bool flag, float f, const std::string& text, const engine::Vector3& v,
                  const engine::Quaternion& q, const std::vector<int32_t>& items, realtime::NetworkPlayer player) {
    Write(fmt::format("{}:Typed {} {} {} {} '{}' ({},{},{}) ({},{},{},{}) [{}] p{}", tag, i, int(b), flag, f, text, v.x,
                      v.y, v.z, q.x, q.y, q.z, q.w, fmt::join(items, ","), player.actorNumber()));
}

Echo::Echo() { RegisterRpc("Mark", &Echo::Mark); }

void Echo::Mark(const std::string& text) { Write("echo:Mark " + text); }

void Announcer::Awake() {
    // The isMine() guard keeps every other copy from sending its own "Mark". The view is used
    // unchecked, so this component must sit on an object with a NetworkView, as MakeProbe
    // provides.
    if (isMine()) networkView()->RPC("Mark", realtime::RpcTarget::Others, "born");
}

void Counter::OnNetworkSerialize(realtime::NetworkStream& stream, const realtime::MessageInfo&) {
    // The same call writes value on the owner and overwrites it on a copy, depending on the
    // stream's direction; records counts both.
    stream.Serialize(value);
    ++records;
}

namespace {

engine::GameObject& MakeProbe(const std::string& name, const std::string& tag) {
    engine::GameObject& root = engine::GameObject::Create(name);
    root.AddComponent<NetworkView>();
    root.AddComponent<Probe>().tag = tag;
    return root;
}

}  // namespace

// The unused index keeps the signature that the harness expects of its setupWorld callback.
void RegisterContent(engine::World& world, size_t) {
    world.templates().Register("Probe", [](engine::World&) -> engine::GameObject& {
        engine::GameObject& root = MakeProbe("Probe", "probe");
        root.AddComponent<Echo>();
        return root;
    });
    world.templates().Register("Announcer", [](engine::World&) -> engine::GameObject& {
        engine::GameObject& root = MakeProbe("Announcer", "announcer");
        root.AddComponent<Announcer>();
        return root;
    });
    world.templates().Register("Body", [](engine::World& w) -> engine::GameObject& {
        engine::GameObject& root = MakeProbe("Body", "body");
        auto& smoother = root.AddComponent<realtime::NetworkTransformSmoother>();
        smoother.positionSettings = BodySettingsOf(w).position;
        smoother.rotationSettings = BodySettingsOf(w).rotation;
        root.GetComponent<NetworkView>()->AddObserved(smoother);
        return root;
    });
    world.templates().Register("Counter", [](engine::World&) -> engine::GameObject& {
        engine::GameObject& root = engine::GameObject::Create("Counter");
        auto& view = root.AddComponent<NetworkView>();
        // With streams off, a copy's value changes only through records a test sends by hand,
        // until the test switches a mode on.
        view.setSynchronization(realtime::ViewSynchronization::Off);
        view.AddObserved(root.AddComponent<Counter>());
        return root;
    });
    world.templates().Register("Nested", [](engine::World&) -> engine::GameObject& {
        engine::GameObject& root = MakeProbe("Nested", "nested");
        engine::GameObject& limb = MakeProbe("Limb", "limb");
        limb.transform().SetParent(&root.transform(), false);
        return root;
    });
    world.scenes().Register("Lobby", [](engine::World&) {});
    world.scenes().Register("Arena", [](engine::World&) {
        engine::GameObject& manager = MakeProbe("Manager", "manager");
        manager.GetComponent<NetworkView>()->setViewID(1);
        engine::GameObject& flag = MakeProbe("Flag", "flag");
        // Numbering starts at 2 because the manager has already taken 1.
        realtime::AssignSceneViewIds({&flag}, 2);
    });
}

}  // namespace scenetest
