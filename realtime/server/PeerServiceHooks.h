#pragma once
#include <cstdint>
#include <string>

#include "realtime/protocol/Protocol.h"
#include "realtime/transport/Transport.h"

namespace realtime {

/// What a peer service tells its PeerServiceCore: how to handle a request, end a session, run its timers and
/// word its refusals.
class PeerServiceHooks {
public:
    virtual ~PeerServiceHooks() = default;
    /// A decoded request of the service's kind: the login request only from peers not logged in yet, the rest
    /// only from peers the service activated.
    virtual void Dispatch(PeerId peer, AnyMessage& message) = 0;
    /// The peer's session ends. keepSlot: the loss was unplanned (the transport lost it) and what it held may
    /// be kept for a rejoin. Called for every peer, logged in or not.
    virtual void EndSession(PeerId peer, bool keepSlot) = 0;
    /// After the traffic and the login time-outs of every Poll.
    virtual void RunTimers() = 0;
    /// Refuses an undecodable frame (already counted) in the service's own terms.
    virtual void RefuseMalformed(PeerId peer, MessageType operation, const Error& error) = 0;
    /// The error reply for a refusal (message already cut to MaxNoticeTextBytes).
    virtual AnyMessage ErrorReply(MessageType operation, ErrorCode code, std::string message, uint32_t requestId) = 0;
};

}  // namespace realtime
