// Frames per second through the loopback transport and through UDP on 127.0.0.1. Prints figures only.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "realtime/transport/EnetTransport.h"
#include "realtime/transport/LoopbackTransport.h"

using namespace realtime;

namespace {

// Measures how many frames per second a client can push to a server over each transport. Both
// benchmarks connect one client, then time the same batch helper, which sends this many frames and
// polls both ends until they have arrived or a wall-clock limit passes. The loopback run drives
// its transports with a simulated clock, while the UDP run uses a real socket and wall time for
// connecting.
constexpr int FramesPerBatch = 64;

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sends a batch client -> server and polls both until the server has it all (or the wait limit passes).
template <class Server, class Client>
bool SendBatch(Server& server, Client& client, DeliveryKind delivery, const std::vector<uint8_t>& frame, double& now,
               double step, std::vector<ServerEvent>& serverEvents, std::vector<ClientEvent>& clientEvents,
               double waitLimitSeconds) {
    for (int i = 0; i < FramesPerBatch; ++i)
        if (!client.Send(1, delivery, frame).ok()) return false;
    client.Flush();
    // An unreliable batch may end on an empty poll only once this is above zero; otherwise a first
    // poll that comes before any frame has arrived would end it at once.
    size_t received = 0;
    // Measured in wall time even when now is simulated, so lost frames cannot hold the loop for
    // ever.
    const double limit = WallSeconds() + waitLimitSeconds;
    while (received < static_cast<size_t>(FramesPerBatch) && WallSeconds() < limit) {
        now += step;
        client.Poll(now, clientEvents);
        // Cleared before the poll so that the count below sees only this round's events and counts
        // no frame twice.
        serverEvents.clear();
        server.Poll(now, serverEvents);
        for (const ServerEvent& e : serverEvents) received += e.kind == ServerEventKind::Received ? 1 : 0;
        clientEvents.clear();
        // Unreliable frames may be lost on a real socket; a batch is done when nothing more comes.
        if (delivery == DeliveryKind::UnreliableSequenced && serverEvents.empty() && received > 0) break;
    }
    return true;
}

void BM_LoopbackFrames(benchmark::State& state) {
    auto network = LoopbackNetwork::Create().value();
    LoopbackServerTransport server(network);
    LoopbackClientTransport client(network);
    if (!server.Start("bench").ok() || !client.Connect("bench").ok()) return state.SkipWithError("start failed");
    std::vector<ServerEvent> serverEvents;
    std::vector<ClientEvent> clientEvents;
    double now = 0.0;
    while (!client.isConnected()) {
        // The clock advances inside the argument, so the server's poll below gets the same new
        // time.
        client.Poll(now += 0.001, clientEvents);
        server.Poll(now, serverEvents);
    }
    const std::vector<uint8_t> frame(static_cast<size_t>(state.range(0)), 0x5A);
    // The argument is cast straight to the enum, so the values 0 and 1 must keep the meaning that
    // the name "unreliable" gives them.
    const auto delivery = static_cast<DeliveryKind>(state.range(1));
    for (auto _ : state) SendBatch(server, client, delivery, frame, now, 0.001, serverEvents, clientEvents, 1.0);
    state.SetItemsProcessed(state.iterations() * FramesPerBatch);
    state.SetBytesProcessed(state.iterations() * FramesPerBatch * state.range(0));
}
BENCHMARK(BM_LoopbackFrames)->ArgsProduct({{16, 1024, 16384}, {0, 1}})->ArgNames({"bytes", "unreliable"});

void BM_UdpFrames(benchmark::State& state) {
    EnetServerTransport server;
    if (!server.Start("127.0.0.1:0").ok()) return state.SkipWithError("cannot bind 127.0.0.1");
    EnetClientTransport client;
    // Port 0 lets the system pick a free port, so the client has to ask the server which one it
    // got.
    if (!client.Connect("127.0.0.1:" + std::to_string(server.boundPort())).ok())
        return state.SkipWithError("cannot connect");
    std::vector<ServerEvent> serverEvents;
    std::vector<ClientEvent> clientEvents;
    const double connectLimit = WallSeconds() + 10.0;
    while (!client.isConnected() && WallSeconds() < connectLimit) {
        client.Poll(WallSeconds(), clientEvents);
        server.Poll(WallSeconds(), serverEvents);
    }
    if (!client.isConnected()) return state.SkipWithError("connect timed out");
    const std::vector<uint8_t> frame(static_cast<size_t>(state.range(0)), 0x5A);
    const auto delivery = static_cast<DeliveryKind>(state.range(1));
    double now = WallSeconds();
    for (auto _ : state) SendBatch(server, client, delivery, frame, now, 0.0, serverEvents, clientEvents, 5.0);
    state.SetItemsProcessed(state.iterations() * FramesPerBatch);
    state.SetBytesProcessed(state.iterations() * FramesPerBatch * state.range(0));
}
// Time spent waiting on the socket uses little CPU, so the rates are based on wall time.
BENCHMARK(BM_UdpFrames)->ArgsProduct({{16, 1024}, {0, 1}})->ArgNames({"bytes", "unreliable"})->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
