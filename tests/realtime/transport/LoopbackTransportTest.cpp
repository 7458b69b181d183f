/*
 * Runs the loopback client and server transports against each other on a simulated network whose
 * latency, jitter, loss and duplication each test chooses. Time is simulated as well: it moves
 * only when a test steps the rig or passes its own times to Poll, so limits such as 0.9 s of a 1 s
 * time-out can be checked exactly. A typical test connects, sends frames, advances time and then
 * reads the event logs that polling has filled. Random conditions are drawn from a seed, which
 * makes a failing run repeatable.
 */
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TransportTestSupport.h"
#include "realtime/transport/LoopbackTransport.h"

namespace realtime {
namespace {

using testing::CountKind;
using testing::FrameNumber;
using testing::LoopbackRig;
using testing::NumberedFrame;
using testing::Range;
using testing::Numbers;


// Searches from the end, so with several events of one kind the latest is found. The pointer leads
// into the log and may dangle once more events are appended; it is null when there is no such
// event.
const ClientEvent* LastOf(const std::vector<ClientEvent>& events, ClientEventKind kind) {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (it->kind == kind) return &*it;
    return nullptr;
}

// The same search for the server's log; the type of the event list picks the overload.
const ServerEvent* LastOf(const std::vector<ServerEvent>& events, ServerEventKind kind) {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (it->kind == kind) return &*it;
    return nullptr;
}

// Follows one connection from start to end. Latency is 30 ms each way, so whatever one end does is
// seen by the other only after time has been advanced.
TEST(LoopbackTransport, ConnectSendReceiveAndClientDisconnect) {
    LoopbackRig rig(LoopbackConditions{.latencySeconds = 0.03});
    LoopbackClientTransport& client = rig.AddClient();
    EXPECT_EQ(client.state(), ClientState::Connecting);
    ASSERT_TRUE(rig.ConnectAll());

    const ServerEvent* connected = LastOf(rig.serverEvents, ServerEventKind::PeerConnected);
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(connected->address, client.localAddress());
    const PeerId peer = connected->peer;
    EXPECT_EQ(rig.server->peerCount(), 1u);

    const std::vector<uint8_t> hello = NumberedFrame(7, 32);
    // The two directions use different channels and delivery kinds, and each received event must
    // carry the kind its frame was sent with.
    ASSERT_TRUE(client.Send(ControlChannel, DeliveryKind::Reliable, hello).ok());
    ASSERT_TRUE(rig.server->Send(peer, 2, DeliveryKind::UnreliableSequenced, NumberedFrame(9, 5)).ok());
    ASSERT_TRUE(
            rig.RunUntil([&] { return !rig.ServerReceived(peer, 0).empty() && !rig.ClientReceived(0, 2).empty(); }));

    const ServerEvent got = rig.ServerReceived(peer, 0).front();
    EXPECT_EQ(got.bytes, hello);
    EXPECT_EQ(got.delivery, DeliveryKind::Reliable);
    const ClientEvent back = rig.ClientReceived(0, 2).front();
    EXPECT_EQ(back.bytes, NumberedFrame(9, 5));
    EXPECT_EQ(back.delivery, DeliveryKind::UnreliableSequenced);

    // The client is Disconnected as soon as the call returns and refuses further frames. The
    // server learns of it only when the notice has crossed the network, hence the wait.
    client.Disconnect();
    EXPECT_EQ(client.state(), ClientState::Disconnected);
    EXPECT_EQ(client.Send(1, DeliveryKind::Reliable, hello).code(), ErrorCode::NotConnected);
    ASSERT_TRUE(rig.RunUntil([&] { return CountKind(rig.serverEvents, ServerEventKind::PeerDisconnected) == 1; }));

    const ClientEvent* left = LastOf(rig.clientEvents[0], ClientEventKind::Disconnected);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->reason, DisconnectReason::LocalRequest);
    const ServerEvent* gone = LastOf(rig.serverEvents, ServerEventKind::PeerDisconnected);
    EXPECT_EQ(gone->peer, peer);
    EXPECT_EQ(gone->reason, DisconnectReason::RemoteRequest);
    EXPECT_EQ(rig.server->peerCount(), 0u);
    // Statistics go away with the peer: an ended id yields no value, not zeros.
    EXPECT_FALSE(rig.server->peerStats(peer).has_value());
}

// The jitter of 0.2 s is ten times the latency and 30% of packets are lost, so the disconnect
// notice could easily get ahead of the frames. The client must still receive all 50 before its
// connection ends.
TEST(LoopbackTransport, ServerDisconnectReachesClientAfterQueuedReliableFrames) {
    LoopbackRig rig(
            LoopbackConditions{.seed = 5, .latencySeconds = 0.02, .jitterSeconds = 0.2, .lossProbability = 0.3});
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    const PeerId peer = rig.PeerOf(0);

    for (uint32_t i = 1; i <= 50; ++i)
        ASSERT_TRUE(rig.server->Send(peer, 1, DeliveryKind::Reliable, NumberedFrame(i)).ok());
    // To the server the peer is gone at once: a second Disconnect returns false and Send gives
    // NotConnected, although delivery of the queued frames is still under way.
    EXPECT_TRUE(rig.server->Disconnect(peer));
    EXPECT_FALSE(rig.server->Disconnect(peer)) << "a second disconnect has nothing to end";
    EXPECT_EQ(rig.server->Send(peer, 1, DeliveryKind::Reliable, NumberedFrame(99)).code(), ErrorCode::NotConnected);

    ASSERT_TRUE(rig.RunUntil([&] { return !rig.clients[0]->isConnected(); }));
    const ClientEvent* left = LastOf(rig.clientEvents[0], ClientEventKind::Disconnected);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->reason, DisconnectReason::RemoteRequest);
    EXPECT_EQ(&rig.clientEvents[0].back(), left) << "nothing after the disconnect";
    EXPECT_EQ(Numbers(rig.ClientReceived(0, 1)), Range(1, 50));

