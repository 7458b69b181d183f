// UDP on 127.0.0.1. Every wait polls both ends in a loop bounded by a generous deadline; nothing asserts on
// how long anything took.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TransportTestSupport.h"
#include "realtime/transport/EnetTransport.h"

namespace realtime {
namespace {

using testing::CountKind;
using testing::FrameNumber;
using testing::NumberedFrame;
using testing::Range;

// Upper bound for PollUntil and for the hand-written wait loop below. It is only used up when an
// awaited event never comes, so a broken test takes up to 20 s to fail while a passing one returns
// as soon as its condition holds.
constexpr double DeadlineSeconds = 20.0;

// Two servers and a few clients, polled together with the wall clock as their clock.
class UdpRig {
public:
    // The config serves the server and those clients that are added without one of their own.
    // Now() counts from this moment, so the times handed to Poll start near zero.
    explicit UdpRig(TransportConfig config = {}) : m_config(config), m_start(std::chrono::steady_clock::now()) {}

    // steady_clock never runs backwards, so a change of the system time during a test can neither
    // trigger nor delay a time-out.
    double Now() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }

    // Port 0 lets the system choose a free port, so parallel runs do not collide; Address() reads
    // back the port that was chosen. The checks are EXPECT because a fatal ASSERT can only be used
    // in a function that returns void.
    EnetServerTransport& StartServer() {
        server = std::make_unique<EnetServerTransport>(m_config);
        const Result<void> started = server->Start("127.0.0.1:0");
        EXPECT_TRUE(started.ok()) << started.error().ToString();
        EXPECT_NE(server->boundPort(), 0);
        return *server;
    }

    // Needs a server that has been started and not stopped: it dereferences server, and
    // boundPort() is 0 again after Stop. Copy the result first if the address is needed after the
    // server is gone.
    std::string Address() const { return "127.0.0.1:" + std::to_string(server->boundPort()); }

    // Appends to clients, clientEvents and polling together, so one index means the same client in
    // all three. The returned reference is to a heap object and survives later AddClient calls,
    // until that clients slot is reset.
    EnetClientTransport& AddClient(std::optional<TransportConfig> config = std::nullopt, bool connect = true) {
        clients.push_back(std::make_unique<EnetClientTransport>(config.value_or(m_config)));
        clientEvents.emplace_back();
        polling.push_back(true);
        if (connect) {
            const Result<void> started = clients.back()->Connect(Address());
            EXPECT_TRUE(started.ok()) << started.error().ToString();
        }
        return *clients.back();
    }

    // One time value is shared by both ends in a round. Slots that were reset or whose polling
    // flag is false are skipped but kept, so the indices of the other clients do not shift.
    void PollAll() {
        const double now = Now();
        if (server) server->Poll(now, serverEvents);
        for (size_t i = 0; i < clients.size(); ++i)
            if (clients[i] && polling[i]) clients[i]->Poll(now, clientEvents[i]);
    }

