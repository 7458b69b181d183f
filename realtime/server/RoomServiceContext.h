#pragma once
#include <cstdint>
#include <string_view>

#include "realtime/protocol/Protocol.h"
#include "realtime/protocol/RoomRules.h"
#include "realtime/server/PeerServiceCore.h"
#include "realtime/server/PeerSession.h"
#include "realtime/server/Room.h"
#include "realtime/server/ServerConfig.h"
#include "realtime/server/ServerStats.h"

namespace realtime {

/// What the parts of the room service share: the core they send through, the config, the counters, and the
/// few ways of talking they all use.
class RoomServiceContext {
public:
    RoomServiceContext(PeerServiceCore& core, const ServerConfig& config, ServerStats& stats)
            : m_core(core), m_config(config), m_stats(stats) {}

    PeerServiceCore& core() const { return m_core; }
    const ServerConfig& config() const { return m_config; }
    ServerStats& stats() const { return m_stats; }
    double now() const { return m_core.now(); }
    spdlog::logger& log() const { return m_core.log(); }

    void Refuse(const PeerSession& session, MessageType operation, ErrorCode code, std::string_view text,
                uint32_t requestId = 0) const;
    void Refuse(const PeerSession& session, MessageType operation, const RoomRuleBreach& breach,
                uint32_t requestId = 0) const;
    /// Encodes once and sends to every active player of the room except `exceptActor` (0: nobody).
    void SendToRoom(const Room& room, const AnyMessage& message, int32_t exceptActor = 0) const;
    /// The room as the room rules see it, for a request of `senderActor`.
    RoomRuleContext RuleContext(const Room& room, int32_t senderActor) const;

private:
    PeerServiceCore& m_core;
    const ServerConfig& m_config;
    ServerStats& m_stats;
};

}  // namespace realtime