    const ServerEvent* gone = LastOf(rig.serverEvents, ServerEventKind::PeerDisconnected);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->reason, DisconnectReason::LocalRequest);
    // The refused second Disconnect must not have produced a second event.
    EXPECT_EQ(CountKind(rig.serverEvents, ServerEventKind::PeerDisconnected), 1u);
}

// Both delivery guarantees are tested together: a lost packet has to be sent again, and a
// duplicate or an early one must not show up as an extra or misplaced frame.
TEST(LoopbackTransport, ReliableFramesArriveOnceAndInOrderUnderJitterLossAndDuplicates) {
    LoopbackRig rig(LoopbackConditions{.seed = 11,
                                       .latencySeconds = 0.05,
                                       .jitterSeconds = 0.3,
                                       .lossProbability = 0.4,
                                       .duplicateProbability = 0.5});
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    const PeerId peer = rig.PeerOf(0);

    // Interleaved on two channels, a few per step, so jitter has every chance to reorder.
    for (uint32_t i = 1; i <= 300; ++i) {
        // Odd numbers go to channel 2 and even ones to channel 1, since 1 + i % 2 is 2 for odd i.
        // Order is only promised within a channel, so the two lists are compared separately.
        ASSERT_TRUE(rig.clients[0]->Send(1 + i % 2, DeliveryKind::Reliable, NumberedFrame(i)).ok());
        if (i % 3 == 0) rig.Step(0.005);
    }
    // The sum over both channels is compared with >= so that an unwanted extra frame does not keep
    // the wait from ending; the exact comparison below then reports it.
    ASSERT_TRUE(rig.RunUntil(
            [&] { return rig.ServerReceived(peer, 1).size() + rig.ServerReceived(peer, 2).size() >= 300; }));
    rig.RunFor(2.0);  // late copies would show up here

    std::vector<uint32_t> odd, even;
    for (uint32_t i = 1; i <= 300; ++i) (i % 2 ? odd : even).push_back(i);
    EXPECT_EQ(Numbers(rig.ServerReceived(peer, 2)), odd);
    EXPECT_EQ(Numbers(rig.ServerReceived(peer, 1)), even);
    // Without losses and duplicates on this seed the test would prove nothing, so it checks that
    // both really happened.
    EXPECT_GT(rig.network->stats().retransmissions, 0u);
    EXPECT_GT(rig.network->stats().duplicates, 0u);
}

// Frames leave 5 ms apart but may be delayed by up to 0.25 s more than the latency, so many are
// overtaken by later ones. The receiver is to drop those instead of delivering them late.
TEST(LoopbackTransport, UnreliableSequencedDropsFramesOlderThanTheNewest) {
    LoopbackRig rig(
            LoopbackConditions{.seed = 3, .latencySeconds = 0.01, .jitterSeconds = 0.25, .duplicateProbability = 0.3});
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    const PeerId peer = rig.PeerOf(0);

    for (uint32_t i = 1; i <= 200; ++i) {
        ASSERT_TRUE(rig.server->Send(peer, 3, DeliveryKind::UnreliableSequenced, NumberedFrame(i)).ok());
        rig.Step(0.005);
    }
    rig.RunFor(1.0);

    const std::vector<uint32_t> got = Numbers(rig.ClientReceived(0, 3));
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()) && std::adjacent_find(got.begin(), got.end()) == got.end())
            << "strictly increasing: older frames and copies are dropped";
    EXPECT_LT(got.size(), 200u) << "with this much jitter some frames are overtaken";
    // No loss is configured, which means that the gaps in the received numbers come from overtaken
    // frames and not from lost packets.
    EXPECT_EQ(rig.network->stats().packetsLost, 0u);
    EXPECT_EQ(got.back(), 200u) << "nothing is newer than the last frame, so it is never dropped";
}

