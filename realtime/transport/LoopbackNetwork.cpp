/*
 * Simulates a lossy, delayed link in memory by giving each packet a due time when it is sent and
 * parking it in the target endpoint's inbox. Transports send through Transmit or TransmitTo, and
 * both end in Deliver, which draws the random outcome and computes the due time. The receiver
 * first moves its clock with Advance and then takes what has come due with Collect. Links join two
 * endpoints and keep ordering floors and loss counts per direction, and they are erased only after
 * both ends have released them. The endpoint clocks double as signs of life, which PeerLastHeard
 * reads to detect a silent peer.
 */
#include "realtime/transport/LoopbackNetwork.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace realtime {
namespace {

// A reliable packet is resent at most this many times; after that it is delivered (the simulated link
// gives up losing it), so even lossProbability 1 keeps reliable frames flowing.
constexpr int MaxRetransmits = 16;
// Floor for one resend delay. With zero latency and jitter, a lost reliable packet would otherwise
// arrive with no penalty at all.
constexpr double MinRetransmitSeconds = 0.01;
constexpr double MaxConditionSeconds = 60.0;

// The isfinite test is needed because NaN compares false against both bounds and would pass as
// valid. A lossProbability of 1.5 adds a message starting "lossProbability = 1.5: must be a
// probability in".
void CheckRange(std::vector<std::string>& problems, const char* field, double value, double low, double high,
                const char* unit) {
    if (!std::isfinite(value) || value < low || value > high)
        problems.push_back(fmt::format("{} = {}: must be {} in [{}, {}]", field, value, unit, low, high));
}

}  // namespace

// Gathers every failing field instead of stopping at the first, so callers can join them into one
// error. The seed is not checked, as any 64-bit value is accepted.
std::vector<std::string> LoopbackConditions::Validate() const {
    std::vector<std::string> problems;
    CheckRange(problems, "latencySeconds", latencySeconds, 0.0, MaxConditionSeconds, "seconds");
    CheckRange(problems, "jitterSeconds", jitterSeconds, 0.0, MaxConditionSeconds, "seconds");
    CheckRange(problems, "lossProbability", lossProbability, 0.0, 1.0, "a probability");
    CheckRange(problems, "duplicateProbability", duplicateProbability, 0.0, 1.0, "a probability");
    return problems;
}

Result<std::shared_ptr<LoopbackNetwork>> LoopbackNetwork::Create(const LoopbackConditions& conditions) {
    std::vector<std::string> problems = conditions.Validate();
    if (!problems.empty())
        return Result<std::shared_ptr<LoopbackNetwork>>::Fail(ErrorCode::InvalidConfig,
                                                              fmt::format("{}", fmt::join(problems, "; ")));
    // The constructor is private, so std::make_shared could not call it; the pointer is built here
    // instead.
    return std::shared_ptr<LoopbackNetwork>(new LoopbackNetwork(conditions));
}

LoopbackNetwork::LoopbackNetwork(const LoopbackConditions& conditions)
        : m_conditions(conditions), m_random(conditions.seed) {}

// A rejected set leaves the old conditions in force. Packets already in an inbox keep the due
// times they were given.
Result<void> LoopbackNetwork::SetConditions(const LoopbackConditions& conditions) {
    std::vector<std::string> problems = conditions.Validate();
    if (!problems.empty())
        return Result<void>::Fail(ErrorCode::InvalidConfig, fmt::format("{}", fmt::join(problems, "; ")));
    m_conditions = conditions;
    return Result<void>::Ok();
}

// Counts whatever still sits in an inbox, including duplicate copies and packets that are already
// due but not yet collected.
size_t LoopbackNetwork::packetsInFlight() const {
    size_t count = 0;
    for (const auto& [id, endpoint] : m_endpoints) count += endpoint.inbox.size();
    return count;
}

// Ids start at 1, which leaves 0 free for NewLink to mean that there is no server.
uint64_t LoopbackNetwork::AddEndpoint(std::string_view kind) {
    const uint64_t id = m_nextEndpoint++;
    Endpoint& endpoint = m_endpoints[id];
    endpoint.name = fmt::format("{}-{}", kind, id);
    // Starting at the network's time keeps a newcomer from looking silent. If the network is at
    // 100 s, a clock of 0 would read as 100 s without a Poll.
    endpoint.clock = m_now;
    return id;
}