    // The condition is tested before the first poll and once more after the loop. A condition with
    // side effects therefore runs one extra time after it first became true, and it must still
    // hold then.
    bool PollUntil(const std::function<bool()>& done, double maxSeconds = DeadlineSeconds) {
        const double end = Now() + maxSeconds;
        while (!done() && Now() < end) {
            PollAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asking again instead of returning false on expiry lets an event that arrived in the last
        // round count.
        return done();
    }

    // Waits for both ends, since client and server learn of a connection at different moments. The
    // comparison is with clients.size(), which includes reset slots and clients the server
    // refuses, so call it only while each added client is alive and expected to be connected.
    bool ConnectAll() {
        return PollUntil([this] {
            for (auto& c : clients)
                if (c && !c->isConnected()) return false;
            return server->peerCount() == clients.size();
        });
    }

    /// The peer id the server gave the n-th client to connect.
    PeerId PeerOf(size_t n) const {
        // n counts from 0 over the PeerConnected events in the whole log, in the order the server
        // reported them. That order need not match the clients index when several clients connect
        // at once.
        size_t seen = 0;
        for (const ServerEvent& e : serverEvents)
            if (e.kind == ServerEventKind::PeerConnected && seen++ == n) return e.peer;
        // Fewer than n + 1 peers have connected so far. Wait conditions may run into this, and the
        // invalid id then simply matches no frames.
        return InvalidPeerId;
    }

    // Rebuilt from the whole log on each call, in arrival order. Reliable and unreliable frames on
    // the channel are not told apart, so tests that compare exact sequences use one delivery kind
    // per channel.
    std::vector<uint32_t> ServerNumbers(PeerId peer, uint8_t channel) const {
        std::vector<uint32_t> out;
        for (const ServerEvent& e : serverEvents)
            if (e.kind == ServerEventKind::Received && e.peer == peer && e.channel == channel)
                out.push_back(FrameNumber(e.bytes));
        return out;
    }

    // Selects by client index rather than by peer id, because each client has its own log.
    std::vector<uint32_t> ClientNumbers(size_t client, uint8_t channel) const {
        std::vector<uint32_t> out;
        for (const ClientEvent& e : clientEvents[client])
            if (e.kind == ClientEventKind::Received && e.channel == channel) out.push_back(FrameNumber(e.bytes));
        return out;
    }

    // The pointer leads into serverEvents and may dangle after the next PollAll, which can append
    // and reallocate. The tests therefore call this again after each wait instead of keeping the
    // result.
    const ServerEvent* Disconnection(PeerId peer) const {
        for (const ServerEvent& e : serverEvents)
            if (e.kind == ServerEventKind::PeerDisconnected && e.peer == peer) return &e;
        return nullptr;
    }

    // Finds the first ending of either kind, so a test can wait for "it is over" and then check
    // separately whether the client had been connected. The pointer has the same short life as the
    // one from Disconnection.
    const ClientEvent* Ending(size_t client) const {
        for (const ClientEvent& e : clientEvents[client])
            if (e.kind == ClientEventKind::Disconnected || e.kind == ClientEventKind::ConnectFailed) return &e;
        return nullptr;
    }

    // Null until StartServer. Members are destroyed in reverse order of declaration, so the
    // clients go before the server does.
    std::unique_ptr<EnetServerTransport> server;
    std::vector<std::unique_ptr<EnetClientTransport>> clients;
    std::vector<ServerEvent> serverEvents;
    std::vector<std::vector<ClientEvent>> clientEvents;
    // Setting an entry to false makes a client fall silent without closing it, which is how the
    // time-out test produces a peer that is alive but unresponsive.
    std::vector<bool> polling;

private:
    TransportConfig m_config;
    std::chrono::steady_clock::time_point m_start;
};

// Equal neighbours fail too, so this catches repeated frames as well as reordered ones. An empty
// or one-element list passes, so callers must make sure separately that something arrived.
bool StrictlyIncreasing(const std::vector<uint32_t>& v) {
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i] <= v[i - 1]) return false;
    return true;
}