TEST(LoopbackTransport, SequencingIsPerChannel) {
    // A newer frame on one channel must not make an older one on another channel late.
    LoopbackRig rig;
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    const PeerId peer = rig.PeerOf(0);
    ASSERT_TRUE(rig.server->Send(peer, 1, DeliveryKind::UnreliableSequenced, NumberedFrame(1)).ok());
    ASSERT_TRUE(rig.server->Send(peer, 1, DeliveryKind::UnreliableSequenced, NumberedFrame(2)).ok());
    ASSERT_TRUE(rig.server->Send(peer, 2, DeliveryKind::UnreliableSequenced, NumberedFrame(3)).ok());
    rig.RunFor(0.1);
    EXPECT_EQ(Numbers(rig.ClientReceived(0, 1)), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(Numbers(rig.ClientReceived(0, 2)), (std::vector<uint32_t>{3}));
}

// Runs a fixed script on a lossy network and returns what arrived, with its arrival times.
std::vector<std::pair<uint32_t, double>> LossyRun(uint64_t seed) {
    // A fresh rig per run, so nothing carries over from one run to the next and the seed is the
    // only difference between them.
    LoopbackRig rig(LoopbackConditions{.seed = seed,
                                       .latencySeconds = 0.02,
                                       .jitterSeconds = 0.05,
                                       .lossProbability = 0.3,
                                       .duplicateProbability = 0.1});
    rig.AddClient();
    EXPECT_TRUE(rig.ConnectAll());
    // 300 unreliable frames go out on channel 1, one per 10 ms. Each seventh step adds a reliable
    // one on channel 2, numbered 1007, 1014 and so on up to 1294, so the kinds can be told apart
    // by number.
    for (uint32_t i = 1; i <= 300; ++i) {
        EXPECT_TRUE(rig.clients[0]->Send(1, DeliveryKind::UnreliableSequenced, NumberedFrame(i)).ok());
        if (i % 7 == 0) {
            EXPECT_TRUE(rig.clients[0]->Send(2, DeliveryKind::Reliable, NumberedFrame(1000 + i)).ok());
        }
        rig.Step(0.01);
    }
    // Lost reliable frames need time to be sent again; ending right after the last send would cut
    // some of them off.
    rig.RunFor(2.0);
    std::vector<std::pair<uint32_t, double>> arrivals;
    // Counts 0, 1, 2 in the order of arrival: the second value of each pair is a position in the
    // log, not a clock time.
    double t = 0.0;
    // Arrival order across channels is part of what must repeat.
    for (const ServerEvent& e : rig.serverEvents)
        if (e.kind == ServerEventKind::Received) arrivals.emplace_back(FrameNumber(e.bytes), t++);
    return arrivals;
}

TEST(LoopbackTransport, LossIsReproducibleFromTheSeed) {
    const auto first = LossyRun(42);
    const auto again = LossyRun(42);
    const auto other = LossyRun(43);
    // Equality covers which frames survived and how the two channels interleaved. The run with
    // another seed must differ, or the seed would have no effect.
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);

    size_t unreliable = 0, reliable = 0;
    // The lowest reliable number is 1007 and the highest unreliable one 300, so 1000 separates
    // them. The integer division 300 / 7 gives the 42 reliable frames that were sent.
    for (const auto& [number, order] : first) (number > 1000 ? reliable : unreliable)++;
    EXPECT_EQ(reliable, 300u / 7) << "reliable frames are never lost";
    // At 30% loss about 210 of 300 frames survive, and some of those are dropped because a later
    // one overtook them. The limits are wide enough to allow for both.
    EXPECT_GT(unreliable, 100u);
    EXPECT_LT(unreliable, 280u) << "about 30% of the unreliable frames are lost";
}

// With a probability of 1 each packet is duplicated, including those that set up the connection,
// so each end must also report the connection just once.
TEST(LoopbackTransport, DuplicatedPacketsReachTheApplicationOnce) {
    LoopbackRig rig(LoopbackConditions{.seed = 9, .jitterSeconds = 0.02, .duplicateProbability = 1.0});
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    EXPECT_EQ(CountKind(rig.clientEvents[0], ClientEventKind::Connected), 1u);
    EXPECT_EQ(CountKind(rig.serverEvents, ServerEventKind::PeerConnected), 1u);
    for (uint32_t i = 1; i <= 40; ++i) {
        ASSERT_TRUE(rig.clients[0]->Send(1, DeliveryKind::Reliable, NumberedFrame(i)).ok());
        ASSERT_TRUE(rig.clients[0]->Send(2, DeliveryKind::UnreliableSequenced, NumberedFrame(100 + i)).ok());
        // The step of 50 ms is longer than the 20 ms of jitter, so no frame is overtaken by the
        // next one. That is why even the unreliable channel must deliver all 40; with shorter
        // steps some would be dropped as late.
        rig.Step(0.05);
    }
    rig.RunFor(1.0);
    const PeerId peer = rig.PeerOf(0);
    EXPECT_EQ(Numbers(rig.ServerReceived(peer, 1)), Range(1, 40));
    EXPECT_EQ(Numbers(rig.ServerReceived(peer, 2)), Range(101, 40));
}

