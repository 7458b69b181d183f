#pragma once
// The rules of the room service on what a request may do, as pure functions over the protocol's messages.
// The room server applies every one of them; a client applies the ones it can know before sending, so that
// both refuse the same request with the same code. Each function returns nullopt when the request passes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "realtime/protocol/Codec.h"
#include "realtime/protocol/ErrorCode.h"
#include "realtime/protocol/MessagesEvents.h"
#include "realtime/protocol/MessagesProperties.h"
#include "realtime/protocol/MessagesRoom.h"
#include "realtime/protocol/Value.h"

namespace realtime {

/// Why a request is refused: the code for OperationError and a text for logs.
struct RoomRuleBreach {
    ErrorCode code = ErrorCode::Ok;
    std::string text;
};
using RoomRuleResult = std::optional<RoomRuleBreach>;

/// The room property through which the server says a password is set; the server alone writes it.
inline constexpr std::string_view PasswordMarkerKey = "rPsw";
/// The player property whose value ReceiverGroup::SameTeam compares with the sender's.
inline constexpr std::string_view TeamPropertyKey = "Team";
/// The player property holding the role of a staff login; the server alone writes it (StaffLogin).
inline constexpr std::string_view StaffRoleKey = "UserRole";

/// What the rules need to know of the room and of the sender.
struct RoomRuleContext {
    int32_t senderActor = 0;
    int32_t masterActor = 0;
    std::vector<int32_t> activeActors;    // actor numbers of the active players
    std::vector<int32_t> inactiveActors;  // slots kept for a rejoin
    /// The room property the server keeps (the "has a password" marker); empty: none.
    std::string passwordMarkerKey = std::string(PasswordMarkerKey);

    bool IsActive(int32_t actor) const;
    /// Active or inactive.
    bool IsPlayer(int32_t actor) const;
};

/// The option combinations of a RaiseEvent:
/// - adding a targeted event (non-empty targetActors) to the cache: InvalidOperation;
/// - adding an unreliable event to the cache: InvalidOperation;
/// - adding a SameTeam event to the cache (a replay would reach joiners of every side): InvalidOperation;
/// - more than MaxTargetActors targets: TooManyElements; a target actor below 1: OutOfRange;
/// - a channel above MaxEventChannel: OutOfRange.
RoomRuleResult CheckRaiseEvent(const RaiseEvent& request);

/// The EventData the server forwards (and replays) for this event, stamped with the sender and a server
/// time, must fit one frame of limits.maxFrameBytes: FrameTooLarge otherwise.
RoomRuleResult CheckForwardedEventSize(const RaiseEvent& request, int32_t senderActor, const CodecLimits& limits);

/// A cached event may be removed (RemoveFromRoomCache) only by the actor that cached it or by the master:
/// NotAllowed otherwise. cachedBy is the actor that raised the cached event (global entries too).
RoomRuleResult CheckCacheRemoval(int32_t cachedBy, const RoomRuleContext& room);

/// What a SetProperties may hold, whoever is in the room:
/// - nothing in properties: InvalidArgument;
/// - a negative targetActor: ActorNotFound;
/// - a room write (targetActor 0) of the server's password marker key: NotAllowed;
/// - a player write (targetActor not 0) of StaffRoleKey: NotAllowed (CheckClientPlayerProperties).
RoomRuleResult CheckPropertyWriteContent(const SetProperties& request, std::string_view passwordMarkerKey);

/// Player properties from a client (a player write, or what a joiner brings to JoinRoom, JoinRandomRoom,
/// CreateRoom, JoinOrCreateRoom) holding StaffRoleKey, even as nil: NotAllowed. Only a staff login sets it.
RoomRuleResult CheckClientPlayerProperties(const Hashtable& properties);

/// How the server puts a session's staff role into player properties: the role under StaffRoleKey, or no
/// StaffRoleKey at all for a session without one.
void StampStaffRole(Hashtable& properties, const std::string& role);

/// A SetProperties: CheckPropertyWriteContent, then a targetActor that is not a player of the room (active or
/// inactive; 0 is the room): ActorNotFound. Only the server knows the room's players for certain, so clients
/// check the content alone.
RoomRuleResult CheckPropertyWrite(const SetProperties& request, const RoomRuleContext& room);

/// The compare-and-set condition: every expected entry matches current exactly (nil: key absent);
/// CompareAndSetFailed otherwise.
RoomRuleResult CheckExpectedValues(const Hashtable& current, const Hashtable& expected);

/// A property table (a write's result, or the properties a joiner brings) must encode within maxBytes and
/// the codec's limits (key count, depth, sizes): InvalidArgument otherwise. whose: "room", "player".
RoomRuleResult CheckPropertyTableSize(const Hashtable& table, size_t maxBytes, const CodecLimits& limits,
                                      std::string_view whose);

/// Only the master passes the master role on (NotAllowed), and only to an active actor (ActorNotFound).
RoomRuleResult CheckSetMasterClient(const SetMasterClient& request, const RoomRuleContext& room);

/// True when the caching option adds the event to the room cache (AddToRoomCache, AddToRoomCacheGlobal).
bool AddsToCache(EventCaching caching);

}  // namespace realtime