// Both clients connect at the same time, so the server may number them in either order. Client 0
// sends 1 to 100 and client 1 sends 1001 to 1100, and the first number from a peer tells which
// client it is.
TEST(EnetTransport, ServerAndTwoClientsExchangeReliableAndUnreliableFrames) {
    UdpRig rig;
    rig.StartServer();
    EXPECT_EQ(rig.server->boundAddress(), rig.Address());
    rig.AddClient();
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    ASSERT_EQ(CountKind(rig.serverEvents, ServerEventKind::PeerConnected), 2u);
    for (const ServerEvent& e : rig.serverEvents)
        if (e.kind == ServerEventKind::PeerConnected) {
            EXPECT_EQ(e.address.rfind("127.0.0.1:", 0), 0u) << e.address;
        }

    // Each client tags its frames, so the server's peer ids can be matched to clients by content.
    for (uint32_t i = 1; i <= 100; ++i) {
        ASSERT_TRUE(rig.clients[0]->Send(1, DeliveryKind::Reliable, NumberedFrame(i, 64)).ok());
        ASSERT_TRUE(rig.clients[1]->Send(1, DeliveryKind::Reliable, NumberedFrame(1000 + i, 64)).ok());
    }
    // The sum covers both peers, so the wait ends only when all 200 reliable frames are in,
    // whichever peer finishes first.
    ASSERT_TRUE(rig.PollUntil([&] {
        return rig.ServerNumbers(rig.PeerOf(0), 1).size() + rig.ServerNumbers(rig.PeerOf(1), 1).size() >= 200;
    }));
    std::map<uint32_t, PeerId> peerOfClient;
    for (size_t n = 0; n < 2; ++n) {
        const std::vector<uint32_t> got = rig.ServerNumbers(rig.PeerOf(n), 1);
        ASSERT_FALSE(got.empty());
        // A peer whose first frame is 1001 is client 1 and must have sent Range(1001, 100), that
        // is 1001 to 1100. A peer starting at 1 is client 0.
        const uint32_t client = got.front() > 1000 ? 1 : 0;
        peerOfClient[client] = rig.PeerOf(n);
        EXPECT_EQ(got, Range(client * 1000 + 1, 100)) << "reliable frames arrive complete and in order";
    }
    // Had both peers been matched to the same client, the map would hold a single key.
    ASSERT_EQ(peerOfClient.size(), 2u);

    // Server to each client: reliable on 0, and unreliable on 2 until one gets through.
    for (uint32_t c = 0; c < 2; ++c)
        ASSERT_TRUE(rig.server->Send(peerOfClient[c], 0, DeliveryKind::Reliable, NumberedFrame(50 + c)).ok());
    uint32_t next = 1;
    // The condition itself sends: each round puts one more unreliable frame with a higher number
    // on channel 2. Single frames may be lost, so sending goes on until both clients have five of
    // them and their one reliable frame.
    ASSERT_TRUE(rig.PollUntil([&] {
        for (uint32_t c = 0; c < 2; ++c)
            EXPECT_TRUE(
                    rig.server->Send(peerOfClient[c], 2, DeliveryKind::UnreliableSequenced, NumberedFrame(next)).ok());
        ++next;
        return rig.ClientNumbers(0, 2).size() >= 5 && rig.ClientNumbers(1, 2).size() >= 5 &&
               !rig.ClientNumbers(0, 0).empty() && !rig.ClientNumbers(1, 0).empty();
    }));
    // Channel 0 must hold exactly one frame, 50 for client 0 and 51 for client 1, which also shows
    // that neither got the other's. Channel 2 may have gaps but no step backwards.
    for (size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(rig.ClientNumbers(c, 0), std::vector<uint32_t>{50 + static_cast<uint32_t>(c)});
        EXPECT_TRUE(StrictlyIncreasing(rig.ClientNumbers(c, 2)));
        for (const ClientEvent& e : rig.clientEvents[c])
            if (e.kind == ClientEventKind::Received) {
                EXPECT_EQ(e.delivery, e.channel == 2 ? DeliveryKind::UnreliableSequenced : DeliveryKind::Reliable);
            }
    }

    // 100 frames of 64 bytes give 6400 bytes sent. At least 6 were received: the five unreliable
    // ones the wait asked for and one reliable one.
    const TransportStats stats = rig.clients[0]->stats();
    EXPECT_EQ(stats.framesSent, 100u);
    EXPECT_EQ(stats.bytesSent, 6400u);
    EXPECT_GE(stats.framesReceived, 6u);
    const std::optional<TransportStats> peerStats = rig.server->peerStats(peerOfClient[0]);
    ASSERT_TRUE(peerStats.has_value());
    EXPECT_EQ(peerStats->framesReceived, 100u);
    EXPECT_GE(peerStats->roundTripSeconds, 0.0);
}

