// The room relay over real UDP on the loopback address: a burst of events from one sender is handled in one
// server poll and leaves in one flush, several frames to a receiver packed together, one shared packet per
// event; every receiver still gets each frame intact and in order on its channel.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include "realtime/client/Client.h"
#include "realtime/server/Server.h"
#include "realtime/transport/EnetTransport.h"

namespace hvtest {
namespace {

using namespace realtime;

double UdpRelayNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::shared_ptr<spdlog::logger> SilentLogger() {
    auto logger = std::make_shared<spdlog::logger>("udp-relay-test");
    logger->set_level(spdlog::level::off);
    return logger;
}

/// What a receiver got, per channel, in arrival order.
class ChannelRecorder final : public ClientListener {
public:
    void OnEvent(const EventData& event) override { byChannel[event.channel].push_back(event); }
    std::map<uint8_t, std::vector<EventData>> byChannel;
};

TEST(RelayOverUdp, ABurstReachesEveryReceiverIntactAndInOrderPerChannel) {
    ServerConfig config;
    config.peer.logLevel = "off";
    EnetServerTransport transport(config.transportConfig(), SilentLogger());
    RoomServer server(config, transport);
    ASSERT_TRUE(server.Start(UdpRelayNow(), "127.0.0.1:0").ok());

    std::vector<std::unique_ptr<RoomClient>> clients;
    std::vector<ChannelRecorder> recorders(4);
    for (size_t i = 0; i < recorders.size(); ++i) {
        ClientSettings settings;
        settings.appVersion = "udp-relay";
        settings.nickName = "p" + std::to_string(i);
        settings.serverAddress = "127.0.0.1:" + std::to_string(transport.boundPort());
        clients.push_back(MakeRoomClient(settings, {}, SilentLogger()));
        clients.back()->AddListener(&recorders[i]);
    }
    const auto runUntil = [&](const std::function<bool()>& done) {
        const double end = UdpRelayNow() + 20.0;  // a bound for a loaded machine, not a measured time
        while (!done() && UdpRelayNow() < end) {
            server.Poll(UdpRelayNow());
            for (auto& client : clients) client->Service(UdpRelayNow());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    for (auto& client : clients) ASSERT_TRUE(client->ConnectUsingSettings().ok());
    ASSERT_TRUE(runUntil([&] {
        for (auto& client : clients)
            if (client->state() != ConnectionState::ConnectedToMaster) return false;
        return true;
    }));
    for (auto& client : clients) ASSERT_TRUE(client->JoinOrCreateRoom("burst", RoomOptions{}).ok());
    ASSERT_TRUE(runUntil([&] {
        for (auto& client : clients)
            if (!client->inRoom() || client->currentRoom().playerCount() != static_cast<int>(clients.size()))
                return false;
        return true;
    }));

    // One burst: reliable events on channel 0, unreliable ones on channels 1 and 2, interleaved.
    constexpr int32_t Burst = 60;
    for (int32_t i = 0; i < Burst; ++i) {
        RaiseEventOptions options;
        options.channel = static_cast<uint8_t>(i % 3);
        options.reliable = options.channel == 0;
        const Value content(ValueArray{Value(i), Value(Vector3{0.5f * i, 1.0f, -2.0f}), Value("frame")});
        ASSERT_TRUE(clients[0]->RaiseEvent(7, content, options));
    }
    ASSERT_TRUE(runUntil([&] {
        for (size_t r = 1; r < recorders.size(); ++r)
            if (recorders[r].byChannel[0].size() < Burst / 3) return false;
        return true;
    }));
    // Whatever unreliable frames are still on their way.
    runUntil([&] {
        for (size_t r = 1; r < recorders.size(); ++r)
            if (recorders[r].byChannel[1].size() + recorders[r].byChannel[2].size() < 2 * Burst / 3) return false;
        return true;
    });

    EXPECT_TRUE(recorders[0].byChannel.empty()) << "to the others only";
    for (size_t r = 1; r < recorders.size(); ++r) {
        SCOPED_TRACE(r);
        for (const auto& [channel, events] : recorders[r].byChannel) {
            SCOPED_TRACE(static_cast<int>(channel));
            if (channel == 0) {
                EXPECT_EQ(events.size(), static_cast<size_t>(Burst / 3)) << "reliable events all arrive";
            }
            int32_t last = -1;
            for (const EventData& event : events) {
                const auto* items = event.content.TryGet<ValueArray>();
                ASSERT_NE(items, nullptr);
                ASSERT_EQ(items->size(), 3u);
                const int32_t i = *(*items)[0].TryGet<int32_t>();
                EXPECT_EQ(i % 3, channel);
                EXPECT_GT(i, last) << "in send order on its channel";
                last = i;
                EXPECT_EQ(event.content,
                          Value(ValueArray{Value(i), Value(Vector3{0.5f * i, 1.0f, -2.0f}), Value("frame")}));
                EXPECT_EQ(event.code, 7);
                EXPECT_EQ(event.senderActor, 1);
            }
        }
    }
    // Leaving while the server still answers, so that no client waits out its disconnect time.
    for (auto& client : clients) client->Disconnect();
    EXPECT_TRUE(runUntil([&] {
        for (auto& client : clients)
            if (client->state() != ConnectionState::Disconnected) return false;
        return true;
    }));
}

}  // namespace
}  // namespace hvtest
