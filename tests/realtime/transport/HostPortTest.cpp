/*
 * Checks that ParseHostPort splits an address into host and port, refuses malformed text with
 * InvalidArgument, and keeps its error messages short and printable. The cases sit in tables, and
 * SCOPED_TRACE names the one that failed.
 */
#include <string>

#include <gtest/gtest.h>

#include "realtime/transport/HostPort.h"

namespace realtime {
namespace {

TEST(HostPort, ParsesHostAndPort) {
    struct Case {
        const char* text;
        const char* host;
        uint16_t port;
    };
    // An empty host and "*" are kept as written. Leading zeros in a port do not matter: "00080"
    // gives 80.
    const Case cases[] = {
            {"127.0.0.1:7350", "127.0.0.1", 7350},
            {"localhost:1", "localhost", 1},
            {"game-server_2.example.org:65535", "game-server_2.example.org", 65535},
            {":0", "", 0},
            {"*:7351", "*", 7351},
            {"0.0.0.0:00080", "0.0.0.0", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Result<HostPort> parsed = ParseHostPort(c.text);
        ASSERT_TRUE(parsed.ok()) << parsed.error().ToString();
        EXPECT_EQ(parsed->host, c.host);
        EXPECT_EQ(parsed->port, c.port);
    }
    EXPECT_EQ((HostPort{"10.0.0.2", 99}).ToString(), "10.0.0.2:99");
}

TEST(HostPort, RefusesMalformedAddresses) {
    // 65536 is one past the largest port. IPv6 addresses are refused with or without brackets.
    const char* cases[] = {
            "",         "127.0.0.1",   "127.0.0.1:",  "host:65536", "host:123456", "host:-1",  "host:12a",
            "host: 80", "bad host:80", "a;rm -rf:80", "::1:80",     "host:80\n",   "[::1]:80",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        Result<HostPort> parsed = ParseHostPort(text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.code(), ErrorCode::InvalidArgument);
    }
    // The longest host allowed has 253 characters.
    EXPECT_FALSE(ParseHostPort(std::string(254, 'a') + ":80").ok());
    EXPECT_TRUE(ParseHostPort(std::string(253, 'a') + ":80").ok());
}

TEST(HostPort, ErrorTextQuotesTheInputSafely) {
    // 204 characters without a port: the message must drop the escape character and cut the text
    // to stay under 150.
    const std::string hostile = std::string("\x1b[2J") + std::string(200, 'x');
    Result<HostPort> parsed = ParseHostPort(hostile);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().message.find('\x1b'), std::string::npos);
    EXPECT_LT(parsed.error().message.size(), 150u);
}

}  // namespace
}  // namespace realtime
