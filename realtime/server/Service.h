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
    /// A descriptor that turns readable when requests arrive (see ServerTransport::waitHandle); -1: none.
    virtual int waitHandle() const { return -1; }
    /// The caller's clock time by which Poll has timed work to do (a deadline, left-over events); +infinity
    /// when nothing is scheduled. A loop waits on waitHandle() until then at most.
    virtual double nextDueSeconds() const = 0;
};

}  // namespace realtime
