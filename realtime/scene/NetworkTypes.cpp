/*
 * Turns call targets and view synchronisation modes into their enumerator names. The results are
 * string literals, so callers never free them.
 */
#include "realtime/scene/NetworkTypes.h"

namespace realtime {

const char* ToString(RpcTarget target) {
    switch (target) {
    case RpcTarget::All: return "All";
    case RpcTarget::Others: return "Others";
    case RpcTarget::MasterClient: return "MasterClient";
    case RpcTarget::AllBuffered: return "AllBuffered";
    case RpcTarget::OthersBuffered: return "OthersBuffered";
    case RpcTarget::AllViaServer: return "AllViaServer";
    case RpcTarget::AllBufferedViaServer: return "AllBufferedViaServer";
    case RpcTarget::TeamViaServer: return "TeamViaServer";
    }
    // Reached for a value outside the enumerators, such as 8 cast to RpcTarget. Without a default
    // case, compilers can warn when a new enumerator is not handled.
    return "?";
}

const char* ToString(ViewSynchronization mode) {
    switch (mode) {
    case ViewSynchronization::Off: return "Off";
    case ViewSynchronization::Unreliable: return "Unreliable";
    case ViewSynchronization::UnreliableOnChange: return "UnreliableOnChange";
    case ViewSynchronization::Reliable: return "Reliable";
    }
    return "?";
}

}  // namespace realtime
