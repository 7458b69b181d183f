/*
 * Turns snapshots of the server's statistics into Prometheus gauges and counters and serves them
 * over HTTP. Start builds the metrics, opens the HTTP listener and then registers the registry
 * with it. Publish overwrites gauges and lifts counters to the totals it is given, so it can be
 * repeated at any interval. The registry is shared by the publishing thread and the HTTP thread,
 * and the destructor stops the listener before that shared state goes.
 */
#include "realtime/server/MetricsExporter.h"

#include <sys/resource.h>

#include <exception>

#include <fmt/format.h>
#include <prometheus/counter.h>
#include <prometheus/exposer.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/registry.h>

namespace realtime {
namespace {

using prometheus::Counter;
using prometheus::Family;
using prometheus::Gauge;

// The returned family belongs to the registry, so the reference holds only while the registry
// lives.
Family<Gauge>& GaugeFamily(prometheus::Registry& registry, const char* name, const char* help) {
    return prometheus::BuildGauge().Name(name).Help(help).Register(registry);
}

Family<Counter>& CounterFamily(prometheus::Registry& registry, const char* name, const char* help) {
    return prometheus::BuildCounter().Name(name).Help(help).Register(registry);
}

// The services' counters only grow: a counter is moved up to the total it reports.
void RaiseTo(Counter& counter, double total) {
    // A counter at 100 given a total of 130 grows by 30; given 90 it stays at 100 until the total
    // passes that. Reading and incrementing are separate steps, so two threads publishing at once
    // could add the same difference twice.
    if (total > counter.Value()) counter.Increment(total - counter.Value());
}

// For example, tv_sec 2 with tv_usec 500000 gives 2.5.
double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

}  // namespace

// Families are thread-safe: the publishing thread sets values while the HTTP thread collects them.
struct MetricsExporter::Metrics {
    // Must stay the first member: members are initialised in declaration order, and each family
    // below is registered here while the struct is built. It is a shared_ptr because the exposer
    // takes its collectables as weak pointers.
    std::shared_ptr<prometheus::Registry> registry = std::make_shared<prometheus::Registry>();
    Family<Gauge>& rooms = GaugeFamily(*registry, "hv_rooms", "Rooms alive");
    Family<Gauge>& players = GaugeFamily(*registry, "hv_players", "Players, by where they are (rooms, lobbies)");
    Family<Gauge>& sessions = GaugeFamily(*registry, "hv_sessions", "Logged-in sessions, by service");
    Family<Gauge>& peers = GaugeFamily(*registry, "hv_connected_peers", "Transport connections, by service");
    Family<Gauge>& chatChannels = GaugeFamily(*registry, "hv_chat_channels", "Public chat channels alive");
    Family<Counter>& messagesIn = CounterFamily(*registry, "hv_messages_received_total", "Frames received");
    Family<Counter>& messagesOut =
            CounterFamily(*registry, "hv_messages_sent_total", "Frames sent (a broadcast counts once per receiver)");
    Family<Counter>& bytesIn = CounterFamily(*registry, "hv_received_bytes_total", "Bytes of frames received");
    Family<Counter>& bytesOut = CounterFamily(*registry, "hv_sent_bytes_total", "Bytes of frames sent");
    Family<Counter>& dropped =
            CounterFamily(*registry, "hv_unreliable_dropped_total", "Unreliable frames queued but dropped unsent");
    Family<Counter>& sendFailures =
            CounterFamily(*registry, "hv_send_failures_total", "Frames that could not be encoded or queued");
    Family<Counter>& refusals = CounterFamily(*registry, "hv_refusals_total", "Requests refused, by cause");
    Family<Counter>& malformed = CounterFamily(*registry, "hv_malformed_frames_total", "Frames that did not decode");
    Family<Counter>& peersDropped =
            CounterFamily(*registry, "hv_peers_dropped_total", "Peers disconnected for abuse (rate, flood, malformed)");
    Family<Counter>& peersTimedOut =
            CounterFamily(*registry, "hv_peers_timed_out_total", "Peers that timed out or never logged in");
    Family<Counter>& roomsCreated = CounterFamily(*registry, "hv_rooms_created_total", "Rooms created");
    Family<Counter>& roomsRemoved = CounterFamily(*registry, "hv_rooms_removed_total", "Rooms removed");
    Family<Counter>& staffLogins = CounterFamily(*registry, "hv_staff_logins_total", "Staff logins, by result");
    Family<Counter>& staffRoleWrites = CounterFamily(*registry, "hv_staff_role_writes_refused_total",
                                                     "Client writes of the staff role property refused");
    Family<Counter>& cpu = CounterFamily(*registry, "process_cpu_seconds_total", "CPU time used, user and system");
    // Null until Start creates it. Being the last member, it is also destroyed first, ahead of the
    // registry.
    std::unique_ptr<prometheus::Exposer> exposer;

