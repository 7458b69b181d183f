/*
 * Gives the parts of the room service one way to refuse a request, address a room and describe it
 * to the room rules. Both Refuse overloads end in the same core call, so a rule breach reaches the
 * client like any other refusal. Nothing is stored here.
 */
#include "realtime/server/RoomServiceContext.h"

namespace realtime {

void RoomServiceContext::Refuse(const PeerSession& session, MessageType operation, ErrorCode code,
                                std::string_view text, uint32_t requestId) const {
    m_core.Refuse(session.peer, operation, code, text, requestId);
}

void RoomServiceContext::Refuse(const PeerSession& session, MessageType operation, const RoomRuleBreach& breach,
                                uint32_t requestId) const {
    m_core.Refuse(session.peer, operation, breach.code, breach.text, requestId);
}

void RoomServiceContext::SendToRoom(const Room& room, const AnyMessage& message, int32_t exceptActor) const {
    // If encoding fails, the call ends before the first send, so no player gets the message.
    const auto bytes = m_core.Encode(message);
    if (!bytes) return;
    for (const auto& [actor, player] : room.players())
        if (!player.inactive && actor != exceptActor)
            m_core.SendEncoded(player.peer, *bytes, DeliveryLane::Reliable, 0);
}

RoomRuleContext RoomServiceContext::RuleContext(const Room& room, int32_t senderActor) const {
    RoomRuleContext context;
    context.senderActor = senderActor;
    context.masterActor = room.masterActor();
    // Each player lands in exactly one of the two lists, the sender included.
    for (const auto& [actor, player] : room.players())
        (player.inactive ? context.inactiveActors : context.activeActors).push_back(actor);
    context.passwordMarkerKey = m_config.passwordMarkerKey;
    return context;
}

}  // namespace realtime
