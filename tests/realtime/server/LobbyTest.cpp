// Lobbies per application version, room list deltas, random matching, statistics, friends, server time.
#include <algorithm>

#include <fmt/format.h>

#include "ServerFixture.h"

namespace hvtest {
namespace {

using namespace realtime;

// Plays hosts, lobby members and seekers against a server and checks what each is told about the
// rooms of its application version. Hosts create rooms whose options name the properties to list;
// a lobby member gets the room list and then updates, while a seeker asks for a random room and
// joins one or gets an error. Other tests cover statistics, friend look-up and the answers to
// Connect, including refusals that end the session. Requests take effect in Step, so a test sends,
// steps and then reads the inbox. The frame-splitting test calls its functions directly, without a
// server.
RoomOptions Listed(std::initializer_list<std::pair<const HashKey, Value>> properties, std::vector<std::string> listed,
                   int32_t maxPlayers = 0) {
    RoomOptions options;
    options.customProperties = Hashtable(properties);
    options.listedPropertyKeys = std::move(listed);
    options.maxPlayers = maxPlayers;
    return options;
}

// Adds no state of its own: no players stand ready, so each test logs in those it needs.
class LobbyFixture : public ServerFixture {};

TEST_F(LobbyFixture, MembersGetTheFullListThenDeltasWithListedPropertiesOnly) {
    auto& host = Login("Ann");
    // Made before the watcher enters the lobby, so it must come in the full list and not as an
    // update.
    Create(host, "before", Listed({{"rGm", Value("FFA")}}, {"rGm"}));
    auto& watcher = Login("Lee");
    watcher.Send(JoinLobby{});
    Step();
    const auto types = watcher.Types();
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], MessageType::LobbyJoined);
    EXPECT_EQ(types[1], MessageType::RoomList);
    const RoomList* list = watcher.Last<RoomList>();
    ASSERT_EQ(list->rooms.size(), 1u);
    EXPECT_EQ(list->rooms[0].name, "before");
    EXPECT_EQ(list->rooms[0].playerCount, 1);

    // Added: only the listed key travels.
    watcher.Clear();
    auto& b = Login("Bob");
    Create(b, "r1", Listed({{"rGm", Value("TDM")}, {"secretish", Value(int32_t{5})}}, {"rGm"}, 8));
    ASSERT_EQ(watcher.Count<RoomListUpdate>(), 1u);
    const RoomListUpdate& added = *watcher.Last<RoomListUpdate>();
    ASSERT_EQ(added.added.size(), 1u);
    EXPECT_TRUE(added.changed.empty() && added.removed.empty());
    EXPECT_EQ(added.added[0].name, "r1");
    EXPECT_EQ(added.added[0].maxPlayers, 8);
    EXPECT_EQ(added.added[0].listedProperties, (Hashtable{{"rGm", Value("TDM")}}));

    // Changed: a join, a listed key. An unlisted key sends nothing.
    watcher.Clear();
    auto& c = Login("Cid");
    Join(c, "r1");
    // The one update counted below is Cid's join, which raised the player count to 2; this change
    // adds none.
    b.Send(SetProperties{1, 0, Hashtable{{"secretish", Value(int32_t{6})}}, {}, true});
    Step();
    ASSERT_EQ(watcher.Count<RoomListUpdate>(), 1u);
    EXPECT_EQ(watcher.Last<RoomListUpdate>()->changed.at(0).playerCount, 2);
    b.Send(SetProperties{2, 0, Hashtable{{"rGm", Value("CTF")}}, {}, true});
    Step();
    ASSERT_EQ(watcher.Count<RoomListUpdate>(), 2u);
    EXPECT_EQ(watcher.Last<RoomListUpdate>()->changed.at(0).listedProperties.GetAs<std::string>("rGm"),
              std::string("CTF"));