// The clients are connected one after the other, so here PeerOf(0) is client 0 and PeerOf(1) is
// client 1, with no matching by content needed.
TEST(EnetTransport, DisconnectsAreReportedOnBothEnds) {
    UdpRig rig;
    rig.StartServer();
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    const PeerId first = rig.PeerOf(0), second = rig.PeerOf(1);

    // Client-initiated, with queued frames that must go out first.
    for (uint32_t i = 1; i <= 20; ++i)
        ASSERT_TRUE(rig.clients[0]->Send(1, DeliveryKind::Reliable, NumberedFrame(i)).ok());
    // Disconnect closes the connection to new frames at once, yet those already queued are still
    // delivered. Frame 99 is refused with NotConnected, while 1 to 20 must all reach the server
    // before the disconnection completes.
    rig.clients[0]->Disconnect();
    EXPECT_EQ(rig.clients[0]->state(), ClientState::Disconnecting);
    EXPECT_EQ(rig.clients[0]->Send(1, DeliveryKind::Reliable, NumberedFrame(99)).code(), ErrorCode::NotConnected);
    ASSERT_TRUE(rig.PollUntil([&] { return rig.Disconnection(first) && rig.Ending(0); }));
    // The two ends name the same event from their own side: the end that asked reports
    // LocalRequest, the other RemoteRequest.
    EXPECT_EQ(rig.Disconnection(first)->reason, DisconnectReason::RemoteRequest);
    EXPECT_EQ(rig.Ending(0)->kind, ClientEventKind::Disconnected);
    EXPECT_EQ(rig.Ending(0)->reason, DisconnectReason::LocalRequest);
    EXPECT_EQ(rig.ServerNumbers(first, 1), Range(1, 20));

    // Server-initiated.
    for (uint32_t i = 1; i <= 20; ++i)
        ASSERT_TRUE(rig.server->Send(second, 3, DeliveryKind::Reliable, NumberedFrame(i)).ok());
    // The peer stops counting and accepting frames as soon as Disconnect returns, although its
    // PeerDisconnected event only comes from a later poll. The count is 0 because the first client
    // has already left.
    EXPECT_TRUE(rig.server->Disconnect(second));
    EXPECT_EQ(rig.server->peerCount(), 0u);
    EXPECT_EQ(rig.server->Send(second, 1, DeliveryKind::Reliable, NumberedFrame(1)).code(), ErrorCode::NotConnected);
    ASSERT_TRUE(rig.PollUntil([&] { return rig.Disconnection(second) && rig.Ending(1); }));
    EXPECT_EQ(rig.Disconnection(second)->reason, DisconnectReason::LocalRequest);
    EXPECT_EQ(rig.Ending(1)->kind, ClientEventKind::Disconnected);
    EXPECT_EQ(rig.Ending(1)->reason, DisconnectReason::RemoteRequest);
    EXPECT_EQ(rig.ClientNumbers(1, 3), Range(1, 20));
    // One event per peer over the whole test, so neither ending was reported twice.
    EXPECT_EQ(CountKind(rig.serverEvents, ServerEventKind::PeerDisconnected), 2u);
}

// With a ping each 0.1 s, about ten intervals fit into the 1 s time-out, so an idle but polled
// connection stays up and only real silence ends it.
TEST(EnetTransport, PeerThatStopsServicingTimesOut) {
    TransportConfig config;
    config.peerTimeoutSeconds = 1.0;
    config.pingIntervalSeconds = 0.1;
    UdpRig rig(config);
    rig.StartServer();
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    const PeerId peer = rig.PeerOf(0);

    // The client object stays alive and sends no goodbye. It just is not serviced, so it answers
    // nothing and the server can only find out by waiting.
    rig.polling[0] = false;
    ASSERT_TRUE(rig.PollUntil([&] { return rig.Disconnection(peer) != nullptr; }));
    EXPECT_EQ(rig.Disconnection(peer)->reason, DisconnectReason::Timeout);

    // The server has forgotten it, so the client's own keep-alives go unanswered once it services again.
    rig.polling[0] = true;
    ASSERT_TRUE(rig.PollUntil([&] { return rig.Ending(0) != nullptr; }));
    EXPECT_EQ(rig.Ending(0)->kind, ClientEventKind::Disconnected);
    EXPECT_EQ(rig.Ending(0)->reason, DisconnectReason::Timeout);
}

