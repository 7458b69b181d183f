/*
 * Checks which transport and loopback settings are accepted and how refusals are reported. The
 * table tests spoil one field of otherwise default settings per row and expect Validate() to
 * return a single problem that starts with the field's name and value. The same settings then go
 * through CheckTransportConfig or LoopbackNetwork::Create, which must answer InvalidConfig. The
 * last test pins the strings ToString gives for the transport enums. No transport is started or
 * polled here, so no test depends on a clock.
 */
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "realtime/transport/LoopbackNetwork.h"
#include "realtime/transport/Transport.h"

namespace realtime {
namespace {

TEST(TransportConfig, DefaultsAreValid) {
    EXPECT_TRUE(TransportConfig{}.Validate().empty());
    EXPECT_TRUE(LoopbackConditions{}.Validate().empty());
    EXPECT_TRUE(CheckTransportConfig(TransportConfig{}).ok());
    EXPECT_EQ(TransportConfig{}.channelCount, 4u);
    EXPECT_EQ(TransportConfig{}.maxFrameBytes, 64u * 1024u);
}

TEST(TransportConfig, EachBadFieldIsNamedWithItsValue) {
    struct Case {
        const char* expected;  // start of the problem text
        // A plain function pointer is enough because the lambdas in the table capture nothing; a
        // lambda with captures would not convert to it.
        void (*spoil)(TransportConfig&);
    };
    // Values just past a limit are written out in the expected text, so the rows also pin the
    // limits: 16777217 matches MaxTransportFrameBytes + 1 only while that constant is 16777216.
    const Case cases[] = {
            {"channelCount = 0", [](TransportConfig& c) { c.channelCount = 0; }},
            {"channelCount = 255", [](TransportConfig& c) { c.channelCount = 255; }},
            {"maxFrameBytes = 0", [](TransportConfig& c) { c.maxFrameBytes = 0; }},
            {"maxFrameBytes = 16777217", [](TransportConfig& c) { c.maxFrameBytes = MaxTransportFrameBytes + 1; }},
            {"maxPeers = 0", [](TransportConfig& c) { c.maxPeers = 0; }},
            {"maxPeers = 4001", [](TransportConfig& c) { c.maxPeers = 4001; }},
            {"maxEventsPerPoll = 0", [](TransportConfig& c) { c.maxEventsPerPoll = 0; }},
            {"peerTimeoutSeconds = 0", [](TransportConfig& c) { c.peerTimeoutSeconds = 0.0; }},
            {"peerTimeoutSeconds = nan", [](TransportConfig& c) { c.peerTimeoutSeconds = std::nan(""); }},
            {"connectTimeoutSeconds = -1", [](TransportConfig& c) { c.connectTimeoutSeconds = -1.0; }},
            {"connectTimeoutSeconds = inf", [](TransportConfig& c) { c.connectTimeoutSeconds = INFINITY; }},
            {"pingIntervalSeconds = 0", [](TransportConfig& c) { c.pingIntervalSeconds = 0.0; }},
            {"pingIntervalSeconds = 61", [](TransportConfig& c) { c.pingIntervalSeconds = 61.0; }},
            {"disconnectTimeoutSeconds = -0.5", [](TransportConfig& c) { c.disconnectTimeoutSeconds = -0.5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A fresh config per row keeps one row's bad value from leaking into the next.
        TransportConfig config;
        c.spoil(config);
        const std::vector<std::string> problems = config.Validate();
        // Exactly one problem shows that the bad value does not trip a second check. ASSERT rather
        // than EXPECT, since problems[0] below must not be read from an empty vector.
        ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
        // rfind with position 0 can match only at the start, which makes this a starts-with test;
        // the problem may go on after the value.
        EXPECT_EQ(problems[0].rfind(c.expected, 0), 0u) << problems[0];
        const Result<void> checked = CheckTransportConfig(config);
        EXPECT_EQ(checked.code(), ErrorCode::InvalidConfig);
        // Searched anywhere in the message, unlike above, so text in front of the problem is
        // allowed.
        EXPECT_NE(checked.error().message.find(c.expected), std::string::npos);
    }
}

TEST(TransportConfig, AllProblemsAreListedTogether) {
    TransportConfig config;
    config.channelCount = 0;
    config.maxPeers = 0;
    config.peerTimeoutSeconds = -1.0;
    // Three fields are spoiled, so a Validate() that stopped at the first problem would return 1
    // here.
    EXPECT_EQ(config.Validate().size(), 3u);
    const std::string text = CheckTransportConfig(config).error().message;
    EXPECT_NE(text.find("channelCount"), std::string::npos);
    EXPECT_NE(text.find("maxPeers"), std::string::npos);
    EXPECT_NE(text.find("peerTimeoutSeconds"), std::string::npos);
}

TEST(LoopbackConditions, EachBadFieldIsNamedWithItsValue) {
    struct Case {
        const char* expected;
        // Held by value and filled with designated initializers, so fields a row does not name
        // keep their defaults.
        LoopbackConditions conditions;
    };
    const Case cases[] = {
            {"latencySeconds = -0.1", {.latencySeconds = -0.1}},
            {"latencySeconds = 61", {.latencySeconds = 61.0}},
            {"jitterSeconds = nan", {.jitterSeconds = std::nan("")}},
            {"lossProbability = 1.5", {.lossProbability = 1.5}},
            {"lossProbability = -0.01", {.lossProbability = -0.01}},
            {"duplicateProbability = 2", {.duplicateProbability = 2.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::vector<std::string> problems = c.conditions.Validate();
        ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
        EXPECT_EQ(problems[0].rfind(c.expected, 0), 0u) << problems[0];
        EXPECT_EQ(LoopbackNetwork::Create(c.conditions).code(), ErrorCode::InvalidConfig);
    }
    auto network = LoopbackNetwork::Create().value();
    // The network was created with default conditions, so the loss of 0.0 read back next can only
    // be the value from before this refused call.
    EXPECT_EQ(network->SetConditions(LoopbackConditions{.lossProbability = 3.0}).code(), ErrorCode::InvalidConfig);
    EXPECT_EQ(network->conditions().lossProbability, 0.0) << "a refused change keeps the old conditions";
    // A probability of exactly 1.0 is still valid. The extra parentheses keep the preprocessor
    // from splitting the macro argument at the comma inside the braces.
    EXPECT_TRUE((LoopbackConditions{.lossProbability = 1.0, .duplicateProbability = 1.0}.Validate().empty()));
}

TEST(TransportNames, EveryEnumeratorHasItsOwnName) {
    std::set<std::string> reasons;
    // Relies on the reasons being numbered from 0 without gaps and TransportError being the last;
    // a reason added after it needs a new bound. insert().second is false for a name already in
    // the set, so duplicates fail.
    for (int i = 0; i <= static_cast<int>(DisconnectReason::TransportError); ++i)
        EXPECT_TRUE(reasons.insert(ToString(static_cast<DisconnectReason>(i))).second);
    // "?" is what ToString gives for a value it does not know, as the cast of 200 below shows, so
    // finding it in the set would mean a reason without a name.
    EXPECT_FALSE(reasons.count("?"));
    EXPECT_STREQ(ToString(static_cast<DisconnectReason>(200)), "?");
    EXPECT_STREQ(ToString(DisconnectReason::Timeout), "Timeout");
    EXPECT_STREQ(ToString(DeliveryKind::UnreliableSequenced), "UnreliableSequenced");
    EXPECT_STREQ(ToString(ServerEventKind::PeerDisconnected), "PeerDisconnected");
    EXPECT_STREQ(ToString(ClientEventKind::ConnectFailed), "ConnectFailed");
    EXPECT_STREQ(ToString(ClientState::Disconnecting), "Disconnecting");
}

}  // namespace
}  // namespace realtime
