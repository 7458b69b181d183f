/*
 * Pins down the text of the directory's keys, the encoding of the records stored under them and
 * the checks on the cluster settings. Keys put a length before names that are joined, so one key
 * reads back in only one way. Server records and lobby room lists are encoded and decoded again,
 * then damaged to see them refused. The settings start from a valid set that each case breaks in
 * one place.
 */
#include "realtime/server/cluster/DirectoryKeys.h"

#include <gtest/gtest.h>

#include "realtime/server/cluster/ClusterConfig.h"
#include "realtime/server/cluster/DirectoryRecords.h"

namespace realtime {
namespace {

TEST(DirectoryKeys, NamesEveryKeyOfTheLayout) {
    EXPECT_EQ(DirectoryKeys::ServerSet, "hv:servers");
    EXPECT_EQ(DirectoryKeys::Server("10.0.0.2:7350"), "hv:server:10.0.0.2:7350");
    EXPECT_EQ(DirectoryKeys::Rooms("10.0.0.2:7350"), "hv:rooms:10.0.0.2:7350");
    // The 3 is the length of "1.0"; the last part needs no length because it runs to the end of
    // the key.
    EXPECT_EQ(DirectoryKeys::RoomName("1.0", "arena"), "hv:room-name:3:1.0arena");
    EXPECT_EQ(DirectoryKeys::User("1.0", "ann"), "hv:user:3:1.0ann");
    EXPECT_EQ(DirectoryKeys::ChatChannel("global"), "hv:chat:global");
    // Here the part number has a length too: 3:1.0, then 6:casual, then 1:0 for part 0.
    EXPECT_EQ(DirectoryKeys::LobbyField("1.0", "casual", 0), "3:1.06:casual1:0");
}

TEST(DirectoryKeys, ClientNamesCannotMakeTwoKeysMeet) {
    // Version "1" with room "2x" and version "12" with room "x" would meet if joined plainly.
    EXPECT_NE(DirectoryKeys::RoomName("1", "2x"), DirectoryKeys::RoomName("12", "x"));
    EXPECT_NE(DirectoryKeys::User("a:", "b"), DirectoryKeys::User("a", ":b"));
    EXPECT_NE(DirectoryKeys::LobbyField("a", "1:b", 0), DirectoryKeys::LobbyField("a1:", "b", 0));
}

TEST(DirectoryKeys, ReadsBackALobbyField) {
    std::string version, lobby;
    // The colon inside version "1:0" and the empty lobby name both survive because the reader goes
    // by length: 3:1:0, 0: and 1:3.
    ASSERT_TRUE(DirectoryKeys::ParseLobbyField(DirectoryKeys::LobbyField("1:0", "", 3), version, lobby));
    EXPECT_EQ(version, "1:0");
    EXPECT_EQ(lobby, "");
    // These lack the lobby, lack the part number, declare nine characters where three follow, have
    // no numeric length, or carry text after the part number.
    for (const char* bad : {"", "3:1.0", "3:1.06:casual", "9:1.0", "x:1.0", "3:1.00:1:0extra"})
        EXPECT_FALSE(DirectoryKeys::ParseLobbyField(bad, version, lobby)) << bad;
}

TEST(DirectoryRecords, AServerRecordRoundTripsAndRefusesDamage) {
    const ClusterServer server{"10.0.0.2:7350", ClusterRole::Room, 12, 80};
    auto back = ClusterServer::Decode(server.id, server.Encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->role, ClusterRole::Room);
    EXPECT_EQ(back->rooms, 12);
    EXPECT_EQ(back->players, 80);
    EXPECT_FALSE(ClusterServer::Decode("10.0.0.3:7350", server.Encode())) << "the record names its own server";
    // A record has four lines: server id, role, rooms and players. An unknown role, a negative
    // count and missing counts are each refused.
    EXPECT_FALSE(ClusterServer::Decode(server.id, "10.0.0.2:7350\nchief\n1\n2"));
    EXPECT_FALSE(ClusterServer::Decode(server.id, "10.0.0.2:7350\nroom\n-1\n2"));
    EXPECT_FALSE(ClusterServer::Decode(server.id, "10.0.0.2:7350\nroom"));
}

TEST(DirectoryRecords, LobbyRoomsTravelInPartsOfOneRoomList) {
    std::map<std::pair<std::string, std::string>, std::vector<RoomInfo>> rooms;
    // 300 rooms are more than the 256 one part holds, so this lobby needs a second field.
    for (int i = 0; i < 300; ++i)
        rooms[{"1.0", "casual"}].push_back(
                RoomInfo{"r" + std::to_string(i), i % 8, 8, true, true, false, Hashtable{{"rGm", Value("TDM")}}});
    rooms[{"2.0", ""}].push_back(RoomInfo{"solo", 1, 2, false, true, true, {}});
    const LobbyRoomFields fields = EncodeLobbyRooms(rooms);
    EXPECT_EQ(fields.size(), 3u);  // 256 + 44 rooms, and one
    std::vector<ClusterRoom> decoded;
    // DecodeLobbyRooms appends to its output, so the rooms of the three parts gather in one
    // vector.
    for (const auto& [field, frame] : fields) EXPECT_TRUE(DecodeLobbyRooms("s1", field, frame, decoded));
    ASSERT_EQ(decoded.size(), 301u);
    size_t casual = 0;
    for (const ClusterRoom& room : decoded) {
        EXPECT_EQ(room.server, "s1");
        if (room.lobbyName == "casual") ++casual;
        if (room.info.name == "solo") {
            EXPECT_EQ(room.appVersion, "2.0");
            EXPECT_TRUE(room.info.hasPassword);
            EXPECT_FALSE(room.info.isOpen);
        }
    }
    EXPECT_EQ(casual, 300u);
    // Either half can be refused: first a field name that does not parse beside a good frame, then
    // a good field name beside a broken frame.
    EXPECT_FALSE(DecodeLobbyRooms("s1", "junk", fields.begin()->second, decoded));
    EXPECT_FALSE(DecodeLobbyRooms("s1", fields.begin()->first, {0x01, 0x02}, decoded));
}

TEST(ClusterConfig, ChecksTheClusterFlags) {
    // The defaults, with no directory set, are a valid configuration on their own.
    ClusterConfig alone;
    EXPECT_TRUE(alone.Validate().empty());
    alone.publicAddress = "1.2.3.4:7350";
    EXPECT_EQ(alone.Validate().size(), 1u) << "a public address without a directory";

    ClusterConfig config;
    config.directoryUrl = "redis://127.0.0.1:6379";
    config.publicAddress = "10.0.0.2:7350";
    config.secretFile = "/etc/hv-arena/cluster.secret";
    EXPECT_TRUE(config.Validate().empty());
    struct Case {
        const char* what;
        std::function<void(ClusterConfig&)> change;
    };
    const std::vector<Case> cases{
            {"scheme", [](ClusterConfig& c) { c.directoryUrl = "http://127.0.0.1:6379"; }},
            {"directory port", [](ClusterConfig& c) { c.directoryUrl = "redis://127.0.0.1"; }},
            {"directory host", [](ClusterConfig& c) { c.directoryUrl = "redis://:6379"; }},
            {"public any-address", [](ClusterConfig& c) { c.publicAddress = "0.0.0.0:7350"; }},
            {"public port", [](ClusterConfig& c) { c.publicAddress = "10.0.0.2"; }},
            {"no secret", [](ClusterConfig& c) { c.secretFile.clear(); }},
            {"ttl", [](ClusterConfig& c) { c.directoryTtlMs = 10; }},
            {"ticket lifetime", [](ClusterConfig& c) { c.ticketLifetimeMs = 0; }},
    };
    for (const Case& c : cases) {
        ClusterConfig changed = config;
        c.change(changed);
        // Exactly one problem shows that the broken setting is reported and that it sets off no
        // second complaint.
        EXPECT_EQ(changed.Validate().size(), 1u) << c.what;
    }
    // Starting from Both proves that the parser wrote Lobby into the output.
    ClusterRole role = ClusterRole::Both;
    EXPECT_TRUE(ParseClusterRole("lobby", role));
    EXPECT_EQ(role, ClusterRole::Lobby);
    EXPECT_FALSE(ParseClusterRole("master", role));
}

}  // namespace
}  // namespace realtime
