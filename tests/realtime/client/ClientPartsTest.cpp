// The client's parts on their own: settings, names, the clock estimate, the property overlay, listeners.
#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "realtime/client/Client.h"
#include "realtime/client/PropertyTable.h"

namespace realtime {
namespace {

// Checks the client's building blocks without a server or a network: each test builds one object,
// feeds it hand-picked values and compares the outcome. Settings are spoiled one field at a time,
// and enum values are walked by number. The clock estimate gets send, server and receive times as
// plain arguments, so no real time passes. The property table and the listener list are stateful,
// so their tests read as sequences in which later expectations depend on the earlier calls.
TEST(ClientSettings, DefaultsValidate) { EXPECT_TRUE(ClientSettings{}.Validate().empty()); }

// A case passes when Validate reports exactly one problem and its text starts with the field's
// name. A new rule that also fires for one of these values breaks the count, even if the expected
// problem is still reported.
TEST(ClientSettings, ValidateNamesEachBadField) {
    struct Case {
        const char* field;
        void (*spoil)(ClientSettings&);
    };
    const Case cases[] = {
            {"appVersion", [](ClientSettings& s) { s.appVersion.clear(); }},
            {"appVersion", [](ClientSettings& s) { s.appVersion = std::string(MaxAppVersionBytes + 1, 'v'); }},
            {"nickName", [](ClientSettings& s) { s.nickName = std::string(MaxNickNameBytes + 1, 'n'); }},
            {"nickName", [](ClientSettings& s) { s.nickName = "\xff\xfe"; }},
            {"userId", [](ClientSettings& s) { s.userId = std::string(MaxUserIdBytes + 1, 'u'); }},
            {"regionCode", [](ClientSettings& s) { s.regionCode = std::string(MaxRegionCodeBytes + 1, 'r'); }},
            {"serverAddress", [](ClientSettings& s) { s.serverAddress.clear(); }},
            {"connectTimeoutSeconds", [](ClientSettings& s) { s.connectTimeoutSeconds = 0.0; }},
            {"serverTimeoutSeconds", [](ClientSettings& s) { s.serverTimeoutSeconds = NAN; }},
            {"pingIntervalSeconds", [](ClientSettings& s) { s.pingIntervalSeconds = -1.0; }},
            {"pingIntervalSeconds", [](ClientSettings& s) { s.pingIntervalSeconds = s.serverTimeoutSeconds; }},
            {"disconnectTimeoutSeconds", [](ClientSettings& s) { s.disconnectTimeoutSeconds = 100.0; }},
            {"channelCount", [](ClientSettings& s) { s.channelCount = 1; }},
            {"codecLimits.maxFrameBytes", [](ClientSettings& s) { s.codecLimits.maxFrameBytes = 10; }},
    };
    // Settings start from the defaults for each case, so the single spoiled field is the only
    // possible source of a problem. The case that sets the ping interval equal to the server
    // timeout shows that it has to be strictly shorter.
    for (const Case& c : cases) {
        ClientSettings settings;
        c.spoil(settings);
        const std::vector<std::string> problems = settings.Validate();
        // This has to be an ASSERT: with an empty list the next line would index past the end.
        ASSERT_EQ(problems.size(), 1u) << c.field;
        // rfind with start position 0 can match only at the beginning, so this is a starts-with
        // test.
        EXPECT_EQ(problems[0].rfind(c.field, 0), 0u) << problems[0];
    }
}

TEST(ClientSettings, RegionAddressWinsOverServerAddress) {
    ClientSettings settings;
    settings.serverAddress = "10.0.0.1:7350";
    settings.regionAddresses = {{"us", "us.example:7350"}, {"eu", ""}};
    settings.regionCode = "us";
    EXPECT_EQ(settings.ResolvedAddress(), "us.example:7350");
    settings.regionCode = "eu";  // an empty entry does not count
    EXPECT_EQ(settings.ResolvedAddress(), "10.0.0.1:7350");
}

// The loops cast 0 up to the last enumerator, so they rely on values without gaps and on
// Disconnected and Kicked staying last. A set drops duplicates, hence 9 and 13 entries prove
// distinct names. Adding an enumerator means changing the count here as well.
TEST(ClientEnums, EveryValueHasItsOwnName) {
    std::set<std::string> states;
    for (int i = 0; i <= static_cast<int>(ConnectionState::Disconnected); ++i)
        states.insert(ToString(static_cast<ConnectionState>(i)));
    EXPECT_EQ(states.size(), 9u);
    EXPECT_EQ(states.count("?"), 0u);
    std::set<std::string> causes;
    for (int i = 0; i <= static_cast<int>(ClientDisconnectCause::Kicked); ++i)
        causes.insert(ToString(static_cast<ClientDisconnectCause>(i)));
    EXPECT_EQ(causes.size(), 13u);
    EXPECT_EQ(causes.count("?"), 0u);
    EXPECT_STREQ(ToString(ClientDisconnectCause::ClientRequest), "ClientRequest");
}

// A notice that carries no cause still counts as Kicked. For a transport timeout the second
// argument decides: the same reason gives Timeout with true and ConnectFailed with false.
TEST(ClientEnums, ServerCausesMapToClientCauses) {
    EXPECT_EQ(CauseFromNotice(DisconnectCause::ServerShutdown), ClientDisconnectCause::ServerShutdown);
    EXPECT_EQ(CauseFromNotice(DisconnectCause::AuthenticationFailed), ClientDisconnectCause::Refused);
    EXPECT_EQ(CauseFromNotice(DisconnectCause::None), ClientDisconnectCause::Kicked);
    EXPECT_EQ(CauseFromConnectRefusal(ErrorCode::NotAllowed), ClientDisconnectCause::Refused);
    EXPECT_EQ(CauseFromConnectRefusal(ErrorCode::UserIdTaken), ClientDisconnectCause::UserIdTaken);
    EXPECT_EQ(CauseFromTransport(DisconnectReason::Timeout, true), ClientDisconnectCause::Timeout);
    EXPECT_EQ(CauseFromTransport(DisconnectReason::Timeout, false), ClientDisconnectCause::ConnectFailed);
}

TEST(ServerClockEstimate, KeepsTheFastestSampleOfTheWindow) {
    ServerClockEstimate clock;
    // The seed is a server time and the local time that belongs to it: 1000 - 10 gives the offset
    // 990. It holds until the first real sample replaces it.
    clock.Seed(1000.0, 10.0);
    EXPECT_DOUBLE_EQ(clock.offsetSeconds(), 990.0);
    // True offset 500; one-way 0.05 plus queueing on the way back of 0.2 (skews the sample by 0.1).
    clock.AddSample(10.0, 510.05, 10.30);
    // A sample compares the server time with the midpoint of send and receive: 510.05 - (10.0 +
    // 10.30) / 2 = 499.9. Delay on one leg alone shifts the result by half of that delay.
    EXPECT_NEAR(clock.offsetSeconds(), 500.0 - 0.1, 1e-9);
    clock.AddSample(11.0, 511.05, 11.10);  // symmetric: exact
    EXPECT_NEAR(clock.offsetSeconds(), 500.0, 1e-9);
    // Midpoint 12.2 would give 499.85, but the round trip of 0.4 loses against the 0.1 of the
    // sample before.
    clock.AddSample(12.0, 512.05, 12.40);  // slower samples do not displace it
    EXPECT_NEAR(clock.offsetSeconds(), 500.0, 1e-9);
    EXPECT_NEAR(clock.ServerTimeAt(20.0), 520.0, 1e-9);
    // The reported round trip is not simply that of the winning sample, which took 0.1.
    EXPECT_GT(clock.roundTripSeconds(), 0.1);
    // A seed after samples changes nothing; a Pong from the future is ignored.
    clock.Seed(0.0, 0.0);
    // Received at 29 after being sent at 30 makes a negative round trip. If it were accepted it
    // would beat all others as the fastest, so it is not even counted.
    clock.AddSample(30.0, 0.0, 29.0);
    EXPECT_NEAR(clock.offsetSeconds(), 500.0, 1e-9);
    EXPECT_EQ(clock.sampleCount(), 3u);
}

TEST(ServerClockEstimate, OldFastSamplesLeaveTheWindow) {
    ServerClockEstimate clock;
    clock.AddSample(0.0, 100.0, 0.0);  // a zero round trip claiming offset 100
    // Nothing can be faster than a zero round trip, so that sample wins until it falls out. It
    // takes SampleWindow newer samples to push it out, and one pass fewer would leave it in place.
    // Each new one has its midpoint at i + 0.01 and so gives exactly 200.
    for (int i = 1; i <= static_cast<int>(ServerClockEstimate::SampleWindow); ++i)
        clock.AddSample(i, i + 200.0 + 0.01, i + 0.02);
    EXPECT_NEAR(clock.offsetSeconds(), 200.0, 1e-9);
}

// Follows one own write, id 7, from AddPending to its confirmation. The visible table is the
// confirmed one with the pending writes laid on top, so "a" reads 1 while the confirmed value goes
// from 0 to 5.
TEST(PropertyTable, OwnWritesOverlayServerOrderUntilConfirmed) {
    PropertyTable table;
    table.ResetConfirmed(Hashtable{{"a", int32_t{0}}, {"b", "x"}});
    table.AddPending(7, Hashtable{{"a", int32_t{1}}});
    EXPECT_EQ(table.visible().GetAs<int32_t>("a"), 1);
    // Another writer's older write arrives first: the server's value moves, the own write stays on top.
    table.ApplyConfirmed(Hashtable{{"a", int32_t{5}}, {"b", "y"}});
    EXPECT_EQ(table.visible().GetAs<int32_t>("a"), 1);
    EXPECT_EQ(table.visible().GetAs<std::string>("b"), "y");
    EXPECT_EQ(table.confirmed().GetAs<int32_t>("a"), 5);
    // Passing the id of the own write retires it in the same call, and from then on both tables
    // agree.
    EXPECT_TRUE(table.ApplyConfirmed(Hashtable{{"a", int32_t{1}}}, 7));
    EXPECT_FALSE(table.hasPending());
    EXPECT_EQ(table.visible(), table.confirmed());
}

TEST(PropertyTable, DroppedWriteLeavesTheOthersApplied) {
    PropertyTable table;
    table.AddPending(1, Hashtable{{"a", int32_t{1}}});
    table.AddPending(2, Hashtable{{"a", int32_t{2}}, {"c", true}});
    table.AddPending(3, Hashtable{{"b", int32_t{3}}});
    EXPECT_TRUE(table.DropPending(2));
    EXPECT_FALSE(table.DropPending(2));
    // With write 2 gone, "a" falls back to the value of write 1 rather than to nothing, and "c",
    // which only write 2 had set, disappears.
    EXPECT_EQ(table.visible().GetAs<int32_t>("a"), 1);
    EXPECT_FALSE(table.visible().Contains("c"));
    EXPECT_EQ(table.visible().GetAs<int32_t>("b"), 3);
    // Write 3 still sets "b" to 3, but pending writes apply in the order they were added, so the
    // later removal wins.
    table.AddPending(4, Hashtable{{"b", Value()}});  // nil removes
    EXPECT_FALSE(table.visible().Contains("b"));
}

struct CountingListener : ClientListener {
    int joined = 0;
    void OnJoinedRoom() override { ++joined; }
};

TEST(ListenerList, ChangesDuringDispatchAreSafe) {
    ListenerList list;
    CountingListener a, b, c;
    list.Add(&a);
    list.Add(&a);  // once only
    list.Add(&b);
    list.Add(nullptr);
    EXPECT_EQ(list.size(), 2u);
    // The test depends on a being visited before b, that is, in the order of adding. Otherwise b
    // would have been called before its removal.
    list.ForEach([&](ClientListener& l) {
        l.OnJoinedRoom();
        if (&l == &a) {
            list.Remove(&b);  // not called any more in this round
            list.Add(&c);     // called from the next round on
        }
    });
    EXPECT_EQ(a.joined, 1);
    EXPECT_EQ(b.joined, 0);
    EXPECT_EQ(c.joined, 0);
    list.ForEach([](ClientListener& l) { l.OnJoinedRoom(); });
    EXPECT_EQ(a.joined, 2);
    EXPECT_EQ(c.joined, 1);
}

}  // namespace
}  // namespace realtime
