#pragma once
// Components, templates and scenes shared by the scene-layer tests.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "realtime/scene/Network.h"

namespace scenetest {

/// Lines the test components of one world write, in order (per world: each client has its own).
struct CallLog {
    std::vector<std::string> lines;
    /// Lines that start with prefix, in order.
    std::vector<std::string> With(const std::string& prefix) const;
    bool Has(const std::string& line) const;
    long IndexOf(const std::string& line) const;
};
CallLog& LogOf(engine::World& world);

/// Takes remote calls of several shapes and logs what it got: "<tag>:<method> <args> from <actor>".
class Probe : public realtime::NetworkBehaviour {
public:
    Probe();
    std::string tag = "probe";

    void Mark(const std::string& text, const realtime::MessageInfo& info);
    void Count(int32_t value);
    void Typed(int32_t i, uint8_t b, bool flag, float f, const std::string& text, const engine::Vector3& v,
               const engine::Quaternion& q, const std::vector<int32_t>& items, realtime::NetworkPlayer player);

protected:
    void Awake() override;
    void Start() override;
};

/// A second class on the same object that also takes "Mark" (calls reach every component that registered).
class Echo : public realtime::NetworkBehaviour {
public:
    Echo();
    void Mark(const std::string& text);
};

/// On the owner's copy, sends "Mark" to the others from its creation hook.
class Announcer : public realtime::NetworkBehaviour {
protected:
    void Awake() override;
};

/// Streams one int; copies keep the last value read.
class Counter : public realtime::NetworkBehaviour, public realtime::INetworkObservable {
public:
    int32_t value = 0;
    int records = 0;
    void OnNetworkSerialize(realtime::NetworkStream& stream, const realtime::MessageInfo& info) override;
};

/// Templates: "Probe" (view + Probe + Echo), "Announcer" (view + Probe + Announcer),
/// "Body" (view + Probe + observed NetworkTransformSmoother),
/// "Counter" (view with streams off + observed Counter), "Nested" (a root view with a child view "Limb").
/// Scenes: "Lobby" (empty) and "Arena" (scene view 1 "Manager" with a Probe tagged "manager", scene view 2
/// "Flag").
void RegisterContent(engine::World& world, size_t index);

/// Smoother settings the Body template uses, changeable per test before objects are built.
struct BodySettings {
    realtime::PositionSmootherSettings position;
    realtime::RotationSmootherSettings rotation;
};
BodySettings& BodySettingsOf(engine::World& world);

inline constexpr engine::Quaternion Identity = engine::Quaternion::identity();

}  // namespace scenetest