// The same ending has two names: ServerShutdown at the client, so it can tell this from being
// dismissed individually, and LocalRequest in the server's own log.
TEST(EnetTransport, StopTellsClientsTheServerShutDown) {
    TransportConfig config;
    config.disconnectTimeoutSeconds = 0.2;
    UdpRig rig(config);
    rig.StartServer();
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    // Nobody services the client during Stop, so Stop gives up waiting after disconnectTimeoutSeconds; the
    // notice is on its way all the same.
    rig.server->Stop();
    // A stopped server has no port any more, so rig.Address() is of no use from here on.
    EXPECT_FALSE(rig.server->isListening());
    EXPECT_EQ(rig.server->boundPort(), 0);
    ASSERT_TRUE(rig.PollUntil([&] { return rig.Ending(0) != nullptr; }));
    EXPECT_EQ(rig.Ending(0)->kind, ClientEventKind::Disconnected);
    EXPECT_EQ(rig.Ending(0)->reason, DisconnectReason::ServerShutdown);
    // Stop is given no event list, so the PeerDisconnected it causes is handed out by a later Poll
    // of the stopped server, here within the wait above.
    ASSERT_EQ(CountKind(rig.serverEvents, ServerEventKind::PeerDisconnected), 1u);
    EXPECT_EQ(rig.serverEvents.back().reason, DisconnectReason::LocalRequest);
}

// The first client takes the only slot, and the two clients added later fail for different
// reasons. Their ending must be ConnectFailed, not Disconnected, because they never were
// connected.
TEST(EnetTransport, ConnectsThatCannotCompleteFailWithAReason) {
    TransportConfig config;
    config.connectTimeoutSeconds = 0.5;
    config.maxPeers = 1;
    UdpRig rig(config);
    rig.StartServer();
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());

    TransportConfig fewerChannels = config;
    fewerChannels.channelCount = 2;
    // With 5 s instead of 0.5 s, this client's own connect time-out stays well clear of the
    // server's answer, and ServerFull is what gets reported rather than Timeout.
    TransportConfig slowConnect = config;
    slowConnect.connectTimeoutSeconds = 5.0;
    rig.AddClient(slowConnect);    // over maxPeers
    // The server is full for this client as well, yet the expected reason is Refused: the
    // differing channel count takes precedence over the missing slot.
    rig.AddClient(fewerChannels);  // incompatible
    ASSERT_TRUE(rig.PollUntil([&] { return rig.Ending(1) && rig.Ending(2); }));
    EXPECT_EQ(rig.Ending(1)->kind, ClientEventKind::ConnectFailed);
    EXPECT_EQ(rig.Ending(1)->reason, DisconnectReason::ServerFull);
    EXPECT_EQ(rig.Ending(2)->kind, ClientEventKind::ConnectFailed);
    EXPECT_EQ(rig.Ending(2)->reason, DisconnectReason::Refused);
    EXPECT_EQ(CountKind(rig.serverEvents, ServerEventKind::PeerConnected), 1u) << "refused peers are never reported";

    // Nobody on the port: a port the server had, now closed.
    const std::string closed = rig.Address();
    // The address was copied first because Address() dereferences the server that is destroyed
    // here.
    rig.server.reset();
    EnetClientTransport lonely(config);
    // An ok result only means that the attempt has begun. UDP gives no immediate sign that nobody
    // listens, so the failure comes as an event from Poll after connectTimeoutSeconds.
    ASSERT_TRUE(lonely.Connect(closed).ok());
    std::vector<ClientEvent> events;
    const double end = rig.Now() + DeadlineSeconds;
    // This client is not part of the rig, so PollAll would not service it. It uses the rig's
    // clock, and its 0.5 s time-out ends the loop long before the 20 s bound.
    while (events.empty() && rig.Now() < end) {
        lonely.Poll(rig.Now(), events);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ClientEventKind::ConnectFailed);
    EXPECT_EQ(events[0].reason, DisconnectReason::Timeout);
}

