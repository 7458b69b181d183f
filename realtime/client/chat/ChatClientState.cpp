/*
 * Clears the three per-session maps, which invalidates pointers to their channels.
 */
#include "realtime/client/chat/ChatClientState.h"

namespace realtime {

void ChatClientState::ResetSession() {
    publicChannels.clear();
    privateChannels.clear();
    friendStatus.clear();
}

}  // namespace realtime
