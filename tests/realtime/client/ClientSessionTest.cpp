// The session every client runs on: the lane each message travels on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptedServer.h"
#include "realtime/protocol/Codec.h"

namespace realtime {
namespace {

using testing::ScriptedRig;

/// Where the server received the first frame of a message type: channel and delivery.
struct Arrival {
    uint8_t channel = 0;
    DeliveryKind delivery = DeliveryKind::Reliable;
};

std::vector<std::pair<AnyMessage, Arrival>> Arrivals(const testing::ScriptedServer& server) {
    std::vector<std::pair<AnyMessage, Arrival>> out;
    for (const ServerEvent& event : server.events) {
        if (event.kind != ServerEventKind::Received) continue;
        Result<AnyMessage> decoded = DecodeMessage(event.bytes);
        if (decoded) out.emplace_back(std::move(decoded.value()), Arrival{event.channel, event.delivery});
    }
    return out;
}

TEST(ClientSession, EachMessageTravelsOnItsLane) {
    ScriptedRig rig;
    ASSERT_TRUE(rig.EnterRoom());
    RaiseEventOptions unreliable;
    unreliable.reliable = false;
    unreliable.channel = 5;  // channel 1 + 5 % 3 of the four transport channels
    ASSERT_TRUE(rig.client->RaiseEvent(7, Value(int32_t{1}), unreliable).ok());
    ASSERT_TRUE(rig.client->RaiseEvent(8, Value(int32_t{2})).ok());
    rig.RunFor(3.0);

    bool sawPing = false;
    bool sawUnreliable = false;
    bool sawReliable = false;
    for (const auto& [message, arrival] : Arrivals(rig.server)) {
        if (std::holds_alternative<Ping>(message)) {
            // The keep-alive goes reliably: a lossy network may delay it, never lose it.
            sawPing = true;
            EXPECT_EQ(arrival.channel, ControlChannel);
            EXPECT_EQ(arrival.delivery, DeliveryKind::Reliable);
        } else if (const auto* raise = std::get_if<RaiseEvent>(&message)) {
            if (raise->code == 7) {
                sawUnreliable = true;
                EXPECT_EQ(arrival.channel, 3);
                EXPECT_EQ(arrival.delivery, DeliveryKind::UnreliableSequenced);
            } else {
                sawReliable = true;
                EXPECT_EQ(arrival.channel, ControlChannel);
                EXPECT_EQ(arrival.delivery, DeliveryKind::Reliable);
            }
        } else {
            EXPECT_EQ(arrival.channel, ControlChannel) << ToString(TypeOf(message));
        }
    }
    EXPECT_TRUE(sawPing);
    EXPECT_TRUE(sawUnreliable);
    EXPECT_TRUE(sawReliable);
}

}  // namespace
}  // namespace realtime
