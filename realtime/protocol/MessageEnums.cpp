/*
 * Gives the matchmaking, receiver, caching and disconnect enums their names, and derives from
 * those names which numbers are valid. Each IsValid asks ToString and refuses the value when the
 * answer is "?". One switch per enum thus decides both, and CheckEnum in the field visitors relies
 * on the result.
 */
#include <cstring>

#include "realtime/protocol/MessagesErrors.h"
#include "realtime/protocol/MessagesEvents.h"
#include "realtime/protocol/MessagesRoom.h"

namespace realtime {

const char* ToString(MatchmakingMode mode) {
    switch (mode) {
    case MatchmakingMode::FillRoom: return "FillRoom";
    case MatchmakingMode::SerialMatching: return "SerialMatching";
    case MatchmakingMode::RandomMatching: return "RandomMatching";
    }
    // Placed after the switch and not in a default case, so compilers can still warn about an
    // enumerator without a case.
    return "?";
}
// Compares the text, since equal literals need not share an address. A new enumerator without a
// case above would be refused as invalid.
bool IsValid(MatchmakingMode mode) { return std::strcmp(ToString(mode), "?") != 0; }

const char* ToString(ReceiverGroup group) {
    switch (group) {
    case ReceiverGroup::Others: return "Others";
    case ReceiverGroup::All: return "All";
    case ReceiverGroup::MasterClient: return "MasterClient";
    case ReceiverGroup::SameTeam: return "SameTeam";
    }
    return "?";
}
bool IsValid(ReceiverGroup group) { return std::strcmp(ToString(group), "?") != 0; }

const char* ToString(EventCaching caching) {
    switch (caching) {
    case EventCaching::DoNotCache: return "DoNotCache";
    case EventCaching::AddToRoomCache: return "AddToRoomCache";
    case EventCaching::AddToRoomCacheGlobal: return "AddToRoomCacheGlobal";
    case EventCaching::RemoveFromRoomCache: return "RemoveFromRoomCache";
    case EventCaching::RemoveFromCacheForActorsLeft: return "RemoveFromCacheForActorsLeft";
    }
    return "?";
}
bool IsValid(EventCaching caching) { return std::strcmp(ToString(caching), "?") != 0; }

const char* ToString(DisconnectCause cause) {
    switch (cause) {
    case DisconnectCause::None: return "None";
    case DisconnectCause::ClientRequest: return "ClientRequest";
    case DisconnectCause::ServerShutdown: return "ServerShutdown";
    case DisconnectCause::Timeout: return "Timeout";
    case DisconnectCause::ProtocolViolation: return "ProtocolViolation";
    case DisconnectCause::RateLimited: return "RateLimited";
    case DisconnectCause::ProtocolVersionMismatch: return "ProtocolVersionMismatch";
    case DisconnectCause::ServerFull: return "ServerFull";
    case DisconnectCause::UserIdTaken: return "UserIdTaken";
    case DisconnectCause::AuthenticationFailed: return "AuthenticationFailed";
    case DisconnectCause::TransportError: return "TransportError";
    case DisconnectCause::ConnectFailed: return "ConnectFailed";
    }
    return "?";
}
// None has a name, so it counts as valid and can be sent as a cause.
bool IsValid(DisconnectCause cause) { return std::strcmp(ToString(cause), "?") != 0; }

}  // namespace realtime