    // Hidden and removed rooms drop out of the list.
    watcher.Clear();
    // Bob and Cid are still in r1, yet the watcher is told the same as for a room that is gone.
    b.Send(SetRoomFlags{3, std::nullopt, false});
    Step();
    ASSERT_EQ(watcher.Count<RoomListUpdate>(), 1u);
    EXPECT_EQ(watcher.Last<RoomListUpdate>()->removed, std::vector<std::string>{"r1"});
    // Ann was alone in this room, so it ends when she leaves.
    host.Send(LeaveRoom{});
    Step();
    ASSERT_EQ(watcher.Count<RoomListUpdate>(), 2u);
    EXPECT_EQ(watcher.Last<RoomListUpdate>()->removed, std::vector<std::string>{"before"});

    // A member that enters a room leaves the lobby and hears no more.
    watcher.Send(CreateRoom{"mine", {}, {}});
    Step();
    const auto after = watcher.Types();
    // The lobby's farewell has to arrive ahead of the room's answer, so the client is out of the
    // one before it is in the other.
    EXPECT_EQ(after[after.size() - 2], MessageType::LobbyLeft);
    EXPECT_EQ(after.back(), MessageType::RoomJoined);
}

TEST_F(LobbyFixture, ApplicationVersionsNeverMeet) {
    auto& old = Login("Ann", "1.0");
    auto& young = Login("Bob", "2.0");
    young.Send(JoinLobby{});
    Create(old, "r1");
    EXPECT_EQ(young.Count<RoomListUpdate>(), 0u);
    EXPECT_TRUE(young.Last<RoomList>()->rooms.empty());
    EXPECT_EQ(Join(young, "r1"), nullptr);
    EXPECT_EQ(LastError(young)->code, ErrorCode::RoomNotFound);
    young.Send(JoinRandomRoom{});
    Step();
    EXPECT_EQ(LastError(young)->code, ErrorCode::NoMatchFound);
    // Same name, other version: a room of its own.
    const RoomJoined* own = Create(young, "r1");
    ASSERT_NE(own, nullptr);
    // Actor 1 shows that Bob is the first in a new room; in Ann's r1 he would have been actor 2.
    EXPECT_EQ(own->actorNumber, 1);
}

TEST_F(LobbyFixture, JoinRandomHonoursFiltersMaxPlayersAndFlags) {
    auto& h1 = Login("H1");
    auto& h2 = Login("H2");
    auto& h3 = Login("H3");
    auto& h4 = Login("H4");
    auto& h5 = Login("H5");
    // Five hosts, as each stays in the room it made. Only tdm4 and ffa8 can be matched; closed,
    // hidden and locked each have one thing against them and otherwise look like a good FFA room
    // for 4.
    Create(h1, "tdm4", Listed({{"rGm", Value("TDM")}}, {"rGm"}, 4));
    Create(h2, "ffa8", Listed({{"rGm", Value("FFA")}}, {"rGm"}, 8));
    RoomOptions closed = Listed({{"rGm", Value("FFA")}}, {"rGm"}, 4);
    closed.isOpen = false;
    Create(h3, "closed", closed);
    RoomOptions hidden = Listed({{"rGm", Value("FFA")}}, {"rGm"}, 4);
    hidden.isVisible = false;
    Create(h4, "hidden", hidden);
    RoomOptions locked = Listed({{"rGm", Value("FFA")}}, {"rGm"}, 4);
    locked.password = "pw";
    Create(h5, "locked", locked);

    struct Case {
        // The named keys must match in value and type. A null value matches a room that lacks the
        // key.
        Hashtable expected;
        // 0 accepts any size, and another number must equal the room's own. FFA with 4 therefore
        // finds nothing: ffa8 has the wrong size, and the FFA rooms for 4 are closed, hidden or
        // locked.
        int32_t maxPlayers;
        const char* room;  // null: no match
    };
    const std::vector<Case> cases = {
            {Hashtable{{"rGm", Value("FFA")}}, 0, "ffa8"},
            {Hashtable{{"rGm", Value("FFA")}}, 4, nullptr},
            {Hashtable{{"rGm", Value("TDM")}}, 4, "tdm4"},
            {Hashtable{{"rGm", Value("CTF")}}, 0, nullptr},
            {Hashtable{{"rPsw", Value("")}, {"rGm", Value("TDM")}}, 0, "tdm4"},
            {Hashtable{{"rGm", Value(int32_t{1})}}, 0, nullptr},  // the type must match too
            {Hashtable{{"missing", Value()}, {"rGm", Value("FFA")}}, 8, "ffa8"},
    };
    int n = 0;
    for (const Case& k : cases) {
        // A new seeker for each case, so a join or an error left in an inbox by an earlier case
        // cannot decide this one.
        auto& seeker = Login("S" + std::to_string(n++));
        seeker.Send(JoinRandomRoom{k.expected, k.maxPlayers, MatchmakingMode::FillRoom, {}});
        Step();
        if (k.room) {
            ASSERT_NE(seeker.Last<RoomJoined>(), nullptr) << k.expected.ToString();
            EXPECT_EQ(seeker.Last<RoomJoined>()->roomName, k.room);
            // Gives the place back, so that tdm4 does not fill up over the cases.
            seeker.Send(LeaveRoom{});
            Step();
        } else {
            EXPECT_EQ(seeker.Last<RoomJoined>(), nullptr) << k.expected.ToString();
            ASSERT_NE(LastError(seeker), nullptr);
            EXPECT_EQ(LastError(seeker)->code, ErrorCode::NoMatchFound);
        }
    }
}

