// The relay path of the room server over UDP, with every C++ allocation of this program counted: once warmed
// up, the server allocates nothing per relayed message: the request is decoded into kept storage, its content
// forwarded as it came, the event encoded once into a kept buffer and shared by its receivers. (The UDP
// library's own packets come from malloc and are not C++ allocations.) This program has its own binary because
// it replaces the global operator new.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "realtime/client/Client.h"
#include "realtime/server/Server.h"
#include "realtime/transport/EnetTransport.h"

namespace {

// The replaced operator new has nowhere else to keep its count: a process-wide counter, switched on only
// around the calls being measured (everything runs on the test's one thread).
bool g_counting = false;
uint64_t g_allocations = 0;

void* CountedAllocate(std::size_t size) {
    if (g_counting) ++g_allocations;
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace realtime {
namespace {

constexpr double DeadlineSeconds = 20.0;
constexpr int WarmUpEvents = 200;
constexpr int MeasuredEvents = 300;
// One-off growth within the window (a table reaching a new size), not per message.
constexpr uint64_t OneOffAllocations = 16;

/// Allocations of f().
template <class F>
uint64_t CountAllocations(F&& f) {
    const uint64_t before = g_allocations;
    g_counting = true;
    f();
    g_counting = false;
    return g_allocations - before;
}

/// A state record as a game streams it (sequence, time, position, rotation, flags).
Value StateContent(int32_t sequence) {
    return Value(ValueArray{Value(sequence), Value(0.25 * sequence), Value(Vector3{1.0f, 2.0f, 3.0f}),
                            Value(Quaternion{0.0f, 0.0f, 0.0f, 1.0f}), Value(uint8_t{1})});
}

class Receiver final : public ClientListener {
public:
    void OnEvent(const EventData& event) override { received += event.code == 1 ? 1 : 0; }
    int received = 0;
};

TEST(RelayAllocation, TheRelayAllocatesNothingPerMessage) {
    const auto start = std::chrono::steady_clock::now();
    auto now = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };

    ServerConfig config;
    config.peer.logLevel = "off";
    EnetServerTransport transport(config.transportConfig());
    RoomServer server(config, transport);
    ASSERT_TRUE(server.Start(now(), "127.0.0.1:0").ok());
    uint64_t serverAllocations = 0;
    auto poll = [&] {
        const double t = now();
        serverAllocations += CountAllocations([&] { server.Poll(t); });
    };

    std::vector<std::unique_ptr<RoomClient>> clients;
    Receiver receiver;
    for (const char* name : {"sender", "receiver"}) {
        ClientSettings settings;
        settings.appVersion = "alloc";
        settings.nickName = name;
        settings.serverAddress = "127.0.0.1:" + std::to_string(transport.boundPort());
        clients.push_back(MakeRoomClient(settings));
    }
    clients[1]->AddListener(&receiver);
    auto pumpUntil = [&](auto done) {
        const double end = now() + DeadlineSeconds;
        while (!done() && now() < end) {
            poll();
            for (auto& client : clients) client->Service(now());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    };
    for (auto& client : clients) ASSERT_TRUE(client->ConnectUsingSettings().ok());
    ASSERT_TRUE(pumpUntil([&] {
        for (auto& client : clients)
            if (client->state() != ConnectionState::ConnectedToMaster) return false;
        return true;
    }));
    for (auto& client : clients) ASSERT_TRUE(client->JoinOrCreateRoom("relay", RoomOptions{}).ok());
    ASSERT_TRUE(pumpUntil([&] { return clients[0]->inRoom() && clients[0]->currentRoom().playerCount() == 2; }));
    ASSERT_TRUE(pumpUntil([&] { return clients[1]->inRoom(); }));

    RaiseEventOptions unreliable;  // to the others
    unreliable.reliable = false;
    auto stream = [&](int count) {
        const int target = receiver.received + count;
        int sent = 0;
        return pumpUntil([&] {
            if (sent < count && clients[0]->RaiseEvent(1, StateContent(sent), unreliable)) ++sent;
            return receiver.received >= target;
        });
    };
    // Warm-up: buffers and tables reach their working sizes.
    ASSERT_TRUE(stream(WarmUpEvents));

    const uint64_t framesBefore = server.stats().traffic.messagesIn;
    serverAllocations = 0;
    ASSERT_TRUE(stream(MeasuredEvents)) << "unreliable states on an idle loopback all arrive";
    const uint64_t frames = server.stats().traffic.messagesIn - framesBefore;
    ASSERT_GE(frames, static_cast<uint64_t>(MeasuredEvents));

    // Every frame in the window (the states, and the clients' pings) is handled without an allocation.
    EXPECT_LE(serverAllocations, OneOffAllocations) << serverAllocations << " allocations for " << frames << " frames";
    std::printf("relay: %.2f allocations per frame received\n",
                static_cast<double>(serverAllocations) / static_cast<double>(frames));
}

}  // namespace
}  // namespace realtime
