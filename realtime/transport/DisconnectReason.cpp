/*
 * Gives each disconnect reason its enumerator's spelling as a string literal, which callers can
 * keep and must not free.
 */
#include "realtime/transport/DisconnectReason.h"

namespace realtime {

const char* ToString(DisconnectReason reason) {
    switch (reason) {
    case DisconnectReason::LocalRequest: return "LocalRequest";
    case DisconnectReason::RemoteRequest: return "RemoteRequest";
    case DisconnectReason::Timeout: return "Timeout";
    case DisconnectReason::Refused: return "Refused";
    case DisconnectReason::ServerFull: return "ServerFull";
    case DisconnectReason::ServerShutdown: return "ServerShutdown";
    case DisconnectReason::TransportError: return "TransportError";
    }
    // Reached when the value, such as a cast number, matches no case.
    return "?";
}

}  // namespace realtime
