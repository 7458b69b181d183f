#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "realtime/protocol/Value.h"
#include "realtime/scene/NetworkTypes.h"
#include "realtime/scene/SceneContext.h"

namespace realtime {

/// Remote calls of one world: sending by target (buffered and via-server variants), running received calls
/// on the components that registered the method, and the queue of via-server calls a client without a
/// server runs itself.
class RemoteCalls {
public:
    explicit RemoteCalls(SceneContext scene) : m_scene(scene) {}

    /// Sends a call on a view (see RpcTarget); targetPlayer is used when target is nullopt.
    void Send(NetworkView& view, std::string_view method, std::optional<RpcTarget> target, NetworkPlayer targetPlayer,
              ValueArray args);
    /// Runs the queued via-server calls while the message queue runs (the frame's dispatch step).
    void RunLocalCalls();
    void ClearLocalCalls() { m_localCalls.clear(); }
    /// A RemoteCall event from the room.
    void Handle(const EventData& event);

private:
    struct LocalCall {
        int32_t viewID = 0;
        std::string method;
        ValueArray args;
        double sentServerTime = 0.0;
    };

    void Run(NetworkView& view, const std::string& method, const ValueArray& args, const MessageInfo& info);

    SceneContext m_scene;
    std::vector<LocalCall> m_localCalls;
};

}  // namespace realtime
