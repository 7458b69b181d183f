#pragma once
#include <string>
#include <vector>

#include "realtime/protocol/Value.h"

namespace realtime {

/// A public-channel message published on another chat server of the cluster.
struct RelayedChat {
    std::string appVersion;
    std::string channel;
    std::string sender;  // user id, stamped by the server it was published on
    Value message;
};

/// Carries public-channel messages between the chat servers of a cluster. Calls return at once; what other
/// servers published is taken on a later poll. A server never gets its own messages back.
class ChatRelay {
public:
    virtual ~ChatRelay() = default;
    virtual void Publish(const std::string& appVersion, const std::string& channel, const std::string& sender,
                         const Value& message) = 0;
    /// Messages of other servers that have arrived since the last call, in arrival order.
    virtual std::vector<RelayedChat> TakeIncoming() = 0;
};

}  // namespace realtime
