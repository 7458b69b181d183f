#pragma once
// Server metrics in the Prometheus text format over HTTP ("GET /metrics"), for operators to scrape.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "realtime/protocol/Result.h"
#include "realtime/server/ServerStats.h"
#include "realtime/server/chat/ChatServerStats.h"

namespace realtime {

/// The metrics of one hv-server process. The server thread hands in copies of its counters with Publish; the
/// HTTP server (a thread of its own) answers scrapes from what was last published and never reads server state.
class MetricsExporter {
public:
    /// Listens on "address:port" (port 0: a free port the system picks, see port()); fails with InvalidConfig
    /// when the address cannot be bound.
    static Result<std::unique_ptr<MetricsExporter>> Start(const std::string& address, uint16_t port);
    ~MetricsExporter();
    MetricsExporter(const MetricsExporter&) = delete;
    MetricsExporter& operator=(const MetricsExporter&) = delete;

    /// The port scrapes are answered on.
    uint16_t port() const { return m_port; }
    /// Sets every metric from the room service's counters, the chat service's (when it runs) and the process's
    /// CPU time, seconds. Call it from the thread that owns the services, every second or so.
    void Publish(const ServerStats& rooms, const std::optional<ChatServerStats>& chat, double cpuSeconds);

    /// CPU time this process has used, user and system, seconds.
    static double ProcessCpuSeconds();

private:
    struct Metrics;
    MetricsExporter() = default;

    std::unique_ptr<Metrics> m_metrics;
    uint16_t m_port = 0;
};

}  // namespace realtime
