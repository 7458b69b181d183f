#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "realtime/protocol/Result.h"
#include "realtime/transport/LoopbackRandom.h"
#include "realtime/transport/LoopbackSegment.h"

namespace realtime {

/// The bad network a loopback run simulates. Everything random is drawn from one generator seeded by seed,
/// in send order, so the same sends at the same times give the same deliveries.
struct LoopbackConditions {
    uint64_t seed = 1;
    /// One-way delay of every packet, seconds.
    double latencySeconds = 0.0;
    /// Extra one-way delay, uniform in [0, jitterSeconds), seconds.
    double jitterSeconds = 0.0;
    /// Chance that a packet is lost, 0..1. Unreliable frames vanish; reliable ones arrive later instead, one
    /// retransmission delay (2 x latency + jitter, at least 10 ms) per loss, and stay in order.
    double lossProbability = 0.0;
    /// Chance that a packet arrives twice, 0..1 (the receiving transport drops the copy).
    double duplicateProbability = 0.0;

    /// Each problem as "field = value: rule"; empty when usable.
    std::vector<std::string> Validate() const;
};

/// What the network did with the packets handed to it.
struct LoopbackNetworkStats {
    uint64_t packetsSent = 0;       // handed to the network
    uint64_t packetsDelivered = 0;  // collected by a receiving end (copies included)
    uint64_t packetsLost = 0;       // unreliable packets that vanished
    uint64_t retransmissions = 0;   // simulated resends of reliable packets
    uint64_t duplicates = 0;        // extra copies made
    uint64_t undeliverable = 0;     // addressed to nobody (no listener, or the end had gone)
};

/// An in-process network for tests, the harness and embedded servers: a server transport and any number of
/// client transports share one (by shared_ptr, so the network outlives them all). Deterministic: packets are
/// delivered at the receiver's Poll once its clock reaches their due time, ties in send order.
/// All ends of one network must be polled with the same clock (seconds).
///
/// A transport whose Poll has not run for peerTimeoutSeconds counts as gone: the other end disconnects it with
/// Timeout, as a real network would once keep-alives stop. So does an end that dropped the connection without
/// its notice arriving (an immediate disconnect on a lossy network).
class LoopbackNetwork {
public:
    /// InvalidConfig when the conditions are unusable.
    static Result<std::shared_ptr<LoopbackNetwork>> Create(const LoopbackConditions& conditions = {});

    LoopbackNetwork(const LoopbackNetwork&) = delete;
    LoopbackNetwork& operator=(const LoopbackNetwork&) = delete;

    /// Changes the conditions for packets sent from now on; the generator keeps its state (the seed is only
    /// used by Create).
    Result<void> SetConditions(const LoopbackConditions& conditions);
    const LoopbackConditions& conditions() const { return m_conditions; }
    const LoopbackNetworkStats& stats() const { return m_stats; }
    /// The latest clock any end has polled with, seconds.
    double now() const { return m_now; }
    /// Packets still on their way.
    size_t packetsInFlight() const;

private:
    friend class LoopbackServerTransport;
    friend class LoopbackClientTransport;

    struct Direction {
        double controlFloor = 0.0;  // due time of the last ordered segment
        double maxDue = 0.0;
        std::vector<double> channelFloor;
        uint64_t attempts = 0;
        uint64_t lost = 0;
        double smoothedDelay = 0.0;
        bool hasDelay = false;
    };
    struct Link {
        uint64_t client = 0;
        uint64_t server = 0;
        bool broken = false;
        bool clientReleased = false;
        bool serverReleased = false;
        double clientReleasedAt = 0.0;  // seconds; an end that has let go answers nothing from then on
        double serverReleasedAt = 0.0;
        Direction toServer;
        Direction toClient;
    };
    struct Endpoint {
        std::string name;
        bool alive = true;
        double clock = 0.0;                                            // the now of its last Poll
        std::map<std::pair<double, uint64_t>, LoopbackSegment> inbox;  // by (due time, send order)
    };

    explicit LoopbackNetwork(const LoopbackConditions& conditions);

    // The transports' side.
    uint64_t AddEndpoint(std::string_view kind);
    void RemoveEndpoint(uint64_t endpoint);
    Result<void> Listen(uint64_t endpoint, std::string_view address);
    void Unlisten(uint64_t endpoint);
    std::optional<uint64_t> FindListener(std::string_view address) const;
    std::string endpointName(uint64_t endpoint) const;
    /// Moves the endpoint's clock to nowSeconds (never back) and returns it.
    double Advance(uint64_t endpoint, double nowSeconds);
    /// The clock of the endpoint's last Poll (frozen once it has gone).
    double lastAlive(uint64_t endpoint) const;
    /// Appends up to limit segments due at the endpoint's clock, in due order.
    void Collect(uint64_t endpoint, size_t limit, std::vector<LoopbackSegment>& out);

    /// A new connection from a client endpoint to the server endpoint (nullopt: nobody listens there).
    uint64_t NewLink(uint64_t client, std::optional<uint64_t> server);
    /// Sends a segment on a link from one of its ends to the other.
    void Transmit(uint64_t from, LoopbackSegment segment, LoopbackSendMode mode);
    /// Sends a segment to an endpoint outside any live link (answers to stale or refused connects).
    void TransmitTo(uint64_t from, uint64_t to, LoopbackSegment segment, LoopbackSendMode mode);
    /// Marks a link dead (one end timed it out); the other end sees it at its next Poll.
    void BreakLink(uint64_t link);
    bool isLinkBroken(uint64_t link) const;
    /// One end is done with the link; it is forgotten once both are.
    void ReleaseLink(uint64_t link, uint64_t endpoint);
    /// When the other end of the link was last heard of: its last Poll, or when it let go of the link.
    double PeerLastHeard(uint64_t link, uint64_t endpoint) const;
    /// Round trip and loss estimate of a link as seen from one end.
    void FillLinkStats(uint64_t link, uint64_t endpoint, TransportStats& stats) const;

    void Deliver(Direction* direction, uint64_t from, uint64_t to, LoopbackSegment segment, LoopbackSendMode mode);
    double RetransmitDelay() const;

    LoopbackConditions m_conditions;
    LoopbackRandom m_random;
    LoopbackNetworkStats m_stats;
    double m_now = 0.0;
    uint64_t m_nextEndpoint = 1;
    uint64_t m_nextLink = 1;
    uint64_t m_sendOrder = 0;
    std::map<uint64_t, Endpoint> m_endpoints;
    std::map<std::string, uint64_t, std::less<>> m_listeners;
    std::map<uint64_t, Link> m_links;
};

}  // namespace realtime