// The limit of 100 bytes is inclusive. It applies in both directions and to both delivery kinds.
TEST(LoopbackTransport, OversizeFramesAreRefusedAtTheSender) {
    TransportConfig config;
    config.maxFrameBytes = 100;
    LoopbackRig rig({}, config);
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    const PeerId peer = rig.PeerOf(0);
    // Connecting has already used packets, so the check below compares with this count and not
    // with zero.
    const uint64_t sentBefore = rig.network->stats().packetsSent;

    const std::vector<uint8_t> tooLarge(101, 0xAB), largest(100, 0xCD), empty;
    EXPECT_EQ(rig.clients[0]->Send(1, DeliveryKind::Reliable, tooLarge).code(), ErrorCode::FrameTooLarge);
    EXPECT_EQ(rig.server->Send(peer, 1, DeliveryKind::UnreliableSequenced, tooLarge).code(), ErrorCode::FrameTooLarge);
    EXPECT_EQ(rig.network->stats().packetsSent, sentBefore) << "a refused frame never reaches the network";

    ASSERT_TRUE(rig.clients[0]->Send(1, DeliveryKind::Reliable, largest).ok());
    // An empty frame is valid and must arrive as a frame of its own with no bytes, not be
    // swallowed.
    ASSERT_TRUE(rig.clients[0]->Send(1, DeliveryKind::Reliable, empty).ok());
    rig.RunFor(0.1);
    const auto got = rig.ServerReceived(peer, 1);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].bytes, largest);
    EXPECT_TRUE(got[1].bytes.empty());
}

// Each row is tried on the server and on the client. A client has no peer argument, so rows that
// expect NotConnected because of a wrong peer id are ordinary valid sends for it and must give Ok.
TEST(LoopbackTransport, SendRefusesBadChannelsAndUnknownPeers) {
    LoopbackRig rig;
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    const PeerId peer = rig.PeerOf(0);
    const std::vector<uint8_t> frame = NumberedFrame(1);
    struct Case {
        const char* name;
        PeerId peer;
        uint8_t channel;
        DeliveryKind delivery;
        ErrorCode expected;
    };
    const Case cases[] = {
            {"channel past the count", peer, 4, DeliveryKind::Reliable, ErrorCode::InvalidArgument},
            {"channel 255", peer, 255, DeliveryKind::UnreliableSequenced, ErrorCode::InvalidArgument},
            {"unreliable on the control channel", peer, 0, DeliveryKind::UnreliableSequenced,
             ErrorCode::InvalidArgument},
            {"unknown peer", peer + 100, 1, DeliveryKind::Reliable, ErrorCode::NotConnected},
            {"invalid peer id", InvalidPeerId, 1, DeliveryKind::Reliable, ErrorCode::NotConnected},
            {"last channel", peer, 3, DeliveryKind::UnreliableSequenced, ErrorCode::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rig.server->Send(c.peer, c.channel, c.delivery, frame).code(), c.expected);
        EXPECT_EQ(rig.clients[0]->Send(c.channel, c.delivery, frame).code(),
                  c.expected == ErrorCode::NotConnected ? ErrorCode::Ok : c.expected);
    }
}

TEST(LoopbackTransport, ConnectToAnAddressNobodyListensOnTimesOut) {
    TransportConfig config;
    config.connectTimeoutSeconds = 2.0;
    LoopbackRig rig({}, config);
    LoopbackClientTransport& client = rig.AddClient(std::nullopt, false);
    // Connect does not report that nobody listens; it only starts the attempt. The second call
    // fails because of the client's state, before the first attempt has had any result.
    ASSERT_TRUE(client.Connect("nowhere").ok());
    EXPECT_EQ(client.Connect("nowhere").code(), ErrorCode::InvalidOperation) << "already connecting";
    // At 1.9 s of a 2 s limit the client must still be trying. The wait that follows allows one
    // more second, so the failure has to fall between 1.9 s and about 2.9 s.
    rig.RunFor(1.9);
    EXPECT_EQ(client.state(), ClientState::Connecting);
    ASSERT_TRUE(rig.RunUntil([&] { return client.state() == ClientState::Disconnected; }, 1.0));
    ASSERT_EQ(rig.clientEvents[0].size(), 1u);
    EXPECT_EQ(rig.clientEvents[0][0].kind, ClientEventKind::ConnectFailed);
    EXPECT_EQ(rig.clientEvents[0][0].reason, DisconnectReason::Timeout);
    // The client is disconnected again, so this error is about the empty address and not about an
    // attempt in progress.
    EXPECT_EQ(client.Connect("").code(), ErrorCode::InvalidArgument);
}

