#pragma once
// Small records and enumerations of the scene layer: event codes, call targets, view synchronisation,
// and the information a remote-call handler or stream reader receives.
#include <cstdint>

#include "realtime/scene/NetworkPlayer.h"

namespace realtime {

class NetworkView;

/// The room event codes realtime/scene uses (200..255 are reserved for this layer; the game uses < 200). Their
/// contents are the payloads of ScenePayloads.h.
struct NetworkEventCodes {
    static constexpr uint8_t RemoteCall = 200;   // RemoteCallPayload
    static constexpr uint8_t StateStream = 201;  // StateStreamPayload of StreamRecordPayloads
    static constexpr uint8_t Instantiate = 202;  // InstantiationPayload
    static constexpr uint8_t Destroy = 203;      // DestroyPayload
};

/// Event channel of unreliable state streams (each event channel keeps its own sequence on the transport).
inline constexpr uint8_t StreamEventChannel = 1;
/// Scene views use fixed ids below this; instantiated views get actor * ViewIdsPerActor + n, n in 1..999.
inline constexpr int32_t ViewIdsPerActor = 1000;
/// The largest actor number whose view ids fit an int32.
inline constexpr int32_t MaxViewActor = 2147482;

/// Who runs a remote call.
enum class RpcTarget : uint8_t {
    All,                   // every client; the sender runs it at once, inside RPC()
    Others,                // every other client
    MasterClient,          // the master only (at once when the sender is the master)
    AllBuffered,           // as All, and kept in the room cache for later joiners
    OthersBuffered,        // as Others, and kept in the room cache
    AllViaServer,          // every client, the sender included, when the server's echo arrives (server order)
    AllBufferedViaServer,  // as AllViaServer, and kept in the room cache
    TeamViaServer,         // the sender and the players of its side ("Team" property), chosen by the server; never
                           // buffered
};
const char* ToString(RpcTarget target);

/// How a view's observed components are streamed.
enum class ViewSynchronization : uint8_t {
    Off,                 // nothing is streamed
    Unreliable,          // a record every serialization tick, unreliable and sequenced
    UnreliableOnChange,  // as Unreliable, but only when the record differs from the last one sent
    Reliable,            // reliable and ordered, only when the record differs from the last one sent
};
const char* ToString(ViewSynchronization mode);

/// What a remote-call handler or a stream reader learns about the message. `view` is valid during the call.
struct MessageInfo {
    NetworkPlayer sender;         // stamped by the server (the local player for local runs)
    double sentServerTime = 0.0;  // seconds of server time when it was sent
    NetworkView* view = nullptr;  // the view it arrived on

    /// The send time on the server clock, seconds.
    double timestamp() const { return sentServerTime; }
};

}  // namespace realtime