// The entry stays in the map with alive set to false, so its name and last clock can still be
// looked up while Deliver refuses new packets for it. Packets waiting in its inbox are counted as
// undeliverable.
void LoopbackNetwork::RemoveEndpoint(uint64_t endpoint) {
    Unlisten(endpoint);
    auto it = m_endpoints.find(endpoint);
    if (it == m_endpoints.end()) return;
    it->second.alive = false;
    m_stats.undeliverable += it->second.inbox.size();
    it->second.inbox.clear();
    // Links still held by this end are released; their other ends time out or get the notices sent before.
    std::vector<uint64_t> held;
    // Ids are collected first because ReleaseLink may erase from m_links, which would invalidate
    // this loop's iterator.
    for (const auto& [id, link] : m_links)
        if ((link.client == endpoint && !link.clientReleased) || (link.server == endpoint && !link.serverReleased))
            held.push_back(id);
    for (uint64_t id : held) ReleaseLink(id, endpoint);
}

// Listening again on an address the endpoint already holds succeeds and changes nothing. One
// endpoint may hold several addresses, and Unlisten drops them all.
Result<void> LoopbackNetwork::Listen(uint64_t endpoint, std::string_view address) {
    if (address.empty()) return Result<void>::Fail(ErrorCode::InvalidArgument, "empty loopback address");
    auto it = m_listeners.find(address);
    if (it != m_listeners.end() && it->second != endpoint)
        return Result<void>::Fail(ErrorCode::TransportError,
                                  fmt::format("loopback address '{}' is already in use", address));
    m_listeners.emplace(std::string(address), endpoint);
    return Result<void>::Ok();
}

void LoopbackNetwork::Unlisten(uint64_t endpoint) {
    std::erase_if(m_listeners, [endpoint](const auto& entry) { return entry.second == endpoint; });
}

std::optional<uint64_t> LoopbackNetwork::FindListener(std::string_view address) const {
    auto it = m_listeners.find(address);
    if (it == m_listeners.end()) return std::nullopt;
    return it->second;
}

std::string LoopbackNetwork::endpointName(uint64_t endpoint) const {
    auto it = m_endpoints.find(endpoint);
    return it == m_endpoints.end() ? std::string() : it->second.name;
}

// Non-finite times are ignored; an accepted infinity would pin the clock for good, since it never
// moves back. The endpoint must exist, or at() throws.
double LoopbackNetwork::Advance(uint64_t endpoint, double nowSeconds) {
    Endpoint& e = m_endpoints.at(endpoint);
    if (std::isfinite(nowSeconds) && nowSeconds > e.clock) e.clock = nowSeconds;
    // Network time follows the furthest clock, so an endpoint that lags gets back a value below
    // m_now.
    m_now = std::max(m_now, e.clock);
    return e.clock;
}

double LoopbackNetwork::lastAlive(uint64_t endpoint) const {
    auto it = m_endpoints.find(endpoint);
    return it == m_endpoints.end() ? 0.0 : it->second.clock;
}

// The inbox is sorted by due time and then send order, so the first entry that is not yet due ends
// the scan. Entries beyond the limit stay for a later call. Segments are appended, so out is not
// cleared here.
void LoopbackNetwork::Collect(uint64_t endpoint, size_t limit, std::vector<LoopbackSegment>& out) {
    Endpoint& e = m_endpoints.at(endpoint);
    size_t taken = 0;
    while (!e.inbox.empty() && taken < limit) {
        auto first = e.inbox.begin();
        if (first->first.first > e.clock) break;
        out.push_back(std::move(first->second));
        e.inbox.erase(first);
        ++taken;
        ++m_stats.packetsDelivered;
    }
}

uint64_t LoopbackNetwork::NewLink(uint64_t client, std::optional<uint64_t> server) {
    const uint64_t id = m_nextLink++;
    Link& link = m_links[id];
    link.client = client;
    link.server = server.value_or(0);
    // With no server to let go, that side counts as released from the start, and the client's
    // release alone erases the link.
    link.serverReleased = !server.has_value();
    return id;
}