TEST_F(LobbyFixture, FillRoomPrefersTheFullestRoom) {
    auto& h1 = Login("H1");
    auto& h2 = Login("H2");
    Create(h1, "older", {});
    Create(h2, "fuller", {});
    // Now fuller holds 2 players and older 1. Since older was made first, choosing by age would
    // give the wrong room.
    Join(Login("F1"), "fuller");
    auto& seeker = Login("Seeker");
    seeker.Send(JoinRandomRoom{});
    Step();
    ASSERT_NE(seeker.Last<RoomJoined>(), nullptr);
    EXPECT_EQ(seeker.Last<RoomJoined>()->roomName, "fuller");
    // A full room is never chosen.
    RoomOptions two;
    two.maxPlayers = 2;
    auto& h3 = Login("H3");
    Create(h3, "pair", two);
    Join(Login("P1"), "pair");
    auto& other = Login("Other");
    // Asks for rooms of 2, so older and fuller cannot answer. The room pair has that size but
    // already holds its 2 players.
    other.Send(JoinRandomRoom{Hashtable{}, 2, MatchmakingMode::FillRoom, {}});
    Step();
    EXPECT_EQ(LastError(other)->code, ErrorCode::NoMatchFound);
}

TEST_F(LobbyFixture, SerialMatchingTakesMatchingRoomsInTurn) {
    Create(Login("H1"), "first", {});
    Create(Login("H2"), "second", {});
    std::vector<std::string> chosen;
    // Seekers stay where they land. After one round first holds 2 players and second holds 1, so
    // filling the fullest would pick first again; taking turns gives second, and the third seeker
    // wraps round to first.
    for (int i = 0; i < 3; ++i) {
        auto& seeker = Login("S" + std::to_string(i));
        seeker.Send(JoinRandomRoom{Hashtable{}, 0, MatchmakingMode::SerialMatching, {}});
        Step();
        ASSERT_NE(seeker.Last<RoomJoined>(), nullptr);
        chosen.push_back(seeker.Last<RoomJoined>()->roomName);
    }
    EXPECT_EQ(chosen, (std::vector<std::string>{"first", "second", "first"}));
}