// These errors come back as the result of the call itself, with no polling needed. The frame limit
// is inclusive: with maxFrameBytes at 1000, a frame of 1001 bytes is refused and one of 1000 goes
// through.
TEST(EnetTransport, SendAndAddressErrorsAreRefusedAtOnce) {
    TransportConfig config;
    config.maxFrameBytes = 1000;
    UdpRig rig(config);
    rig.StartServer();
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    const PeerId peer = rig.PeerOf(0);
    const std::vector<uint8_t> tooLarge(1001), largest(1000, 7);
    EXPECT_EQ(rig.clients[0]->Send(1, DeliveryKind::Reliable, tooLarge).code(), ErrorCode::FrameTooLarge);
    EXPECT_EQ(rig.server->Send(peer, 1, DeliveryKind::UnreliableSequenced, tooLarge).code(), ErrorCode::FrameTooLarge);
    // Channel 0 takes reliable frames only, so a frame of allowed size is still refused here for
    // its delivery kind.
    EXPECT_EQ(rig.server->Send(peer, 0, DeliveryKind::UnreliableSequenced, largest).code(), ErrorCode::InvalidArgument);
    EXPECT_EQ(rig.server->Send(peer, 4, DeliveryKind::Reliable, largest).code(), ErrorCode::InvalidArgument)
            << "the transport's own channel is not the application's";
    ASSERT_TRUE(rig.clients[0]->Send(1, DeliveryKind::Reliable, largest).ok());
    ASSERT_TRUE(rig.PollUntil([&] { return !rig.ServerNumbers(peer, 1).empty(); }));
    EXPECT_EQ(rig.ServerNumbers(peer, 1).size(), 1u);

    // The three Start failures differ: a port held by another socket is a TransportError, an
    // address without a port is an InvalidArgument, and starting a server that is already
    // listening is an InvalidOperation.
    EnetServerTransport second(config);
    EXPECT_EQ(second.Start(rig.Address()).code(), ErrorCode::TransportError) << "port in use";
    EXPECT_EQ(second.Start("127.0.0.1").code(), ErrorCode::InvalidArgument);
    EXPECT_EQ(rig.server->Start("127.0.0.1:0").code(), ErrorCode::InvalidOperation);
    EnetClientTransport client(config);
    // Port 0 is valid for Start, where it means any free port, but not for Connect, which needs a
    // real destination. The next line does the same for an empty host.
    EXPECT_EQ(client.Connect("127.0.0.1:0").code(), ErrorCode::InvalidArgument);
    EXPECT_EQ(client.Connect(":7350").code(), ErrorCode::InvalidArgument);
    EXPECT_EQ(client.Send(1, DeliveryKind::Reliable, largest).code(), ErrorCode::NotConnected);
    TransportConfig bad = config;
    bad.peerTimeoutSeconds = -1.0;
    // Constructing a transport with a bad config succeeds. The config is judged when Connect is
    // called, and the error is reported there.
    EXPECT_EQ(EnetClientTransport(bad).Connect(rig.Address()).code(), ErrorCode::InvalidConfig);
}