double LoopbackNetwork::RetransmitDelay() const {
    return std::max(2.0 * m_conditions.latencySeconds + m_conditions.jitterSeconds, MinRetransmitSeconds);
}

// A link that both ends have released no longer exists, so the packet is counted as sent and
// undeliverable, without any random draw.
void LoopbackNetwork::Transmit(uint64_t from, LoopbackSegment segment, LoopbackSendMode mode) {
    auto it = m_links.find(segment.link);
    if (it == m_links.end()) {
        ++m_stats.packetsSent;
        ++m_stats.undeliverable;
        return;
    }
    Link& link = it->second;
    // A sender that is not the link's client is taken to be its server, so from must be one of the
    // two ends.
    const bool fromClient = link.client == from;
    Deliver(fromClient ? &link.toServer : &link.toClient, from, fromClient ? link.server : link.client,
            std::move(segment), mode);
}

// The null direction means no ordering floors and no link statistics, but delay, loss, resends and
// duplication still apply.
void LoopbackNetwork::TransmitTo(uint64_t from, uint64_t to, LoopbackSegment segment, LoopbackSendMode mode) {
    Deliver(nullptr, from, to, std::move(segment), mode);
}

// Settles a packet's whole fate at send time: draw the outcome, drop or delay it, raise its due
// time to the ordering floors, then queue it. A null direction skips the floors and the per-link
// counts.
void LoopbackNetwork::Deliver(Direction* direction, uint64_t from, uint64_t to, LoopbackSegment segment,
                              LoopbackSendMode mode) {
    ++m_stats.packetsSent;
    // The draws are made for every packet, whatever their outcome, so one outcome never shifts the others.
    const double sendTime = m_now;
    double delay = m_conditions.latencySeconds + m_conditions.jitterSeconds * m_random.NextUnit();
    bool lost = m_random.Chance(m_conditions.lossProbability);
    const bool duplicated = m_random.Chance(m_conditions.duplicateProbability);
    const double copyDelay = m_conditions.jitterSeconds * m_random.NextUnit();

    auto target = m_endpoints.find(to);
    if (target == m_endpoints.end() || !target->second.alive) {
        ++m_stats.undeliverable;
        return;
    }
    const bool lossy = mode == LoopbackSendMode::Unreliable || mode == LoopbackSendMode::Notice;
    if (direction) ++direction->attempts;
    if (lossy && lost) {
        ++m_stats.packetsLost;
        if (direction) ++direction->lost;
        return;
    }
    // Each loss of a reliable packet becomes extra delay. Lost once and then through gives 2
    // attempts and 1 loss; at lossProbability 1 the packet arrives after 16 resends, 0.16 s late
    // when each costs 0.01 s.
    for (int resend = 0; !lossy && lost && resend < MaxRetransmits; ++resend) {
        ++m_stats.retransmissions;
        if (direction) {
            ++direction->lost;
            ++direction->attempts;
        }
        delay += RetransmitDelay();
        lost = m_random.Chance(m_conditions.lossProbability);
    }

    double due = sendTime + delay;
    if (direction) {
        switch (mode) {
        case LoopbackSendMode::Ordered:
            // Waits for the latest due time so far in this direction. If the draw gives 1.05 but
            // an earlier packet is due at 1.20, this one also gets 1.20, and the send order in the
            // inbox key puts it second. The new controlFloor then holds back later reliable and
            // unreliable packets.
            due = std::max(due, direction->maxDue);
            direction->controlFloor = due;
            break;
        case LoopbackSendMode::Reliable: {
            if (direction->channelFloor.size() <= segment.channel)
                direction->channelFloor.resize(segment.channel + 1u, 0.0);
            // Channels wait only for their own predecessors and the last ordered segment, so a
            // resend on one channel does not stall another.
            due = std::max({due, direction->controlFloor, direction->channelFloor[segment.channel]});
            direction->channelFloor[segment.channel] = due;
            break;
        }
        case LoopbackSendMode::Unreliable: due = std::max(due, direction->controlFloor); break;
        case LoopbackSendMode::Notice: break;
        }
        direction->maxDue = std::max(direction->maxDue, due);
        const double observed = due - sendTime;
        // Moving average with weight 1/8 for the new sample: 0.10 smoothed and 0.18 observed give
        // 0.11. The first sample is taken as is, so the average does not climb from zero. Time
        // spent on resends and floors is included.
        direction->smoothedDelay = direction->hasDelay ? 0.875 * direction->smoothedDelay + 0.125 * observed : observed;
        direction->hasDelay = true;
    }

    segment.from = from;
    segment.sentAt = sendTime;
    segment.dueAt = due;
    auto& inbox = target->second.inbox;
    if (duplicated) {
        ++m_stats.duplicates;
        // Copied before the original is moved into the inbox. The copy's extra delay is never
        // negative and its send order is higher, so it sorts after the original.
        LoopbackSegment copy = segment;
        copy.dueAt = due + copyDelay;
        inbox.emplace(std::make_pair(due, m_sendOrder++), std::move(segment));
        inbox.emplace(std::make_pair(copy.dueAt, m_sendOrder++), std::move(copy));
    } else {
        inbox.emplace(std::make_pair(due, m_sendOrder++), std::move(segment));
    }
}