TEST(RoomListFrames, LongListsAreSplitIntoFramesThatFit) {
    CodecLimits limits;
    std::map<std::string, RoomInfo> rooms;
    // Indices 0, 50 and so on up to 550 carry the large value: 12 rooms with 96000 characters
    // between them, among 588 small ones.
    for (int i = 0; i < 600; ++i) {
        RoomInfo info;
        info.name = fmt::format("room-{:03}", i);
        // Some rooms list a large value, so that the split is by size as well as by count.
        if (i % 50 == 0) info.listedProperties.Set("big", Value(std::string(8000, 'x')));
        rooms.emplace(info.name, info);
    }
    const std::vector<AnyMessage> frames = FullRoomListMessages(rooms, limits);
    ASSERT_GE(frames.size(), 3u);
    ASSERT_TRUE(std::holds_alternative<RoomList>(frames[0]));
    std::vector<std::string> names;
    // The first frame is a RoomList and the later ones bring the rest as added rooms. Read in
    // sequence they must give back 600 names, still sorted.
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(MeasureMessage(frames[i], limits).ok()) << "frame " << i << " does not fit";
        const std::vector<RoomInfo>& part =
                i == 0 ? std::get<RoomList>(frames[i]).rooms : std::get<RoomListUpdate>(frames[i]).added;
        for (const RoomInfo& info : part) names.push_back(info.name);
    }
    ASSERT_EQ(names.size(), rooms.size());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    RoomListUpdate update;
    for (const auto& [name, info] : rooms) update.changed.push_back(info);
    for (int i = 0; i < 300; ++i) update.removed.push_back(fmt::format("gone-{}", i));
    // Summed over the frames, because where the cuts fall is up to the splitter; what counts is
    // that each frame fits and no entry is lost.
    size_t changed = 0;
    size_t removed = 0;
    for (const AnyMessage& frame : SplitRoomListUpdate(update, limits)) {
        EXPECT_TRUE(MeasureMessage(frame, limits).ok());
        changed += std::get<RoomListUpdate>(frame).changed.size();
        removed += std::get<RoomListUpdate>(frame).removed.size();
    }
    EXPECT_EQ(changed, 600u);
    EXPECT_EQ(removed, 300u);
    // An update with nothing in it produces no frame at all.
    EXPECT_TRUE(SplitRoomListUpdate(RoomListUpdate{}, limits).empty());
}

TEST_F(LobbyFixture, StatisticsCountRoomsAndPlayersOfTheVersion) {
    auto& a = Login("Ann");
    auto& b = Login("Bob");
    auto& c = Login("Cid");
    Login("Old", "0.9");
    Create(a, "r1");
    Join(b, "r1");
    c.Send(JoinLobby{});
    c.Send(GetLobbyStats{});
    Step();
    const LobbyStats* stats = c.Last<LobbyStats>();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->roomCount, 1);
    // Ann and Bob in r1 and Cid in the lobby make 3. Old is connected too, but with version 0.9,
    // and is left out.
    EXPECT_EQ(stats->playersOnline, 3);
    EXPECT_EQ(stats->playersInRooms, 2);
    EXPECT_EQ(stats->playersInLobby, 1);
    ASSERT_EQ(stats->lobbies.size(), 1u);
    EXPECT_EQ(stats->lobbies[0].roomCount, 1);
    // The lobby's own count takes in the 2 players in its room as well as the 1 waiting in the
    // lobby.
    EXPECT_EQ(stats->lobbies[0].playerCount, 3);

    // Pushed to lobby members on the interval as well.
    c.Clear();
    // The extra 0.1 carries the clock past the interval. Ann is in a room and not in the lobby, so
    // nothing is pushed to her.
    Advance(config.lobbyStatsIntervalSeconds + 0.1);
    EXPECT_GE(c.Count<LobbyStats>(), 1u);
    EXPECT_EQ(a.Count<LobbyStats>(), 0u);
}

TEST_F(LobbyFixture, FriendsLookUpAnswersInRequestOrder) {
    auto& a = Login("Ann", TestAppVersion, "id-ann");
    Login("Bob", TestAppVersion, "id-bob");
    auto& c = Login("Cid", TestAppVersion, "id-cid");
    Login("Old", "0.9", "id-old");
    Create(a, "r1");
    // The unknown id stands first, so dropping it from the answer would shift the others. Each id
    // asked for has an entry at its own index.
    c.Send(FindFriends{{"nobody", "id-ann", "id-bob", "id-old"}});
    Step();
    const FriendsResult* result = c.Last<FriendsResult>();
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->friends.size(), 4u);
    EXPECT_EQ(result->friends[0].userId, "nobody");
    EXPECT_FALSE(result->friends[0].isOnline);
    EXPECT_TRUE(result->friends[1].isOnline);
    EXPECT_TRUE(result->friends[1].isInRoom);
    EXPECT_EQ(result->friends[1].roomName, "r1");
    EXPECT_TRUE(result->friends[2].isOnline);
    EXPECT_FALSE(result->friends[2].isInRoom);
    EXPECT_EQ(result->friends[2].roomName, "");
    EXPECT_FALSE(result->friends[3].isOnline) << "another application version is not found";
}

