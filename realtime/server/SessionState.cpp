/*
 * Names session states as text; a value outside the enum passes the switch and gives "?".
 */
#include "realtime/server/SessionState.h"

namespace realtime {

const char* ToString(SessionState state) {
    switch (state) {
    case SessionState::AwaitingConnect: return "AwaitingConnect";
    case SessionState::Active: return "Active";
    case SessionState::Closing: return "Closing";
    }
    return "?";
}

}  // namespace realtime
