#pragma once
#include <cstdint>

namespace realtime {

/// Why a transport connection ended (or never started), as seen by the end that reports it.
enum class DisconnectReason : uint8_t {
    LocalRequest,    // this end called Disconnect, DisconnectNow or Stop
    RemoteRequest,   // the other end asked to disconnect
    Timeout,         // the other end stopped answering, or never answered a connect
    Refused,         // the other end refused the connection (incompatible transport settings)
    ServerFull,      // the server had no free peer slot
    ServerShutdown,  // the server stopped listening
    TransportError,  // the local socket failed
};

/// The enumerator's name, or "?" for a number that is not a known reason.
const char* ToString(DisconnectReason reason);

}  // namespace realtime