// In the first row the one slot is taken and the channel counts agree. In the second there is room
// for eight, so the differing channel count is the only ground for refusal.
TEST(LoopbackTransport, RefusedConnectsReportWhy) {
    struct Case {
        const char* name;
        size_t serverChannels;
        size_t clientChannels;
        size_t maxPeers;
        DisconnectReason expected;
    };
    const Case cases[] = {
            {"server full", 4, 4, 1, DisconnectReason::ServerFull},
            {"channel counts differ", 4, 3, 8, DisconnectReason::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransportConfig serverConfig;
        serverConfig.channelCount = c.serverChannels;
        serverConfig.maxPeers = c.maxPeers;
        LoopbackRig rig(LoopbackConditions{.latencySeconds = 0.01}, serverConfig);
        rig.AddClient();
        // The slot must be occupied before the second client asks for it; otherwise either client
        // could be the one turned away.
        ASSERT_TRUE(rig.RunUntil([&] { return rig.server->peerCount() == 1; }));
        TransportConfig clientConfig = serverConfig;
        clientConfig.channelCount = c.clientChannels;
        LoopbackClientTransport& late = rig.AddClient(clientConfig);
        ASSERT_TRUE(rig.RunUntil([&] { return late.state() == ClientState::Disconnected; }));
        // A refused client sees a single event: no Connected before it and no Disconnected after
        // it. The server's peer count stays at 1.
        ASSERT_EQ(rig.clientEvents[1].size(), 1u);
        EXPECT_EQ(rig.clientEvents[1][0].kind, ClientEventKind::ConnectFailed);
        EXPECT_EQ(rig.clientEvents[1][0].reason, c.expected);
        EXPECT_EQ(rig.server->peerCount(), 1u);
    }
}

// The silent client keeps its connection state but neither sends nor reads, so each end has to
// notice the silence by its own clock.
TEST(LoopbackTransport, PeerThatStopsPollingTimesOutOnBothEnds) {
    TransportConfig config;
    config.peerTimeoutSeconds = 1.0;
    LoopbackRig rig(LoopbackConditions{.latencySeconds = 0.02}, config);
    rig.AddClient();
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    const PeerId silent = rig.PeerOf(0);

    rig.polling[0] = false;
    // At 0.9 s the limit of 1 s has not passed and nobody may be dropped yet. The wait below gives
    // the time-out one further second to appear.
    rig.RunFor(0.9);
    EXPECT_EQ(CountKind(rig.serverEvents, ServerEventKind::PeerDisconnected), 0u);
    ASSERT_TRUE(rig.RunUntil([&] { return CountKind(rig.serverEvents, ServerEventKind::PeerDisconnected) == 1; }, 1.0));
    const ServerEvent* gone = LastOf(rig.serverEvents, ServerEventKind::PeerDisconnected);
    EXPECT_EQ(gone->peer, silent);
    EXPECT_EQ(gone->reason, DisconnectReason::Timeout);
    EXPECT_TRUE(rig.clients[1]->isConnected()) << "the other client keeps polling";

    // One step is enough: on its first poll the client finds that its own limit has long passed
    // and reports Timeout itself.
    rig.polling[0] = true;
    rig.Step();
    const ClientEvent* left = LastOf(rig.clientEvents[0], ClientEventKind::Disconnected);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->reason, DisconnectReason::Timeout);
}

// The mirror image of the test before: here it is the server that falls silent.
TEST(LoopbackTransport, ServerThatStopsPollingTimesOutItsClients) {
    TransportConfig config;
    config.peerTimeoutSeconds = 0.5;
    LoopbackRig rig({}, config);
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    // A separate list keeps the earlier Connected event out, so exactly one event is expected in
    // it.
    std::vector<ClientEvent> events;
    // The loop polls the client directly and not through the rig, because a step of the rig could
    // also poll the server and keep the connection alive. The time continues from the rig's, so
    // the client's clock does not jump back.
    double now = rig.now;
    while (rig.clients[0]->isConnected() && now < rig.now + 2.0) rig.clients[0]->Poll(now += 0.01, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ClientEventKind::Disconnected);
    EXPECT_EQ(events[0].reason, DisconnectReason::Timeout);
}

TEST(LoopbackTransport, StopDisconnectsEveryClientWithServerShutdown) {
    LoopbackRig rig(LoopbackConditions{.latencySeconds = 0.01});
    rig.AddClient();
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    // Stop ends the listening at once, while the clients learn of it 10 ms later. They see
    // ServerShutdown; the server logs both peers as LocalRequest.
    rig.server->Stop();
    EXPECT_FALSE(rig.server->isListening());
    EXPECT_TRUE(rig.server->boundAddress().empty());
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.clients[0]->isConnected() && !rig.clients[1]->isConnected(); }));
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(LastOf(rig.clientEvents[i], ClientEventKind::Disconnected)->reason, DisconnectReason::ServerShutdown);
    EXPECT_EQ(CountKind(rig.serverEvents, ServerEventKind::PeerDisconnected), 2u);
    EXPECT_EQ(LastOf(rig.serverEvents, ServerEventKind::PeerDisconnected)->reason, DisconnectReason::LocalRequest);

    // A stopped server answers nobody; it can listen again.
    LoopbackClientTransport& late = rig.AddClient();
    // The late client is still Connecting after 0.5 s: a stopped server gives no refusal, so only
    // the client's connect time-out could end the attempt.
    rig.RunFor(0.5);
    EXPECT_EQ(late.state(), ClientState::Connecting);
    ASSERT_TRUE(rig.server->Start(LoopbackRig::Address).ok());
    // The old attempt has to be given up first, since Connect is refused while another is in
    // progress.
    late.Disconnect();
    ASSERT_TRUE(late.Connect(LoopbackRig::Address).ok());
    ASSERT_TRUE(rig.RunUntil([&] { return late.isConnected(); }));
}

