/*
 * Decides whether a request may go ahead by comparing the message with fixed limits and, where
 * needed, with the actor lists and numbers in a RoomRuleContext. The checks in a function run in
 * order and stop at the first breach, so their order settles which code a request with several
 * breaches gets. Property writes pass through a chain: CheckPropertyWrite calls
 * CheckPropertyWriteContent, which hands player writes to CheckClientPlayerProperties.
 * StampStaffRole is the exception that decides nothing and edits the table it is given.
 */
#include "realtime/protocol/RoomRules.h"

#include <algorithm>

#include <fmt/format.h>

namespace realtime {
namespace {

// Filling the optional is what marks a refusal, so callers test the result itself and not its
// code.
RoomRuleResult Breach(ErrorCode code, std::string text) { return RoomRuleBreach{code, std::move(text)}; }

bool Holds(const std::vector<int32_t>& actors, int32_t actor) {
    return std::find(actors.begin(), actors.end(), actor) != actors.end();
}

}  // namespace

bool RoomRuleContext::IsActive(int32_t actor) const { return Holds(activeActors, actor); }

bool RoomRuleContext::IsPlayer(int32_t actor) const { return IsActive(actor) || Holds(inactiveActors, actor); }

bool AddsToCache(EventCaching caching) {
    return caching == EventCaching::AddToRoomCache || caching == EventCaching::AddToRoomCacheGlobal;
}

// The target count is checked before the targets are scanned, so the scan covers at most
// MaxTargetActors entries. The range check also comes before the caching rules: a cached event to
// target 0 gives OutOfRange, while one to target 3 gives InvalidOperation.
RoomRuleResult CheckRaiseEvent(const RaiseEvent& request) {
    if (request.channel > MaxEventChannel)
        return Breach(ErrorCode::OutOfRange, fmt::format("channel {} is above {}", request.channel, MaxEventChannel));
    if (request.targetActors.size() > MaxTargetActors)
        return Breach(ErrorCode::TooManyElements, fmt::format("more than {} target actors", MaxTargetActors));
    if (std::any_of(request.targetActors.begin(), request.targetActors.end(), [](int32_t a) { return a < 1; }))
        return Breach(ErrorCode::OutOfRange, "target actor numbers start at 1");
    if (AddsToCache(request.caching) && !request.targetActors.empty())
        return Breach(ErrorCode::InvalidOperation, "events to target actors cannot be cached");
    if (AddsToCache(request.caching) && !request.reliable)
        return Breach(ErrorCode::InvalidOperation, "unreliable events cannot be cached");
    if (AddsToCache(request.caching) && request.receivers == ReceiverGroup::SameTeam)
        return Breach(ErrorCode::InvalidOperation, "events to the sender's team cannot be cached");
    return std::nullopt;
}

// Measures the message as receivers will get it, not the request, because the forwarded form
// carries fields the server fills in. Both content and encodedContent are copied, so whichever
// form the sender used is counted. A new EventData field that changes the size must be filled here
// too.
RoomRuleResult CheckForwardedEventSize(const RaiseEvent& request, int32_t senderActor, const CodecLimits& limits) {
    EventData forwarded;
    forwarded.code = request.code;
    forwarded.content = request.content;
    forwarded.encodedContent = request.encodedContent;
    forwarded.senderActor = senderActor;
    forwarded.serverTime = 1.0;  // a float64 takes the same bytes whatever its value
    forwarded.fromCache = true;
    forwarded.channel = request.channel;
    // An empty measurement means that the message cannot be encoded within the limits.
    if (MeasureMessage(AnyMessage(std::move(forwarded)), limits)) return std::nullopt;
    return Breach(ErrorCode::FrameTooLarge,
                  fmt::format("the forwarded event would not fit a frame of {} bytes", limits.maxFrameBytes));
}

RoomRuleResult CheckCacheRemoval(int32_t cachedBy, const RoomRuleContext& room) {
    if (cachedBy == room.senderActor || room.senderActor == room.masterActor) return std::nullopt;
    return Breach(ErrorCode::NotAllowed,
                  fmt::format("a cached event of actor {} is removed only by that actor or the master", cachedBy));
}

// Emptiness is tested first, so an empty write to actor -1 gives InvalidArgument, not
// ActorNotFound. An empty passwordMarkerKey switches the marker rule off.
RoomRuleResult CheckPropertyWriteContent(const SetProperties& request, std::string_view passwordMarkerKey) {
    if (request.properties.empty()) return Breach(ErrorCode::InvalidArgument, "nothing to write");
    if (request.targetActor < 0)
        return Breach(ErrorCode::ActorNotFound, fmt::format("no actor {} in the room", request.targetActor));
    // Contains looks at the key alone, so writing nil is refused as well; a merge would otherwise
    // remove the marker.
    if (request.targetActor == 0 && !passwordMarkerKey.empty() &&
        request.properties.Contains(HashKey(std::string(passwordMarkerKey))))
        return Breach(ErrorCode::NotAllowed, fmt::format("'{}' is kept by the server", passwordMarkerKey));
    // Negative actors have already returned, so this is a write to a player numbered 1 or above.
    if (request.targetActor != 0) return CheckClientPlayerProperties(request.properties);
    return std::nullopt;
}

RoomRuleResult CheckClientPlayerProperties(const Hashtable& properties) {
    if (!properties.Contains(HashKey(std::string(StaffRoleKey)))) return std::nullopt;
    return Breach(ErrorCode::NotAllowed, fmt::format("'{}' is set by a staff login only", StaffRoleKey));
}

// Erasing on an empty role matters: a role already in the table would otherwise stay with a
// session that has none.
void StampStaffRole(Hashtable& properties, const std::string& role) {
    if (role.empty())
        properties.Erase(HashKey(StaffRoleKey));
    else
        properties.Set(HashKey(StaffRoleKey), Value(role));
}

// The content goes first so that the server reports the same code as a client that checks content
// alone. An empty write to an absent actor 9 gives InvalidArgument on both sides.
RoomRuleResult CheckPropertyWrite(const SetProperties& request, const RoomRuleContext& room) {
    if (RoomRuleResult content = CheckPropertyWriteContent(request, room.passwordMarkerKey)) return content;
    if (request.targetActor != 0 && !room.IsPlayer(request.targetActor))
        return Breach(ErrorCode::ActorNotFound, fmt::format("no actor {} in the room", request.targetActor));
    return std::nullopt;
}

// An empty expected table passes, which makes the write unconditional. Types count too: an
// expected int32 5 does not match a stored int64 5.
RoomRuleResult CheckExpectedValues(const Hashtable& current, const Hashtable& expected) {
    if (current.Matches(expected)) return std::nullopt;
    return Breach(ErrorCode::CompareAndSetFailed, "an expected value did not match; nothing changed");
}

RoomRuleResult CheckPropertyTableSize(const Hashtable& table, size_t maxBytes, const CodecLimits& limits,
                                      std::string_view whose) {
    // The measurement is empty when the table breaks a codec limit, and that is refused just like
    // a table that is too large. A table of exactly maxBytes passes.
    const auto measured = MeasureValue(Value(table), limits);
    if (measured && *measured <= maxBytes) return std::nullopt;
    return Breach(ErrorCode::InvalidArgument, fmt::format("{} properties would exceed {} bytes", whose, maxBytes));
}

RoomRuleResult CheckSetMasterClient(const SetMasterClient& request, const RoomRuleContext& room) {
    // Only the master hands its role on: otherwise any player could take the room's authority.
    if (room.senderActor != room.masterActor)
        return Breach(ErrorCode::NotAllowed, "only the master client can pass the master role on");
    // IsActive and not IsPlayer: a slot kept for a rejoin has nobody present to act as master.
    if (!room.IsActive(request.newMasterActor))
        return Breach(ErrorCode::ActorNotFound, fmt::format("no active actor {} in the room", request.newMasterActor));
    return std::nullopt;
}

}  // namespace realtime