TEST(EnetTransport, TransportsShareTheLibraryWithoutTearingItDown) {
    // Each transport holds the library initialised: destroying one must leave the others working.
    TransportConfig config;
    config.disconnectTimeoutSeconds = 0.2;
    UdpRig rig(config);
    {
        // Both objects are destroyed at the end of the block, before the rig has any transport, so
        // the library goes from in use to unused and must come up again for StartServer.
        EnetServerTransport shortLived;
        ASSERT_TRUE(shortLived.Start("127.0.0.1:0").ok());
        EnetClientTransport alsoShortLived;
    }
    rig.StartServer();
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    {
        // This time a transport goes away while the rig's server and client are connected. The
        // frame sent afterwards shows that their connection survived.
        EnetServerTransport another;
        ASSERT_TRUE(another.Start("127.0.0.1:0").ok());
    }
    ASSERT_TRUE(rig.clients[0]->Send(1, DeliveryKind::Reliable, NumberedFrame(5)).ok());
    ASSERT_TRUE(rig.PollUntil([&] { return !rig.ServerNumbers(rig.PeerOf(0), 1).empty(); }));

    // A destroyed connected client leaves cleanly: the server hears a request, not a time-out.
    rig.clients[0].reset();
    // The slot is null now and PollAll skips it, so the notice the server receives must have been
    // sent by the destructor.
    ASSERT_TRUE(rig.PollUntil([&] { return rig.Disconnection(rig.PeerOf(0)) != nullptr; }));
    EXPECT_EQ(rig.Disconnection(rig.PeerOf(0))->reason, DisconnectReason::RemoteRequest);
}

}  // namespace
}  // namespace realtime

