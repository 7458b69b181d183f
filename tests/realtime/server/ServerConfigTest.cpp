// ServerConfig validation, region tables and starting with a bad config.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "ServerFixture.h"

namespace hvtest {
namespace {

using namespace realtime;

// Matches on a substring, so a caller can give just the start of a problem, such as "port = 0",
// and leave the wording of the rule free to change.
bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

TEST(ServerConfigTest, DefaultsAreValid) {
    EXPECT_TRUE(ServerConfig{}.Validate().empty());
    EXPECT_EQ(ServerConfig{}.roomAddress(), "0.0.0.0:7350");
    // The transport settings are derived from the server config, so they must pass their own
    // validation and carry the same frame limit as the peer settings.
    const TransportConfig transport = ServerConfig{}.transportConfig();
    EXPECT_TRUE(transport.Validate().empty());
    EXPECT_EQ(transport.maxFrameBytes, ServerConfig{}.peer.maxFrameBytes);
}

// Spoils one field at a time in an otherwise default config and looks for that field and its value
// in the problems Validate returns.
TEST(ServerConfigTest, ProblemsNameTheFieldTheValueAndTheRule) {
    struct Case {
        const char* text;  // expected in one problem: "field = value"
        // A plain function pointer is enough because the lambdas capture nothing; each value is
        // therefore written twice, once in the lambda and once in the text.
        void (*spoil)(ServerConfig&);
    };
    // The texts follow the validator's formatting: 1.0 appears as "1", 400.0 as "400", strings in
    // single quotes and a map entry with its key. The chatPort case sets 7350, the port already in
    // the default room address.
    const std::vector<Case> cases = {
            {"port = 0", [](ServerConfig& c) { c.port = 0; }},
            {"chatPort = 7350", [](ServerConfig& c) { c.chatPort = 7350; }},
            {"maxRooms = 0", [](ServerConfig& c) { c.maxRooms = 0; }},
            {"maxPlayersPerRoom = 300", [](ServerConfig& c) { c.maxPlayersPerRoom = 300; }},
            {"peer.rateLimit.framesPerSecond = 0", [](ServerConfig& c) { c.peer.rateLimit.framesPerSecond = 0; }},
            {"peer.rateLimit.byteBurst = 2048", [](ServerConfig& c) { c.peer.rateLimit.byteBurst = 2048; }},
            {"peer.peerTimeoutSeconds = nan", [](ServerConfig& c) { c.peer.peerTimeoutSeconds = std::nan(""); }},
            {"peer.maxFrameBytes = 100", [](ServerConfig& c) { c.peer.maxFrameBytes = 100; }},
            {"maxPlayerPropertiesBytes = 60000", [](ServerConfig& c) { c.maxPlayerPropertiesBytes = 60000; }},
            {"peer.floodDisconnectSeconds = -1", [](ServerConfig& c) { c.peer.floodDisconnectSeconds = -1; }},
            {"masterReserveShare = 1", [](ServerConfig& c) { c.masterReserveShare = 1.0; }},
            {"memberCacheShare = 0", [](ServerConfig& c) { c.memberCacheShare = 0.0; }},
            {"abandonedRoomTtlSeconds = 400", [](ServerConfig& c) { c.abandonedRoomTtlSeconds = 400.0; }},
            {"peer.logLevel = 'loud'", [](ServerConfig& c) { c.peer.logLevel = "loud"; }},
            {"regions['eu'] = 'nowhere'", [](ServerConfig& c) { c.regions["eu"] = "nowhere"; }},
            {"bindHost = ''", [](ServerConfig& c) { c.bindHost.clear(); }},
    };
    for (const Case& k : cases) {
        // A fresh config for each case keeps one spoiled field from adding problems to the next.
        ServerConfig c;
        k.spoil(c);
        const auto problems = c.Validate();
        EXPECT_TRUE(Mentions(problems, k.text)) << k.text << " not in: " << (problems.empty() ? "(none)" : problems[0]);
        // Holds for each problem reported, not only the expected one: a colon has to set the rule
        // apart from "field = value".
        for (const std::string& p : problems) EXPECT_NE(p.find(':'), std::string::npos) << "no rule in: " << p;
    }
}

TEST(ServerConfigTest, StartRefusesAnInvalidConfig) {
    auto network = LoopbackNetwork::Create().value();
    LoopbackServerTransport transport(network);
    ServerConfig c;
    c.peer.logLevel = "off";
    // The one bad value here; "off" is a log level that the fixture's servers start with.
    c.maxRooms = 0;
    RoomServer server(c, transport);
    auto started = server.Start(0.0, "rooms");
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.code(), ErrorCode::InvalidConfig);
    EXPECT_NE(started.error().message.find("maxRooms"), std::string::npos);
    // The refusal has to come before the transport is opened, or a failed start would leave a
    // listening endpoint behind.
    EXPECT_FALSE(transport.isListening());
    server.Poll(1.0);  // a server that never started does nothing
    EXPECT_FALSE(server.isRunning());
}

TEST(RegionTableTest, ParsesCodesToAddresses) {
    auto table = ParseRegionTable(R"({"eu": "127.0.0.1:7350", "us": "game.example.net:7360"})");
    // Fatal on failure, because the lines below dereference the table.
    ASSERT_TRUE(table.ok()) << table.error().ToString();
    EXPECT_EQ(table->size(), 2u);
    EXPECT_EQ(table->at("us"), "game.example.net:7360");
    EXPECT_TRUE(AnswersRegion(*table, "eu"));
    EXPECT_FALSE(AnswersRegion(*table, "asia"));
    // An empty table answers a code it does not list, while a table with entries turns an unlisted
    // one down.
    EXPECT_TRUE(AnswersRegion(RegionTable{}, "asia"));
}

TEST(RegionTableTest, RefusesMalformedTables) {
    // Each pair is an input and a text its error must contain. The cases go from the whole
    // document to single entries: a number as address, an address without a port, an empty code
    // and a code of 21 characters.
    const std::vector<std::pair<const char*, const char*>> cases = {
            {"not json", "not JSON"},
            {"[1, 2]", "must be an object"},
            {R"({"eu": 7350})", "regions['eu']"},
            {R"({"eu": "host-without-port"})", "regions['eu']"},
            {R"({"": "127.0.0.1:1"})", "code ''"},
            {R"({"averyveryverylongcode": "127.0.0.1:1"})", "averyveryverylongcode"},
    };
    for (const auto& [text, mention] : cases) {
        auto table = ParseRegionTable(text);
        ASSERT_FALSE(table.ok()) << text;
        EXPECT_EQ(table.code(), ErrorCode::InvalidConfig);
        EXPECT_NE(table.error().message.find(mention), std::string::npos) << table.error().message;
    }
    // An unreadable file must be an error and not an empty table, since an empty table would
    // answer "asia" and other unlisted codes.
    EXPECT_FALSE(LoadRegionTable("/nonexistent/regions.json").ok());
}

}  // namespace
}  // namespace hvtest