void LoopbackNetwork::BreakLink(uint64_t link) {
    auto it = m_links.find(link);
    if (it != m_links.end()) it->second.broken = true;
}

// An erased link reports false, so callers learn of a break only while the link still exists.
bool LoopbackNetwork::isLinkBroken(uint64_t link) const {
    auto it = m_links.find(link);
    return it != m_links.end() && it->second.broken;
}

// The flags make a repeated release harmless and preserve the time of the first one. After the
// erase, the reference l is dangling.
void LoopbackNetwork::ReleaseLink(uint64_t link, uint64_t endpoint) {
    auto it = m_links.find(link);
    if (it == m_links.end()) return;
    Link& l = it->second;
    if (l.client == endpoint && !l.clientReleased) {
        l.clientReleased = true;
        l.clientReleasedAt = m_now;
    }
    if (l.server == endpoint && !l.serverReleased) {
        l.serverReleased = true;
        l.serverReleasedAt = m_now;
    }
    if (it->second.clientReleased && it->second.serverReleased) m_links.erase(it);
}

// Takes the earlier of the peer's last Poll and its release. A peer still polling at 12 that let
// go at 9 is reported as 9, so its silence grows even though its endpoint is alive. An unknown
// link reports the current time and so never looks silent.
double LoopbackNetwork::PeerLastHeard(uint64_t link, uint64_t endpoint) const {
    auto it = m_links.find(link);
    if (it == m_links.end()) return m_now;
    const Link& l = it->second;
    const bool isClient = l.client == endpoint;
    const double alive = lastAlive(isClient ? l.server : l.client);
    const bool released = isClient ? l.serverReleased : l.clientReleased;
    const double releasedAt = isClient ? l.serverReleasedAt : l.clientReleasedAt;
    return released ? std::min(alive, releasedAt) : alive;
}

// A direction with no traffic yet uses its expected delay, latency plus half the jitter: 0.05 and
// 0.02 give 0.06 each way, a round trip of 0.12. Without the link, lossRatio is left as the caller
// passed it.
void LoopbackNetwork::FillLinkStats(uint64_t link, uint64_t endpoint, TransportStats& stats) const {
    auto it = m_links.find(link);
    const double idleDelay = m_conditions.latencySeconds + 0.5 * m_conditions.jitterSeconds;
    if (it == m_links.end()) {
        stats.roundTripSeconds = 2.0 * idleDelay;
        return;
    }
    const bool isClient = it->second.client == endpoint;
    const Direction& out = isClient ? it->second.toServer : it->second.toClient;
    const Direction& in = isClient ? it->second.toClient : it->second.toServer;
    stats.roundTripSeconds =
            (out.hasDelay ? out.smoothedDelay : idleDelay) + (in.hasDelay ? in.smoothedDelay : idleDelay);
    // Covers only the direction this end sends in; 3 losses in 20 attempts give 0.15. The test
    // avoids dividing by zero before the first send.
    stats.lossRatio = out.attempts ? static_cast<double>(out.lost) / static_cast<double>(out.attempts) : 0.0;
}

}  // namespace realtime