namespace realtime {
namespace {

// The library frees every unreliable packet: after sending it, or unsent (its packet throttle, a reset
// connection). Only the unsent ones count as dropped.
TEST(EnetTransport, UnreliableFramesFreedUnsentAreCountedAndSentOnesAreNot) {
    // Three stages: frames flushed by the server, a frame flushed by the client, and frames still
    // queued when the connection is cut. Only the third may raise the count.
    UdpRig rig;
    rig.StartServer();
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    const PeerId peer = rig.PeerOf(0);

    for (uint32_t i = 1; i <= 50; ++i)
        ASSERT_TRUE(rig.server->Send(peer, 1, DeliveryKind::UnreliableSequenced, NumberedFrame(i, 32)).ok());
    // Flush puts the queued frames on the wire without waiting for the next Poll. The count is
    // about frames freed before sending, so it must be 0 however many of the 50 the client has
    // received so far.
    rig.server->Flush();
    ASSERT_TRUE(rig.PollUntil([&] { return !rig.ClientNumbers(0, 1).empty(); }));
    EXPECT_EQ(rig.server->unreliableDropped(), 0u);
    ASSERT_TRUE(rig.clients[0]->Send(1, DeliveryKind::UnreliableSequenced, NumberedFrame(7, 32)).ok());
    rig.clients[0]->Flush();
    ASSERT_TRUE(rig.PollUntil([&] { return !rig.ServerNumbers(peer, 1).empty(); }));
    EXPECT_EQ(rig.clients[0]->stats().unreliableDropped, 0u);

    // Queued, then the connection is reset before they go out.
    for (uint32_t i = 100; i < 120; ++i)
        ASSERT_TRUE(rig.server->Send(peer, 2, DeliveryKind::UnreliableSequenced, NumberedFrame(i, 32)).ok());
    ASSERT_TRUE(rig.server->Send(peer, 0, DeliveryKind::Reliable, NumberedFrame(1, 32)).ok());
    // There is no poll or flush between the sends and this call, so all 20 unreliable frames, 100
    // to 119, are still queued when DisconnectNow discards them.
    ASSERT_TRUE(rig.server->DisconnectNow(peer));
    EXPECT_EQ(rig.server->unreliableDropped(), 20u) << "reliable frames are not counted";
}

TEST(EnetTransport, OneFrameSentToEachPeerArrivesIntactAtEveryOne) {
    UdpRig rig;
    rig.StartServer();
    for (int i = 0; i < 4; ++i) rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    std::vector<PeerId> peers;
    for (size_t n = 0; n < 4; ++n) peers.push_back(rig.PeerOf(n));
    // The last peer is leaving and one id was never given: both are skipped, the others get every frame.
    ASSERT_TRUE(rig.server->Disconnect(peers[3]));
    // Of the five targets three can receive: 999 is unknown and peers[3] is already disconnecting.
    // SendToEach therefore returns 3, and bad ids in the middle of the list must not stop the ones
    // after them.
    const std::vector<PeerId> targets = {peers[2], peers[0], 999, peers[3], peers[1]};

    std::vector<std::vector<uint8_t>> sent;
    for (uint32_t i = 1; i <= 20; ++i) {
        // Every fifth frame is larger than a datagram, so the shared packet is sent in fragments.
        sent.push_back(NumberedFrame(i, i % 5 == 0 ? 3000 : 48));
        EXPECT_EQ(rig.server->SendToEach(targets, 1, DeliveryKind::Reliable, sent.back()), 3u);
    }
    // SendToEach reports only a count, so an empty target list and a refused frame both look like
    // 0. The refusal in the next check comes from using unreliable delivery on channel 0.
    EXPECT_EQ(rig.server->SendToEach({}, 1, DeliveryKind::Reliable, sent.front()), 0u);
    EXPECT_EQ(rig.server->SendToEach(targets, 0, DeliveryKind::UnreliableSequenced, sent.front()), 0u)
            << "refused as Send refuses it";
    // Only the first three clients are waited for, each until it has as many frames as were sent.
    ASSERT_TRUE(rig.PollUntil([&] {
        for (size_t c = 0; c < 3; ++c)
            if (rig.ClientNumbers(c, 1).size() < sent.size()) return false;
        return true;
    }));
    for (size_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        std::vector<std::vector<uint8_t>> got;
        // Whole byte vectors are compared, not just frame numbers, so a 3000-byte frame that was
        // put together wrongly from its fragments would be noticed.
        for (const ClientEvent& e : rig.clientEvents[c])
            if (e.kind == ClientEventKind::Received && e.channel == 1) got.push_back(e.bytes);
        EXPECT_EQ(got, sent);
        EXPECT_EQ(rig.server->peerStats(peers[c])->framesSent, sent.size() + 0u);
    }
    EXPECT_TRUE(rig.ClientNumbers(3, 1).empty());
    // The unreliable frame refused above must not count as dropped either, since it was never
    // queued.
    EXPECT_EQ(rig.server->unreliableDropped(), 0u);
}

// The expected size depends on the machine, so the test reads the system's cap first and is
// skipped where that file does not exist, as on systems other than Linux.
TEST(EnetTransport, TheServerSocketGetsTheKernelBufferItAsksForUpToTheSystemCap) {
    std::ifstream capFile("/proc/sys/net/core/rmem_max");
    size_t cap = 0;
    if (!(capFile >> cap)) GTEST_SKIP() << "no /proc/sys/net/core/rmem_max to read the system's cap from";

    TransportConfig config;
    config.socketBufferBytes = 1024 * 1024;
    UdpRig rig(config);
    EnetServerTransport& server = rig.StartServer();
    // The kernel silently reduces a request above its cap: with a cap of 212992 and a request of
    // 1048576, only 212992 can be expected. The check is "at least" because Linux reports back
    // twice the size that was set.
    EXPECT_GE(server.receiveBufferBytes(), std::min(config.socketBufferBytes, cap));

    // The rig took its own copy of the config, so this changes nothing for the running server. One
    // byte over the maximum must make Validate return a complaint.
    config.socketBufferBytes = MaxSocketBufferBytes + 1;
    EXPECT_FALSE(config.Validate().empty());
}

}  // namespace
}  // namespace realtime
