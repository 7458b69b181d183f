/*
 * Builds frames that carry a number and runs a loopback server with its clients in one thread on
 * simulated time. The rig creates the network and starts the server first, then AddClient joins
 * clients to the same network. Step advances the clock and polls each side, appending to event
 * logs that the rig itself does not clear. The query helpers filter those logs, and Numbers turns
 * the received frames back into a list that can be compared with Range.
 */
#pragma once
// Frames with a number inside, and a loopback rig stepped on a simulated clock.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "realtime/transport/LoopbackTransport.h"

namespace realtime::testing {

/// A frame of `size` bytes (at least 4) starting with `number`, little-endian, then a pattern.
inline std::vector<uint8_t> NumberedFrame(uint32_t number, size_t size = 8) {
    // Sizes below 4 are raised to 4 so that the number always fits.
    std::vector<uint8_t> bytes(std::max<size_t>(size, 4));
    // Lowest byte first: 258 is stored as 2, 1, 0, 0.
    for (size_t i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(number >> (8 * i));
    // The filler depends on both number and position, cut to its low byte: for number 258, byte 4
    // is 262 mod 256 = 6.
    for (size_t i = 4; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(number + i);
    return bytes;
}

inline uint32_t FrameNumber(const std::vector<uint8_t>& bytes) {
    uint32_t number = 0;
    // Bytes missing from a short frame count as zero, so an empty frame reads as 0.
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i) number |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return number;
}

template <class Event, class Kind>
size_t CountKind(const std::vector<Event>& events, Kind kind) {
    size_t n = 0;
    for (const Event& e : events) n += e.kind == kind ? 1 : 0;
    return n;
}

/// A loopback server and clients polled together on one simulated clock (seconds).
class LoopbackRig {
public:
    explicit LoopbackRig(LoopbackConditions conditions = {}, TransportConfig config = {}) : m_config(config) {
        network = LoopbackNetwork::Create(conditions).value();
        server = std::make_unique<LoopbackServerTransport>(network, config);
        // EXPECT because the ASSERT macros return from the function on failure, which does not
        // compile in a constructor.
        EXPECT_TRUE(server->Start(Address).ok());
    }

    static constexpr const char* Address = "arena";

    /// Adds a client (config defaults to the rig's) and starts its connect.
    LoopbackClientTransport& AddClient(std::optional<TransportConfig> config = std::nullopt, bool connect = true) {
        // clients, clientEvents and polling share one index per client and must grow together, or
        // Step would read past the shorter ones.
        clients.push_back(std::make_unique<LoopbackClientTransport>(network, config.value_or(m_config)));
        clientEvents.emplace_back();
        polling.push_back(true);
        if (connect) {
            EXPECT_TRUE(clients.back()->Connect(Address).ok());
        }
        // The reference survives later AddClient calls, since a growing vector moves only the
        // unique_ptrs and not the clients they own.
        return *clients.back();
    }

    void Step(double dt = 0.01) {
        now += dt;
        // The clock moves first, so both sides see the same time within a step, the server before
        // the clients. A test may reset the server or a client; null ones are skipped.
        if (server) server->Poll(now, serverEvents);
        for (size_t i = 0; i < clients.size(); ++i)
            if (clients[i] && polling[i]) clients[i]->Poll(now, clientEvents[i]);
    }

    void RunFor(double seconds, double dt = 0.01) {
        // The time is checked before each step, so the run can pass the end by part of a step:
        // 0.05 seconds at dt 0.02 takes three steps and ends near 0.06.
        const double end = now + seconds;
        while (now < end) Step(dt);
    }

    /// Steps until done() or maxSeconds of simulated time have passed; returns done().
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 30.0, double dt = 0.01) {
        const double end = now + maxSeconds;
        while (!done() && now < end) Step(dt);
        // Evaluated again after the loop, so success on the very last step still counts; done()
        // should therefore have no side effects.
        return done();
    }

    /// Connects every client added so far; false if one fails.
    bool ConnectAll() {
        // A client that never connects shows up as false once RunUntil's default 30 simulated
        // seconds are used up.
        return RunUntil([this] {
            for (auto& c : clients)
                if (c && !c->isConnected()) return false;
            // The server's log is checked as well, so PeerOf can find every client's peer
            // afterwards.
            return CountKind(serverEvents, ServerEventKind::PeerConnected) >= clients.size();
        });
    }

    /// The server's peer id of the n-th PeerConnected event.
    PeerId PeerOf(size_t n) const {
        // Advances only on PeerConnected events, and n counts from zero: PeerOf(1) passes over the
        // first and returns the second. With too few events the result is InvalidPeerId.
        size_t seen = 0;
        for (const ServerEvent& e : serverEvents)
            if (e.kind == ServerEventKind::PeerConnected && seen++ == n) return e.peer;
        return InvalidPeerId;
    }

    std::vector<ServerEvent> ServerReceived(PeerId peer, uint8_t channel) const {
        std::vector<ServerEvent> out;
        for (const ServerEvent& e : serverEvents)
            if (e.kind == ServerEventKind::Received && e.peer == peer && e.channel == channel) out.push_back(e);
        return out;
    }

    std::vector<ClientEvent> ClientReceived(size_t client, uint8_t channel) const {
        std::vector<ClientEvent> out;
        for (const ClientEvent& e : clientEvents[client])
            if (e.kind == ClientEventKind::Received && e.channel == channel) out.push_back(e);
        return out;
    }

    std::shared_ptr<LoopbackNetwork> network;
    std::unique_ptr<LoopbackServerTransport> server;
    std::vector<std::unique_ptr<LoopbackClientTransport>> clients;
    std::vector<ServerEvent> serverEvents;
    std::vector<std::vector<ClientEvent>> clientEvents;
    // Setting an entry to false stalls that client: its Poll is skipped while the clock and the
    // other ends carry on.
    std::vector<bool> polling;
    double now = 0.0;

private:
    TransportConfig m_config;
};

inline std::vector<uint32_t> Numbers(const std::vector<ServerEvent>& events) {
    std::vector<uint32_t> out;
    for (const ServerEvent& e : events) out.push_back(FrameNumber(e.bytes));
    return out;
}

inline std::vector<uint32_t> Numbers(const std::vector<ClientEvent>& events) {
    std::vector<uint32_t> out;
    for (const ClientEvent& e : events) out.push_back(FrameNumber(e.bytes));
    return out;
}

/// first, first + 1, ... (count numbers).
inline std::vector<uint32_t> Range(uint32_t first, uint32_t count) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(first + i);
    return out;
}

}  // namespace realtime::testing
