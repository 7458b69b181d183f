/*
 * Tests the settings of the load generator: which ones Validate refuses, how rooms and users are
 * named, and how rooms are divided among threads. Each validation case starts from options that
 * pass, applies its change, and expects either no problem or a single one that begins with the
 * flag concerned. A last test covers reading a port range from text.
 */
#include "bench/load/LoadOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bench/load/MachineLimits.h"

namespace hvload {
namespace {

// The "defaults" case shows that these options pass, so a problem reported in another case comes
// from that case's own change.
LoadOptions ValidOptions() {
    LoadOptions options;
    options.serverBinary = "/bin/true";
    return options;
}

struct OptionCase {
    const char* name;
    std::function<void(LoadOptions&)> change;
    const char* flag;  // the flag the problem names; nullptr: valid
};

TEST(LoadOptionsTest, EachRuleNamesItsFlag) {
    // MaxThreads and MaxRoomPrefixBytes are tried both at the limit and one above it, which would
    // expose a check that is off by one. The NaN rate has a row because NaN compares false with
    // any bound, so a check for "too low or too high" alone would let it pass.
    const std::vector<OptionCase> cases{
            {"defaults", [](LoadOptions&) {}, nullptr},
            {"threads auto", [](LoadOptions& o) { o.threads = 0; }, nullptr},
            {"threads at most", [](LoadOptions& o) { o.threads = MaxThreads; }, nullptr},
            {"threads negative", [](LoadOptions& o) { o.threads = -1; }, "--threads"},
            {"threads too many", [](LoadOptions& o) { o.threads = MaxThreads + 1; }, "--threads"},
            {"ten thousand clients",
             [](LoadOptions& o) {
                 o.rooms = 1000;
                 o.playersPerRoom = 10;
             },
             nullptr},
            {"too many clients",
             [](LoadOptions& o) {
                 // 2000 x 10 is 20,000 clients. The problem names the product, as neither number
                 // is over a limit of its own.
                 o.rooms = 2000;
                 o.playersPerRoom = 10;
             },
             "--rooms x --players"},
            {"too many rooms",
             [](LoadOptions& o) {
                 // Two players per room keep the client count low, so that the room limit is the
                 // only rule broken.
                 o.rooms = MaxRooms + 1;
                 o.playersPerRoom = 2;
             },
             "--rooms"},
            {"one player", [](LoadOptions& o) { o.playersPerRoom = 1; }, "--players"},
            {"rate not a number", [](LoadOptions& o) { o.statesPerSecond = std::nan(""); }, "--rate"},
            {"room prefix empty", [](LoadOptions& o) { o.roomPrefix.clear(); }, "--room-prefix"},
            {"room prefix with space", [](LoadOptions& o) { o.roomPrefix = "a b"; }, "--room-prefix"},
            {"room prefix with slash", [](LoadOptions& o) { o.roomPrefix = "a/b"; }, "--room-prefix"},
            {"room prefix longest", [](LoadOptions& o) { o.roomPrefix = std::string(MaxRoomPrefixBytes, 'r'); },
             nullptr},
            {"room prefix too long", [](LoadOptions& o) { o.roomPrefix = std::string(MaxRoomPrefixBytes + 1, 'r'); },
             "--room-prefix"},
            {"user prefix plain", [](LoadOptions& o) { o.userPrefix = "gen-2_b."; }, nullptr},
            {"user prefix too long", [](LoadOptions& o) { o.userPrefix = std::string(MaxUserPrefixBytes + 1, 'u'); },
             "--user-prefix"},
            {"user prefix with quote", [](LoadOptions& o) { o.userPrefix = "u\""; }, "--user-prefix"},
            {"external loopback", [](LoadOptions& o) { o.server = "127.0.0.1:5055"; }, nullptr},
            {"external localhost", [](LoadOptions& o) { o.server = "localhost:5055"; }, nullptr},
            {"external elsewhere", [](LoadOptions& o) { o.server = "10.0.0.1:5055"; }, "--server"},
            {"external without port", [](LoadOptions& o) { o.server = "127.0.0.1"; }, "--server"},
            {"external port 0", [](LoadOptions& o) { o.server = "127.0.0.1:0"; }, "--server"},
            {"server pid with server",
             [](LoadOptions& o) {
                 o.server = "127.0.0.1:5055";
                 o.serverPid = 42;
             },
             nullptr},
            {"server pid alone", [](LoadOptions& o) { o.serverPid = 42; }, "--server-pid"},
            {"server pid negative",
             [](LoadOptions& o) {
                 // The server is set as well, because a pid without it is refused for that reason
                 // and the sign would not be what is tested.
                 o.server = "127.0.0.1:5055";
                 o.serverPid = -3;
             },
             "--server-pid"},
    };
    for (const OptionCase& c : cases) {
        LoadOptions options = ValidOptions();
        c.change(options);
        const std::vector<std::string> problems = options.Validate();
        if (!c.flag) {
            EXPECT_TRUE(problems.empty()) << c.name << ": " << (problems.empty() ? "" : problems[0]);
            continue;
        }
        // One broken rule must give one message, not a chain of them. The assert also protects
        // problems[0] below.
        ASSERT_EQ(problems.size(), 1u) << c.name;
        // rfind from position 0 can match only at the start, so this tests that the message begins
        // with the flag.
        EXPECT_EQ(problems[0].rfind(c.flag, 0), 0u) << c.name << ": " << problems[0];
    }
}

TEST(LoadOptionsTest, PrefixesNameRoomsAndUsers) {
    LoadOptions options = ValidOptions();
    EXPECT_EQ(options.RoomName(7), "hv-load-7");
    EXPECT_EQ(options.UserId(7, 3), "load-7-3");
    options.roomPrefix = "b-";
    options.userPrefix = "gen2-";
    // The dash before the first number belongs to the prefix, while UserId itself adds the one
    // between room and player.
    EXPECT_EQ(options.RoomName(0), "b-0");
    EXPECT_EQ(options.UserId(12, 0), "gen2-12-0");
    // The longest prefixes with the largest numbers still fit what the server takes.
    options.rooms = MaxRooms;
    options.roomPrefix = std::string(MaxRoomPrefixBytes, 'r');
    options.userPrefix = std::string(MaxUserPrefixBytes, 'u');
    // Rooms and players are numbered from 0, so the largest numbers are one below the maxima.
    EXPECT_LE(options.RoomName(MaxRooms - 1).size(), realtime::MaxRoomNameBytes);
    EXPECT_LE(options.UserId(MaxRooms - 1, MaxPlayersPerRoom - 1).size(), realtime::MaxNickNameBytes);
}

TEST(LoadOptionsTest, ThreadsShareWholeRoomsEachOnce) {
    struct ThreadCase {
        int rooms;
        int threads;
        int expectedThreads;
    };
    // A room is not split, so threads beyond the number of rooms are dropped: 2 rooms with 8
    // threads use 2. An even spread of 10 rooms over 3 threads is 4, 3 and 3, and 1000 over 7
    // gives six threads 143 rooms and one 142.
    for (const ThreadCase c : {ThreadCase{10, 3, 3}, ThreadCase{2, 2, 2}, ThreadCase{2, 8, 2}, ThreadCase{1, 4, 1},
                               ThreadCase{1000, 7, 7}}) {
        LoadOptions options = ValidOptions();
        options.rooms = c.rooms;
        options.threads = c.threads;
        ASSERT_EQ(options.threadCount(), c.expectedThreads) << c.rooms << " rooms, " << c.threads << " threads";
        // A multiset keeps repeats, so a room handed to two threads shows up in the size and in
        // its count.
        std::multiset<int> seen;
        // These starting values make sure that most is not below fewest after the first thread, so
        // the unsigned difference below cannot wrap.
        size_t fewest = static_cast<size_t>(c.rooms), most = 0;
        for (int t = 0; t < options.threadCount(); ++t) {
            const std::vector<int> rooms = options.RoomsOfThread(t);
            seen.insert(rooms.begin(), rooms.end());
            fewest = std::min(fewest, rooms.size());
            most = std::max(most, rooms.size());
        }
        ASSERT_EQ(seen.size(), static_cast<size_t>(c.rooms));
        for (int room = 0; room < c.rooms; ++room) EXPECT_EQ(seen.count(room), 1u) << "room " << room;
        EXPECT_LE(most - fewest, 1u) << "rooms are spread evenly";
    }
    LoadOptions automatic = ValidOptions();
    // With this many rooms the room count does not cap the threads, and the automatic choice shows
    // by itself.
    automatic.rooms = MaxRooms;
    automatic.threads = 0;
    EXPECT_EQ(automatic.threadCount(), DefaultThreads());
}

TEST(MachineLimitsTest, PortRangeText) {
    // Both ends count: 60999 - 32768 + 1 = 28232, and a range from 1024 to 1024 holds one port.
    // Empty text, reversed ends and numbers that are not ports give no size.
    EXPECT_EQ(PortRangeSize("32768\t60999\n"), 28232);
    EXPECT_EQ(PortRangeSize("1024 1024"), 1);
    EXPECT_EQ(PortRangeSize(""), std::nullopt);
    EXPECT_EQ(PortRangeSize("60999 32768"), std::nullopt);
    EXPECT_EQ(PortRangeSize("0 70000"), std::nullopt);
}

}  // namespace
}  // namespace hvload