    void PublishTraffic(const char* service, const PeerTrafficStats& traffic) {
        // The label keeps the room and chat services as separate series within the same families.
        // Add returns the existing series when the labels are already known, so each call reaches
        // the same counters as the one before.
        const prometheus::Labels labels{{"service", service}};
        RaiseTo(messagesIn.Add(labels), static_cast<double>(traffic.messagesIn));
        RaiseTo(messagesOut.Add(labels), static_cast<double>(traffic.messagesOut));
        RaiseTo(bytesIn.Add(labels), static_cast<double>(traffic.bytesIn));
        RaiseTo(bytesOut.Add(labels), static_cast<double>(traffic.bytesOut));
        RaiseTo(dropped.Add(labels), static_cast<double>(traffic.unreliableDropped));
        RaiseTo(sendFailures.Add(labels), static_cast<double>(traffic.sendFailures));
        RaiseTo(malformed.Add(labels), static_cast<double>(traffic.malformedFrames));
        RaiseTo(peersDropped.Add(labels), static_cast<double>(traffic.peersDropped));
        RaiseTo(peersTimedOut.Add(labels), static_cast<double>(traffic.peersTimedOut));
        // A cause gets its series when its code first turns up in the map; until then a scrape
        // doesn't list it.
        for (const auto& [code, count] : traffic.refusedByReason)
            RaiseTo(refusals.Add({{"service", service}, {"cause", ToString(code)}}), static_cast<double>(count));
    }
};

// When listening fails, the half-built exporter is destroyed on return, and resetting its still
// null exposer does nothing.
Result<std::unique_ptr<MetricsExporter>> MetricsExporter::Start(const std::string& address, uint16_t port) {
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<MetricsExporter> exporter(new MetricsExporter());
    exporter->m_metrics = std::make_unique<Metrics>();
    Metrics& metrics = *exporter->m_metrics;
    const std::string endpoint = fmt::format("{}:{}", address, port);
    // The Exposer constructor reports a failed bind by throwing; the exception is turned into a
    // Result here so that callers handle one kind of failure.
    try {
        // One HTTP thread is plenty for a scraper or two.
        metrics.exposer = std::make_unique<prometheus::Exposer>(endpoint, 1);
    } catch (const std::exception& e) {
        return Result<std::unique_ptr<MetricsExporter>>::Fail(
                ErrorCode::InvalidConfig, fmt::format("metrics: cannot listen on {}: {}", endpoint, e.what()));
    }
    // The exposer keeps only a weak reference, so the registry lives on through Metrics alone.
    metrics.exposer->RegisterCollectable(metrics.registry);
    // With port 0 the system's choice is known only after binding, so the exposer is asked. The
    // requested port stands in if it lists none.
    const std::vector<int> ports = metrics.exposer->GetListeningPorts();
    exporter->m_port = ports.empty() ? port : static_cast<uint16_t>(ports.front());
    return exporter;
}

// Defined here because the header only declares Metrics, and the unique_ptr needs the complete
// type to delete it.
MetricsExporter::~MetricsExporter() {
    // The HTTP thread stops before the metrics it reads go.
    if (m_metrics) m_metrics->exposer.reset();
}

// Gauges are set and may fall; counters go through RaiseTo and may not. The values are written one
// by one, so a scrape during the call can see some new values beside older ones.
void MetricsExporter::Publish(const ServerStats& rooms, const std::optional<ChatServerStats>& chat, double cpuSeconds) {
    Metrics& m = *m_metrics;
    m.rooms.Add({}).Set(static_cast<double>(rooms.rooms));
    m.players.Add({{"where", "rooms"}}).Set(static_cast<double>(rooms.playersInRooms));
    m.players.Add({{"where", "lobbies"}}).Set(static_cast<double>(rooms.playersInLobbies));
    m.sessions.Add({{"service", "rooms"}}).Set(static_cast<double>(rooms.sessions));
    m.peers.Add({{"service", "rooms"}}).Set(static_cast<double>(rooms.connectedPeers));
    m.PublishTraffic("rooms", rooms.traffic);
    RaiseTo(m.roomsCreated.Add({}), static_cast<double>(rooms.roomsCreated));
    RaiseTo(m.roomsRemoved.Add({}), static_cast<double>(rooms.roomsRemoved));
    RaiseTo(m.staffLogins.Add({{"result", "accepted"}}), static_cast<double>(rooms.staffLoginsAccepted));
    RaiseTo(m.staffLogins.Add({{"result", "refused"}}), static_cast<double>(rooms.staffLoginsRefused));
    RaiseTo(m.staffLogins.Add({{"result", "rate_limited"}}), static_cast<double>(rooms.staffLoginsRateLimited));
    RaiseTo(m.staffRoleWrites.Add({}), static_cast<double>(rooms.staffRoleWritesRefused));
    // Without chat statistics the chat series are left alone: absent if never published, otherwise
    // still showing their last values.
    if (chat) {
        m.sessions.Add({{"service", "chat"}}).Set(static_cast<double>(chat->users));
        m.peers.Add({{"service", "chat"}}).Set(static_cast<double>(chat->connectedPeers));
        m.chatChannels.Add({}).Set(static_cast<double>(chat->channels));
        m.PublishTraffic("chat", chat->traffic);
    }
    RaiseTo(m.cpu.Add({}), cpuSeconds);
}

// Covers all threads of the process: 1.25 s in user mode and 0.5 s in the kernel give 1.75. A
// failed query gives 0.0, which leaves a counter already above zero unchanged when passed to
// Publish.
double MetricsExporter::ProcessCpuSeconds() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0.0;
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

}  // namespace realtime
