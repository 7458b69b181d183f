#pragma once
#include <cstdint>
#include <vector>

#include "realtime/protocol/Protocol.h"
#include "realtime/server/Matchmaking.h"
#include "realtime/server/PeerSession.h"
#include "realtime/server/Room.h"
#include "realtime/server/RoomServiceContext.h"

namespace realtime {

/// What players do inside a room: properties (with compare-and-set and the room's budgets), room flags, the
/// master role, events and the event cache, and leaving (cache clean-up, master hand-over, lapsed slots).
class RoomOperations {
public:
    RoomOperations(RoomServiceContext& context, Matchmaking& matchmaking)
            : m_context(context), m_matchmaking(matchmaking) {}

    void OnSetProperties(PeerSession& session, const SetProperties& message);
    void OnSetRoomFlags(PeerSession& session, const SetRoomFlags& message);
    void OnSetMasterClient(PeerSession& session, const SetMasterClient& message);
    /// The message's content is moved into the forwarded event.
    void OnRaiseEvent(PeerSession& session, RaiseEvent& message);
    void OnLeaveRoom(PeerSession& session, const LeaveRoom& message);

    /// Takes the session's player out of its room: inactive (slot kept) or removed.
    void LeaveRoomOf(PeerSession& session, bool keepSlot);
    /// Removes inactive players whose slot outlived the room's playerTtlMs.
    void ExpireInactivePlayers();

private:
    /// Adds the event to the cache within the room's budgets; false after refusing.
    bool CacheEvent(Room& room, PeerSession& session, const RaiseEvent& message);
    /// Removes the cached events the filter matches that the sender may remove; refuses when it matched others.
    void RemoveCachedEvents(Room& room, PeerSession& session, const CacheFilter& filter);
    void RemoveCachedEventsOfActorsLeft(Room& room, PeerSession& session);
    void ForwardEvent(Room& room, const PeerSession& session, RaiseEvent& message);
    /// Fills m_receivers with the peers the event goes to, in delivery order.
    void CollectReceivers(Room& room, const PeerSession& session, const RaiseEvent& message);
    /// The part of a room budget `actor` may fill: all of it for the master, less the master's reserve else.
    size_t BudgetFor(const Room& room, int32_t actor, size_t budget) const;
    /// Removes a player slot: cache clean-up (when the room says so), PlayerLeft, master hand-over.
    void RemoveActor(Room& room, int32_t actor);
    /// Hands the master role to the lowest active actor when the current master is gone or inactive.
    void ElectMasterIfNeeded(Room& room);
    void SwitchMaster(Room& room, int32_t newMaster);

    RoomServiceContext& m_context;
    Matchmaking& m_matchmaking;
    std::vector<uint8_t> m_frame;     // the event being forwarded, encoded
    std::vector<PeerId> m_receivers;  // its receivers
};

}  // namespace realtime
