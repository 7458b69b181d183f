// The chat service over real UDP on the loopback address: the deployment hv-server runs.
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "realtime/transport/EnetTransport.h"
#include "tests/realtime/chat/ChatHarness.h"

namespace hvtest {
namespace {

using namespace realtime;

// A steady clock cannot jump backwards when the system time is set. Its starting point is
// arbitrary, which is enough as the server and both clients are given the same readings.
double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

TEST(ChatOverUdp, TwoClientsChatThroughTheServer) {
    ChatServerConfig config = ChatHarness::TestConfig();
    EnetServerTransport transport(config.transportConfig(), QuietLogger());
    ChatServer server(config, transport, QuietLogger());
    // Port 0 lets the system pick a free port, so runs side by side do not collide. The real port
    // is known only after Start, and the clients need it for their address.
    ASSERT_TRUE(server.Start(WallSeconds(), "127.0.0.1:0").ok());
    const std::string address = "127.0.0.1:" + std::to_string(transport.boundPort());

    // Declared before the clients, which hold pointers to them: locals are destroyed in reverse
    // order, so the recorders outlive the clients.
    ChatRecorder aliceEvents, bobEvents;
    ChatClient alice(ChatClientSettings{"alice", "Alice", "1.0", address}, std::make_unique<EnetClientTransport>(),
                     QuietLogger());
    ChatClient bob(ChatClientSettings{"bob", "Bob", "1.0", address}, std::make_unique<EnetClientTransport>(),
                   QuietLogger());
    alice.AddListener(&aliceEvents);
    bob.AddListener(&bobEvents);
    const auto runUntil = [&](const std::function<bool()>& done) {
        const double end = WallSeconds() + 10.0;  // a bound for a loaded machine, not a measured time
        while (!done() && WallSeconds() < end) {
            const double now = WallSeconds();
            server.Poll(now);
            alice.Service(now);
            bob.Service(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more after the loop, so a condition met in the last pass before the deadline
        // still counts.
        return done();
    };

    ASSERT_TRUE(alice.Connect().ok());
    ASSERT_TRUE(bob.Connect().ok());
    ASSERT_TRUE(runUntil([&] { return alice.isConnected() && bob.isConnected(); }));
    ASSERT_TRUE(alice.Subscribe({"lobby"}, 10).ok());
    ASSERT_TRUE(bob.Subscribe({"lobby"}, 10).ok());
    ASSERT_TRUE(runUntil([&] { return alice.publicChannels().count("lobby") && bob.publicChannels().count("lobby"); }));
    ASSERT_TRUE(alice.PublishMessage("lobby", "says 'hi'.").ok());
    ASSERT_TRUE(bob.SendPrivateMessage("alice", "hi alice").ok());
    ASSERT_TRUE(runUntil([&] { return bobEvents.lines.size() == 1 && aliceEvents.privates.size() == 1; }));
    EXPECT_EQ(bobEvents.Texts("lobby"), std::vector<std::string>{"alice: says 'hi'."});
    // Bob sent this message, yet the name starts with alice, because each side puts its own id
    // first.
    EXPECT_EQ(aliceEvents.privates[0].channel, "alice:bob");

    server.Shutdown();
    // The server is still polled after Shutdown, as runUntil drives all three ends until both
    // clients have noticed.
    ASSERT_TRUE(runUntil(
            [&] { return alice.state() == ChatState::Disconnected && bob.state() == ChatState::Disconnected; }));
    EXPECT_EQ(alice.disconnectCause(), ClientDisconnectCause::ServerShutdown);
}

}  // namespace
}  // namespace hvtest