// Destroying a transport without an explicit Disconnect or Stop must look the same to the other
// end as a proper farewell, not like a time-out.
TEST(LoopbackTransport, DestroyedTransportsDisconnectTheirPeers) {
    LoopbackRig rig(LoopbackConditions{.latencySeconds = 0.01});
    rig.AddClient();
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    // The destructor sends the notice. The slot stays in place as null, so index 1 still means the
    // second client.
    rig.clients[0].reset();
    ASSERT_TRUE(rig.RunUntil([&] { return CountKind(rig.serverEvents, ServerEventKind::PeerDisconnected) == 1; }));
    EXPECT_EQ(LastOf(rig.serverEvents, ServerEventKind::PeerDisconnected)->peer, rig.PeerOf(0));
    EXPECT_EQ(LastOf(rig.serverEvents, ServerEventKind::PeerDisconnected)->reason, DisconnectReason::RemoteRequest);

    rig.server.reset();
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.clients[1]->isConnected(); }, 1.0, 0.01));
    EXPECT_EQ(LastOf(rig.clientEvents[1], ClientEventKind::Disconnected)->reason, DisconnectReason::ServerShutdown);
    // Packets still addressed to the two destroyed ends must not stay in the network for good.
    EXPECT_EQ(rig.network->packetsInFlight(), 0u);
}

TEST(LoopbackTransport, ImmediateDisconnectWhoseNoticeIsLostEndsInTimeout) {
    TransportConfig config;
    config.peerTimeoutSeconds = 1.0;
    LoopbackRig rig({}, config);
    rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    // The loss is switched on only after connecting, as no connect could succeed on a network that
    // drops everything.
    ASSERT_TRUE(rig.network->SetConditions(LoopbackConditions{.lossProbability = 1.0}).ok());
    // DisconnectNow does not wait for the other end, so its lost notice leaves the client
    // believing it is connected until its own 1 s time-out ends that. The server has reported its
    // side as LocalRequest all the same.
    EXPECT_TRUE(rig.server->DisconnectNow(rig.PeerOf(0)));
    rig.RunFor(0.9);
    EXPECT_TRUE(rig.clients[0]->isConnected()) << "the notice was lost and the time-out has not passed";
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.clients[0]->isConnected(); }, 1.0));
    EXPECT_EQ(LastOf(rig.clientEvents[0], ClientEventKind::Disconnected)->reason, DisconnectReason::Timeout);
    EXPECT_EQ(CountKind(rig.serverEvents, ServerEventKind::PeerDisconnected), 1u);
    EXPECT_EQ(LastOf(rig.serverEvents, ServerEventKind::PeerDisconnected)->reason, DisconnectReason::LocalRequest);
}

TEST(LoopbackTransport, ClientCanReconnectAndGetsANewPeerId) {
    LoopbackRig rig(LoopbackConditions{.latencySeconds = 0.01});
    LoopbackClientTransport& client = rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    client.Disconnect();
    // No time passes between the two calls, so the notice ending the old connection and the
    // request for the new one are under way together. The server must not mistake one for the
    // other.
    ASSERT_TRUE(client.Connect(LoopbackRig::Address).ok());
    ASSERT_TRUE(rig.RunUntil([&] { return client.isConnected() && rig.server->peerCount() == 1; }));
    // The log now holds both connections: PeerOf(0) is the ended one and PeerOf(1) the current
    // one. An id is not reused here, so frames and statistics cannot be credited to the wrong
    // connection.
    ASSERT_EQ(CountKind(rig.serverEvents, ServerEventKind::PeerConnected), 2u);
    EXPECT_NE(rig.PeerOf(0), rig.PeerOf(1));
    EXPECT_FALSE(rig.server->peerStats(rig.PeerOf(0)).has_value());
    EXPECT_TRUE(rig.server->peerStats(rig.PeerOf(1)).has_value());
    EXPECT_EQ(CountKind(rig.serverEvents, ServerEventKind::PeerDisconnected), 1u);
}