TEST_F(LobbyFixture, ConnectAnswersSessionUserIdAndServerTime) {
    auto& client = NewClient();
    // Lets the server's clock run before the client connects, so a time above 1.0 cannot be the
    // time since the connection.
    Advance(1.0);
    client.Send(Connect{ProtocolVersion, TestAppVersion, "Nick", "", "asia"});
    Step();
    const ConnectResult* result = client.Last<ConnectResult>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->result, ErrorCode::Ok);
    EXPECT_EQ(result->userId, "Nick");      // the nick name when no user id is given
    EXPECT_EQ(result->regionCode, "asia");  // the default config answers every region
    EXPECT_NE(result->sessionId, 0u);
    EXPECT_GT(result->serverTime, 1.0);

    // 123.25 has an exact binary form, so the echo can be compared for equality. The server's own
    // time gets a tolerance, as its clock may have moved on since the answer.
    client.Send(Ping{123.25});
    Step();
    const Pong* pong = client.Last<Pong>();
    ASSERT_NE(pong, nullptr);
    EXPECT_EQ(pong->clientTime, 123.25);
    EXPECT_NEAR(pong->serverTime, server->serverTime(), 0.05);
}

TEST_F(LobbyFixture, ConnectRefusalsCloseTheSession) {
    // Narrow settings: one region, one version, two players. Ann takes the first place and the id
    // dup, which the last case asks for again.
    ServerConfig c = TestConfig();
    c.regions = {{"eu", "127.0.0.1:7350"}};
    c.acceptedAppVersions = {"1.0"};
    c.maxPlayers = 2;
    Boot(c);
    Login("Ann", "1.0", "dup");
    struct Case {
        Connect connect;
        ErrorCode code;
        DisconnectCause cause;
    };
    // Each row breaks one rule and keeps the others, so the code that comes back belongs to that
    // rule.
    const std::vector<Case> cases = {
            {Connect{ProtocolVersion + 1, "1.0", "x", "", "eu"}, ErrorCode::ProtocolVersionMismatch,
             DisconnectCause::ProtocolVersionMismatch},
            {Connect{ProtocolVersion, "0.5", "x", "", "eu"}, ErrorCode::NotAllowed,
             DisconnectCause::AuthenticationFailed},
            {Connect{ProtocolVersion, "1.0", "x", "", "us"}, ErrorCode::InvalidArgument,
             DisconnectCause::AuthenticationFailed},
            {Connect{ProtocolVersion, "1.0", "x", "dup", "eu"}, ErrorCode::UserIdTaken, DisconnectCause::UserIdTaken},
    };
    for (const Case& k : cases) {
        auto& client = NewClient();
        client.Send(k.connect);
        Step();
        ASSERT_NE(client.Last<ConnectResult>(), nullptr);
        EXPECT_EQ(client.Last<ConnectResult>()->result, k.code);
        ASSERT_NE(client.Last<DisconnectNotice>(), nullptr);
        EXPECT_EQ(client.Last<DisconnectNotice>()->cause, k.cause);
        EXPECT_TRUE(client.wasDisconnected());
    }
    // Bob still gets in as the second of 2, so the four refused sessions hold no place. With him
    // the server is full, and Cid's refusal leaves the count at 2.
    Login("Bob", "1.0");
    auto& third = NewClient();
    third.Send(Connect{ProtocolVersion, "1.0", "Cid", "", "eu"});
    Step();
    EXPECT_EQ(third.Last<ConnectResult>()->result, ErrorCode::ServerFull);
    EXPECT_EQ(server->stats().sessions, 2u);
}

}  // namespace
}  // namespace hvtest
