#pragma once
#include <string_view>

namespace realtime {

/// A server the hv-server process runs: polled on every turn of its loop with the process clock and shut
/// down once at exit. The room server is one; the chat server is another.
class Service {
public:
    virtual ~Service() = default;
    /// A short name for logs ("rooms", "chat").
    virtual std::string_view serviceName() const = 0;
    /// Receives, handles and sends what is due at nowSeconds (monotonic seconds of the caller's clock).
    virtual void Poll(double nowSeconds) = 0;
    /// Tells every client and disconnects them cleanly; Poll does nothing afterwards.
    virtual void Shutdown() = 0;
};

}  // namespace realtime