// The request arrives after 0.4 s and the server accepts it, but the client gives up at 0.5 s,
// before the accept can reach it at 0.8 s. Unless the server is told, it would hold a slot for a
// client that has gone.
TEST(LoopbackTransport, GivingUpAConnectThatWasAcceptedFreesTheServerSlot) {
    TransportConfig config;
    config.connectTimeoutSeconds = 0.5;
    LoopbackRig rig(LoopbackConditions{.latencySeconds = 0.4}, config);
    LoopbackClientTransport& client = rig.AddClient();
    // The accept needs 0.8 s to come back: the client gives up first.
    ASSERT_TRUE(rig.RunUntil([&] { return client.state() == ClientState::Disconnected; }));
    EXPECT_EQ(rig.clientEvents[0].at(0).reason, DisconnectReason::Timeout);
    ASSERT_TRUE(rig.RunUntil([&] { return CountKind(rig.serverEvents, ServerEventKind::PeerDisconnected) == 1; }));
    EXPECT_EQ(rig.server->peerCount(), 0u);
    EXPECT_EQ(rig.clientEvents[0].size(), 1u) << "the late accept is not reported";
}

// A latency of 0.05 s each way makes a round trip of exactly 0.1 s, since there is no jitter. The
// tolerance of 1e-9 only covers floating-point rounding.
TEST(LoopbackTransport, StatsCountFramesAndMeasureRoundTrip) {
    LoopbackRig rig(LoopbackConditions{.latencySeconds = 0.05});
    LoopbackClientTransport& client = rig.AddClient();
    ASSERT_TRUE(rig.ConnectAll());
    const PeerId peer = rig.PeerOf(0);
    for (uint32_t i = 0; i < 10; ++i) ASSERT_TRUE(client.Send(1, DeliveryKind::Reliable, NumberedFrame(i, 20)).ok());
    ASSERT_TRUE(rig.server->Send(peer, 1, DeliveryKind::Reliable, NumberedFrame(1, 30)).ok());
    rig.RunFor(0.5);

    const TransportStats c = client.stats();
    EXPECT_EQ(c.framesSent, 10u);
    // 10 frames of 20 bytes make 200 bytes. The count is of the application's frame bytes, and
    // what one end has sent must equal what the other has received.
    EXPECT_EQ(c.bytesSent, 200u);
    EXPECT_EQ(c.framesReceived, 1u);
    EXPECT_EQ(c.bytesReceived, 30u);
    EXPECT_NEAR(c.roundTripSeconds, 0.1, 1e-9);
    EXPECT_NEAR(client.roundTripSeconds(), 0.1, 1e-9);
    EXPECT_EQ(c.lossRatio, 0.0);
    const TransportStats s = *rig.server->peerStats(peer);
    EXPECT_EQ(s.framesReceived, 10u);
    EXPECT_EQ(s.bytesReceived, 200u);
    EXPECT_EQ(s.framesSent, 1u);
    EXPECT_NEAR(s.roundTripSeconds, 0.1, 1e-9);
}

TEST(LoopbackTransport, ListenAddressesAreExclusiveAndConfigIsChecked) {
    // Both servers share this network, and addresses are unique within it.
    auto network = LoopbackNetwork::Create().value();
    LoopbackServerTransport first(network), second(network);
    ASSERT_TRUE(first.Start("room").ok());
    // The error tells whose fault it is: a server that is already listening gets InvalidOperation,
    // another server asking for the same address gets TransportError. Neither attempt disturbs the
    // first server.
    EXPECT_EQ(first.Start("room").code(), ErrorCode::InvalidOperation);
    EXPECT_EQ(second.Start("room").code(), ErrorCode::TransportError);
    EXPECT_EQ(second.Start("").code(), ErrorCode::InvalidArgument);
    EXPECT_EQ(first.boundAddress(), "room");

    TransportConfig bad;
    bad.channelCount = 0;
    // The constructor accepts the bad config; the error comes from Start, or from Connect on a
    // client. Its message must name the field and its value, so it can be found without a
    // debugger.
    LoopbackServerTransport broken(network, bad);
    const Result<void> started = broken.Start("other");
    EXPECT_EQ(started.code(), ErrorCode::InvalidConfig);
    EXPECT_NE(started.error().message.find("channelCount = 0"), std::string::npos) << started.error().message;
    LoopbackClientTransport client(network, bad);
    EXPECT_EQ(client.Connect("room").code(), ErrorCode::InvalidConfig);

    // A probability above 1 is refused when the network is created, so no test can run on
    // meaningless conditions.
    EXPECT_EQ(LoopbackNetwork::Create(LoopbackConditions{.lossProbability = 1.5}).code(), ErrorCode::InvalidConfig);
}

TEST(LoopbackTransport, EveryConnectEndsExactlyOnceUnderRandomUse) {
    // A seeded soak: connects, sends, disconnects, silences and destroys in random order on a bad network.
    TransportConfig config;
    config.peerTimeoutSeconds = 0.5;
    config.connectTimeoutSeconds = 0.4;
    config.maxPeers = 4;
    LoopbackRig rig(LoopbackConditions{.seed = 77,
                                       .latencySeconds = 0.03,
                                       .jitterSeconds = 0.1,
                                       .lossProbability = 0.2,
                                       .duplicateProbability = 0.2},
                    config);
    // Six clients compete for four slots, so refusals for a full server can occur alongside the
    // other endings. None is connected yet; the script below decides when each one tries.
    for (int i = 0; i < 6; ++i) rig.AddClient(std::nullopt, false);
    // A generator apart from the network's, with a fixed seed, so the sequence of actions is the
    // same in each run.
    LoopbackRandom random(1234);
    for (int step = 0; step < 3000; ++step) {
        const size_t who = random.NextU64() % rig.clients.size();
        auto& client = rig.clients[who];
        // Values 0 to 4 each pick one action and 5 to 7 fall to the default, so three in eight
        // steps on average send a frame. Sends by clients that are not connected are part of the
        // test, and their result is ignored.
        switch (random.NextU64() % 8) {
        case 0:
            if (client && client->state() == ClientState::Disconnected) (void)client->Connect(LoopbackRig::Address);
            break;
        case 1:
            if (client) client->Disconnect();
            break;
        case 2:
            if (client) client->DisconnectNow();
            break;
        // Toggles silence. A client left silent for longer than 0.5 s is timed out by the server.
        case 3: rig.polling[who] = !rig.polling[who]; break;
        case 4:
            // Picks among the first eight connections ever made, so the id may have ended long ago
            // or, early on, be invalid. Disconnect must cope with both.
            if (rig.server->peerCount() > 0) (void)rig.server->Disconnect(rig.PeerOf(random.NextU64() % 8));
            break;
        default:
            if (client) (void)client->Send(1, DeliveryKind::UnreliableSequenced, NumberedFrame(step));
            break;
        }
        // Destroys whichever client this step picked. Its slot stays null for the rest of the run,
        // which is why the actions above test the pointer first.
        if (step == 2000) rig.clients[who].reset();
        rig.Step(0.01);
    }
    // Silent clients are polled again before the final wait, so that the time-outs they missed can
    // be reported in their own logs.
    for (size_t i = 0; i < rig.clients.size(); ++i) {
        rig.polling[i] = true;
        if (rig.clients[i]) rig.clients[i]->Disconnect();
    }
    // 3 s is several times the peer time-out of 0.5 s and the connect time-out of 0.4 s, so
    // whatever was still open must have ended by then, even if its notice was lost.
    rig.RunFor(3.0);

    // The script must have reached the interesting paths for the checks below to mean anything.
    std::map<DisconnectReason, int> reasons;
    for (const ServerEvent& e : rig.serverEvents)
        if (e.kind == ServerEventKind::PeerDisconnected) reasons[e.reason]++;
    for (const auto& events : rig.clientEvents)
        for (const ClientEvent& e : events)
            if (e.kind == ClientEventKind::ConnectFailed || e.kind == ClientEventKind::Disconnected)
                reasons[e.reason]++;
    EXPECT_GT(CountKind(rig.serverEvents, ServerEventKind::PeerConnected), 20u);
    EXPECT_GT(reasons[DisconnectReason::Timeout], 0);
    EXPECT_GT(reasons[DisconnectReason::RemoteRequest], 0);
    EXPECT_GT(reasons[DisconnectReason::LocalRequest], 0);

    // Per peer id, 1 while connected and 0 otherwise. The post-increment yields the old value: 0
    // is required when a peer connects and 1 when it leaves, so a repeated or unmatched event
    // fails at the event itself.
    std::map<PeerId, int> open;
    for (const ServerEvent& e : rig.serverEvents) {
        if (e.kind == ServerEventKind::PeerConnected) {
            EXPECT_EQ(open[e.peer]++, 0) << "peer " << e.peer << " connected twice";
        }
        if (e.kind == ServerEventKind::PeerDisconnected) {
            EXPECT_EQ(open[e.peer]--, 1) << "peer " << e.peer;
        }
        if (e.kind == ServerEventKind::Received) {
            EXPECT_EQ(open[e.peer], 1) << "frame from a peer not connected";
        }
    }
    // A peer whose ending was never reported still stands at 1 here.
    for (const auto& [peer, count] : open) EXPECT_EQ(count, 0) << "peer " << peer << " never disconnected";
    EXPECT_EQ(rig.server->peerCount(), 0u);
    // Each client's log must alternate between Connected and Disconnected, with frames only in
    // between and ConnectFailed only outside. The final state is not checked, because the log of
    // the destroyed client simply stops where it was.
    for (const auto& events : rig.clientEvents) {
        bool connected = false;
        for (const ClientEvent& e : events) {
            if (e.kind == ClientEventKind::Connected) {
                EXPECT_FALSE(connected);
                connected = true;
            } else if (e.kind == ClientEventKind::Disconnected) {
                EXPECT_TRUE(connected);
                connected = false;
            } else if (e.kind == ClientEventKind::Received) {
                EXPECT_TRUE(connected);
            } else {
                EXPECT_FALSE(connected) << "ConnectFailed after Connected";
            }
        }
    }
}

}  // namespace
}  // namespace realtime
