// Create, join, leave, capacity, actor numbers, master client, passwords and nick names.
#include <algorithm>

#include "ServerFixture.h"

namespace hvtest {
namespace {

using namespace realtime;

// Keeps the order in which the server listed the players, so comparing the result checks the order
// as well as the members.
std::vector<int32_t> Actors(const RoomJoined& joined) {
    std::vector<int32_t> actors;
    for (const PlayerInfo& p : joined.players) actors.push_back(p.actorNumber);
    return actors;
}

class RoomMembership : public ServerFixture {};

// Follows one room through its basic life: the creator becomes actor 1 and master, the joiner gets
// the next number and the full player list, and the player already inside hears of both the join
// and the leave.
TEST_F(RoomMembership, CreateJoinLeaveAnnouncedToEveryone) {
    auto& a = Login("Ann");
    auto& b = Login("Bob");
    const RoomJoined* created = Create(a, "r1");
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->created);
    EXPECT_EQ(created->actorNumber, 1);
    EXPECT_EQ(created->masterActorNumber, 1);
    EXPECT_EQ(Actors(*created), std::vector<int32_t>{1});

    const RoomJoined* joined = Join(b, "r1");
    ASSERT_NE(joined, nullptr);
    EXPECT_FALSE(joined->created);
    EXPECT_EQ(joined->actorNumber, 2);
    EXPECT_EQ(joined->masterActorNumber, 1);
    EXPECT_EQ(Actors(*joined), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(joined->players[0].nickName, "Ann");
    ASSERT_EQ(a.Count<PlayerJoined>(), 1u);
    EXPECT_EQ(a.Last<PlayerJoined>()->player.actorNumber, 2);
    EXPECT_EQ(a.Last<PlayerJoined>()->player.nickName, "Bob");

    ClearAll();
    b.Send(LeaveRoom{});
    Step();
    EXPECT_EQ(b.Count<RoomLeft>(), 1u);
    ASSERT_EQ(a.Count<PlayerLeft>(), 1u);
    EXPECT_EQ(a.Last<PlayerLeft>()->actorNumber, 2);
    // A plain LeaveRoom gives the slot up for good. Leaving with the flag set is covered by the
    // test on inactive players.
    EXPECT_FALSE(a.Last<PlayerLeft>()->becameInactive);
    EXPECT_EQ(RoomNamed("r1")->activeCount(), 1u);
}

TEST_F(RoomMembership, RefusesTakenNamesUnknownRoomsAndSecondRooms) {
    auto& a = Login("Ann");
    auto& b = Login("Bob");
    ASSERT_NE(Create(a, "r1"), nullptr);

    Create(b, "r1");
    ASSERT_NE(LastError(b), nullptr);
    EXPECT_EQ(LastError(b)->code, ErrorCode::RoomAlreadyExists);
    EXPECT_EQ(LastError(b)->operation, MessageType::CreateRoom);

    Join(b, "nowhere");
    // LastError looks at the latest error, so this replaces the RoomAlreadyExists one without
    // clearing in between.
    EXPECT_EQ(LastError(b)->code, ErrorCode::RoomNotFound);

    // Ann is still in "r1". The request is refused before a room comes into being, so "r2" must
    // not exist afterwards.
    Create(a, "r2");
    EXPECT_EQ(LastError(a)->code, ErrorCode::AlreadyInRoom);
    EXPECT_EQ(RoomNamed("r2"), nullptr);
}

TEST_F(RoomMembership, EmptyNameGetsAUniqueGeneratedOne) {
    auto& a = Login("Ann");
    auto& b = Login("Bob");
    // An empty name asks the server to make one up. Two such requests have to end in two rooms,
    // not in a clash over the empty name.
    const RoomJoined* first = Create(a, "");
    const RoomJoined* second = Create(b, "");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->roomName.empty());
    EXPECT_NE(first->roomName, second->roomName);
}

TEST_F(RoomMembership, FullAndClosedRoomsRefuseJoins) {
    auto& a = Login("Ann");
    auto& b = Login("Bob");
    auto& c = Login("Cid");
    RoomOptions options;
    options.maxPlayers = 2;
    ASSERT_NE(Create(a, "r1", options), nullptr);
    ASSERT_NE(Join(b, "r1"), nullptr);
    EXPECT_EQ(Join(c, "r1"), nullptr);
    EXPECT_EQ(LastError(c)->code, ErrorCode::RoomFull);

    // Bob makes room first. With one of two places free, the next refusal can only come from the
    // closed flag and not from a full room.
    b.Send(LeaveRoom{});
    // Closes the room and leaves the visibility out. A flag that is not given keeps its value, so
    // isVisible is still true in the announcement.
    a.Send(SetRoomFlags{5, false, std::nullopt});
    Step();
    const RoomFlagsChanged* flags = a.Last<RoomFlagsChanged>();
    ASSERT_NE(flags, nullptr);
    EXPECT_FALSE(flags->isOpen);
    EXPECT_TRUE(flags->isVisible);
    EXPECT_EQ(flags->requestId, 5u);
    EXPECT_EQ(flags->senderActor, 1);
    // Cid is refused a second time, now for another reason: RoomClosed in place of RoomFull.
    EXPECT_EQ(Join(c, "r1"), nullptr);
    EXPECT_EQ(LastError(c)->code, ErrorCode::RoomClosed);
    EXPECT_EQ(RoomNamed("r1")->activeCount(), 1u);
}

TEST_F(RoomMembership, MaxPlayersIsCappedByTheServer) {
    ServerConfig c = TestConfig();
    c.maxPlayersPerRoom = 3;
    // The limit is part of the server's configuration, so the server is booted again with it
    // before anyone logs in.
    Boot(c);
    auto& a = Login("Ann");
    RoomOptions options;
    options.maxPlayers = 200;
    const RoomJoined* joined = Create(a, "r1", options);
    ASSERT_NE(joined, nullptr);
    // A request above the limit is not refused but lowered: 200 becomes 3, and the creator is told
    // the value in force.
    EXPECT_EQ(joined->settings.maxPlayers, 3);
}

// The four players are actors 1 to 4. Cid (3) leaves first, then Ann (1), which leaves 2 and 4,
// and the role goes to 2.
TEST_F(RoomMembership, MasterPassesToLowestRemainingActor) {
    auto& a = Login("Ann");
    auto& b = Login("Bob");
    auto& c = Login("Cid");
    auto& d = Login("Dee");
    Create(a, "r1");
    Join(b, "r1");
    Join(c, "r1");
    Join(d, "r1");
    ClearAll();

    // A non-master leaving changes nothing.
    c.Send(LeaveRoom{});
    Step();
    EXPECT_EQ(a.Count<MasterClientSwitched>(), 0u);

    a.Send(LeaveRoom{});
    Step();
    // Only Bob and Dee are still in the room to hear of it.
    for (RawProtocolClient* client : {&b, &d}) {
        ASSERT_EQ(client->Count<MasterClientSwitched>(), 1u);
        EXPECT_EQ(client->Last<MasterClientSwitched>()->newMasterActor, 2);
        EXPECT_EQ(client->Last<MasterClientSwitched>()->previousMasterActor, 1);
        // The leave is announced before the hand-over.
        const auto types = client->Types();
        // Compares positions in the order of arrival. Had PlayerLeft never arrived, its position
        // would be the end of the list and the check would fail too.
        EXPECT_LT(std::find(types.begin(), types.end(), MessageType::PlayerLeft) - types.begin(),
                  std::find(types.begin(), types.end(), MessageType::MasterClientSwitched) - types.begin());
    }
    EXPECT_EQ(RoomNamed("r1")->masterActor(), 2);
}

TEST_F(RoomMembership, MasterDisconnectHandsOverToo) {
    auto& a = Login("Ann");
    auto& b = Login("Bob");
    Create(a, "r1");
    Join(b, "r1");
    ClearAll();
    // The connection is dropped without a LeaveRoom. The others must still get the same two
    // announcements as after a proper leave.
    a.Disconnect();
    Step(5);
    ASSERT_NE(b.Last<PlayerLeft>(), nullptr);
    EXPECT_EQ(b.Last<PlayerLeft>()->actorNumber, 1);
    ASSERT_NE(b.Last<MasterClientSwitched>(), nullptr);
    EXPECT_EQ(b.Last<MasterClientSwitched>()->newMasterActor, 2);
}

TEST_F(RoomMembership, ActorNumbersAreNeverReusedInARoom) {
    auto& a = Login("Ann");
    auto& b = Login("Bob");
    auto& c = Login("Cid");
    Create(a, "r1");
    Join(b, "r1");
    b.Send(LeaveRoom{});
    Step();
    const RoomJoined* again = Join(b, "r1");
    ASSERT_NE(again, nullptr);
    // Number 2 was Bob's and stays used up after he left. Coming back with a normal join makes him
    // actor 3, and Cid then gets 4, so the list reads 1, 3, 4.
    EXPECT_EQ(again->actorNumber, 3);
    const RoomJoined* third = Join(c, "r1");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->actorNumber, 4);
    EXPECT_EQ(Actors(*third), (std::vector<int32_t>{1, 3, 4}));
}

TEST_F(RoomMembership, OnlyTheMasterPassesTheMasterRoleOn) {
    auto& a = Login("Ann");
    auto& b = Login("Bob");
    Create(a, "r1");
    Join(b, "r1");
    ClearAll();

    // Bob names himself, an actor who is present, so it is his lack of the master role that gets
    // him refused.
    b.Send(SetMasterClient{2});
    Step();
    EXPECT_EQ(LastError(b)->code, ErrorCode::NotAllowed);
    EXPECT_EQ(a.Count<MasterClientSwitched>(), 0u);
    EXPECT_EQ(RoomNamed("r1")->masterActor(), 1);

    // Now the right player asks, but for an actor who is not in the room.
    a.Send(SetMasterClient{9});
    Step();
    EXPECT_EQ(LastError(a)->code, ErrorCode::ActorNotFound);

    a.Send(SetMasterClient{2});
    Step();
    // The player who gave the role away is told as well as the one who received it.
    for (RawProtocolClient* client : {&a, &b}) {
        ASSERT_NE(client->Last<MasterClientSwitched>(), nullptr);
        EXPECT_EQ(client->Last<MasterClientSwitched>()->newMasterActor, 2);
        EXPECT_EQ(client->Last<MasterClientSwitched>()->previousMasterActor, 1);
    }
}

TEST_F(RoomMembership, JoinOrCreateCreatesThenJoins) {
    auto& a = Login("Ann");
    auto& b = Login("Bob");
    // Both requests are waiting when the server steps. Ann's creates the room and Bob's finds it,
    // so two players racing for one name end up together and neither gets an error.
    a.Send(JoinOrCreateRoom{"r1", {}, {}});
    b.Send(JoinOrCreateRoom{"r1", {}, {}});
    Step();
    ASSERT_TRUE(a.Last<RoomJoined>() && b.Last<RoomJoined>());
    EXPECT_TRUE(a.Last<RoomJoined>()->created);
    EXPECT_FALSE(b.Last<RoomJoined>()->created);
    EXPECT_EQ(b.Last<RoomJoined>()->actorNumber, 2);
}

TEST_F(RoomMembership, DuplicateNickNamesAreRefused) {
    // The user ids differ, so the refusal rests on the nick name alone.
    auto& a = Login("Sam", TestAppVersion, "user-a");
    auto& b = Login("Sam", TestAppVersion, "user-b");
    Create(a, "r1");
    EXPECT_EQ(Join(b, "r1"), nullptr);
    ASSERT_NE(LastError(b), nullptr);
    EXPECT_EQ(LastError(b)->code, ErrorCode::NickNameTaken);
    EXPECT_NE(LastError(b)->message.find("Sam"), std::string::npos);
    // Random matching passes over rooms where the name is taken.
    b.Send(JoinRandomRoom{});
    Step();
    // Random matching reports that nothing fits instead of NickNameTaken: the room was passed
    // over, not tried and refused.
    EXPECT_EQ(LastError(b)->code, ErrorCode::NoMatchFound);
    EXPECT_EQ(RoomNamed("r1")->activeCount(), 1u);
}

TEST_F(RoomMembership, PasswordsAreCheckedByTheServerAndNeverShown) {
    auto& lobbyMember = Login("Lee");
    // Lee enters the lobby before the room exists, so the room arrives as an addition in the first
    // list update, which is checked below.
    lobbyMember.Send(JoinLobby{});
    auto& a = Login("Ann");
    auto& b = Login("Bob");
    Step();
    RoomOptions options;
    options.password = "s3cret";
    // The marker key is listed on purpose. The lobby may show that there is a password, but only
    // as "*".
    options.listedPropertyKeys = {"rPsw", "rGm"};
    options.customProperties.Set("rGm", Value("TDM"));
    const RoomJoined* created = Create(a, "locked", options);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->settings.hasPassword);
    EXPECT_EQ(created->roomProperties.GetAs<std::string>("rPsw"), std::string("*"));

    EXPECT_EQ(Join(b, "locked"), nullptr);
    // No password and a wrong one give different errors, so a client can tell when to ask the
    // player for it.
    EXPECT_EQ(LastError(b)->code, ErrorCode::PasswordRequired);
    EXPECT_EQ(Join(b, "locked", "guess"), nullptr);
    EXPECT_EQ(LastError(b)->code, ErrorCode::WrongPassword);
    EXPECT_EQ(LastError(b)->message, "wrong password");
    // The right password without its last character: a matching beginning must not be enough.
    EXPECT_EQ(Join(b, "locked", "s3cre"), nullptr);
    EXPECT_EQ(LastError(b)->code, ErrorCode::WrongPassword);
    // The locked room is the only one there is, and random matching does not pick it.
    b.Send(JoinRandomRoom{});
    Step();
    EXPECT_EQ(LastError(b)->code, ErrorCode::NoMatchFound);
    ASSERT_NE(Join(b, "locked", "s3cret"), nullptr);

    // The marker cannot be rewritten by a client.
    a.Send(SetProperties{1, 0, Hashtable{{"rPsw", Value("")}}, {}, true});
    Step();
    // Ann created the room and is its master, and even she may not change the marker.
    EXPECT_EQ(LastError(a)->code, ErrorCode::NotAllowed);

    const auto updates = lobbyMember.All<RoomListUpdate>();
    ASSERT_FALSE(updates.empty());
    ASSERT_EQ(updates[0].added.size(), 1u);
    EXPECT_TRUE(updates[0].added[0].hasPassword);
    EXPECT_EQ(updates[0].added[0].listedProperties.GetAs<std::string>("rPsw"), std::string("*"));
    // Goes over everything each client has received, the creator included, and looks for the
    // password in the printed form of every message.
    for (auto& client : clients)
        for (const AnyMessage& m : client->received())
            EXPECT_EQ(Describe(m).find("s3cret"), std::string::npos) << Describe(m);
}

TEST_F(RoomMembership, ASecretWrittenAsTheMarkerPropertyBecomesThePassword) {
    auto& a = Login("Ann");
    auto& b = Login("Bob");
    RoomOptions options;
    // The password comes in as an ordinary property here, not through the password option. The
    // server has to take it out of the table and put the marker "*" in its place, or every player
    // would read it.
    options.customProperties.Set("rPsw", Value("hunter2"));
    const RoomJoined* created = Create(a, "r1", options);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->roomProperties.GetAs<std::string>("rPsw"), std::string("*"));
    EXPECT_EQ(Join(b, "r1"), nullptr);
    EXPECT_EQ(LastError(b)->code, ErrorCode::PasswordRequired);
    // The value written as the property now opens the room, so it was kept as the password and not
    // just hidden.
    EXPECT_NE(Join(b, "r1", "hunter2"), nullptr);
}

TEST_F(RoomMembership, UserIdsArePublishedOnlyWhenTheRoomSaysSo) {
    auto& a = Login("Ann", TestAppVersion, "id-ann");
    auto& b = Login("Bob", TestAppVersion, "id-bob");
    Create(a, "hidden");
    const RoomJoined* joined = Join(b, "hidden");
    ASSERT_NE(joined, nullptr);
    // Bob gets an empty id for Ann, because the room was created without publishUserId.
    EXPECT_EQ(joined->players[0].userId, "");
    EXPECT_EQ(joined->players[1].userId, "id-bob");  // always one's own
    // Both leave first, since a player who is still in a room may not create or join another.
    b.Send(LeaveRoom{});
    a.Send(LeaveRoom{});
    Step();

    RoomOptions options;
    options.publishUserId = true;
    Create(a, "open", options);
    joined = Join(b, "open");
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->players[0].userId, "id-ann");
    // The id is published in both directions: the joiner reads it in the player list, and the
    // player already inside reads it in the join announcement.
    EXPECT_EQ(a.Last<PlayerJoined>()->player.userId, "id-bob");
}

TEST_F(RoomMembership, EmptyRoomLivesForItsTimeToLive) {
    auto& a = Login("Ann");
    RoomOptions options;
    // Two seconds. The steps below stay under it twice and go past it the third time.
    options.emptyRoomTtlMs = 2000;
    Create(a, "kept", options);
    Create(Login("Bob"), "gone");
    a.Send(LeaveRoom{});
    // Bob was the last to log in, so he is at the back of the list. His room was created with
    // default options.
    clients.back()->Send(LeaveRoom{});
    Step();
    EXPECT_EQ(RoomNamed("gone"), nullptr) << "a room without a time to live goes when it empties";
    // 1.5 of the 2 seconds have passed, so the room is still there to come back to.
    Advance(1.5);
    ASSERT_NE(RoomNamed("kept"), nullptr);
    // Someone coming back in time keeps it.
    ASSERT_NE(Join(a, "kept"), nullptr);
    // The countdown starts again when the room empties a second time. After 1.5 more seconds, 3
    // seconds since it was first left, it still stands; another 0.6 makes 2.1 and it goes.
    a.Send(LeaveRoom{});
    Advance(1.5);
    EXPECT_NE(RoomNamed("kept"), nullptr);
    Advance(0.6);
    EXPECT_EQ(RoomNamed("kept"), nullptr);
    // One removal for "gone" and one for "kept".
    EXPECT_EQ(server->stats().roomsRemoved, 2u);
}

TEST_F(RoomMembership, ARoomOnlyItsCreatorWasEverInExpiresSoon) {
    auto& a = Login("Ann");
    auto& b = Login("Bob");
    RoomOptions options;
    // Both rooms ask for the longest time to live there is, so any difference between them comes
    // from who was ever inside.
    options.emptyRoomTtlMs = MaxRoomTtlMs;
    Create(a, "abandoned", options);
    Create(b, "played", options);
    // One visit by someone other than the creator is enough, even though Cid leaves again at once.
    ASSERT_NE(Join(Login("Cid"), "played"), nullptr);
    clients.back()->Send(LeaveRoom{});
    a.Send(LeaveRoom{});
    b.Send(LeaveRoom{});
    Step();
    // Half a second before the shorter limit the abandoned room still stands. The next step of one
    // second goes half a second past it.
    Advance(config.abandonedRoomTtlSeconds - 0.5);
    EXPECT_NE(RoomNamed("abandoned"), nullptr);
    Advance(1.0);
    EXPECT_EQ(RoomNamed("abandoned"), nullptr) << "creating and leaving rooms must not hold the server's rooms";
    EXPECT_NE(RoomNamed("played"), nullptr) << "a room someone else joined keeps its own time to live";
}

TEST_F(RoomMembership, RoomsCreatedPerSessionAreLimitedPerMinute) {
    ServerConfig c = TestConfig();
    c.maxRoomsCreatedPerMinute = 3;
    Boot(c);
    auto& a = Login("Ann");
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(Create(a, "r" + std::to_string(i)), nullptr) << i;
        // A player can be in only one room, so each has to be left before the next can be created.
        // Leaving does not give the creation back: the three still count.
        a.Send(LeaveRoom{});
        Step();
    }
    // Clears the earlier messages, so that the error checked next can only belong to the fourth
    // attempt.
    a.Clear();
    EXPECT_EQ(Create(a, "r3"), nullptr);
    ASSERT_NE(LastError(a), nullptr);
    EXPECT_EQ(LastError(a)->code, ErrorCode::RateLimited);
    EXPECT_EQ(LastError(a)->operation, MessageType::CreateRoom);
    a.Clear();
    // "r4" does not exist, so this request would create it and counts against the same limit.
    // Otherwise it would be a way round the limit.
    a.Send(JoinOrCreateRoom{"r4", {}, {}});
    Step();
    ASSERT_NE(LastError(a), nullptr);
    EXPECT_EQ(LastError(a)->code, ErrorCode::RateLimited);
    EXPECT_NE(Create(Login("Bob"), "other"), nullptr) << "the limit is per session";

    // Once a minute has gone by, the earlier creations no longer count and the same session may
    // create again.
    Advance(60.0);
    EXPECT_NE(Create(a, "r5"), nullptr);
}

TEST_F(RoomMembership, JoinersBringTheirPlayerPropertiesBeforeAnyoneSeesThem) {
    auto& a = Login("Ann");
    auto& b = Login("Bob");
    // A nil value means "no such key", as in a later write. It is dropped on entering, so only
    // "team" shows up in the player list.
    const Hashtable annTeam{{"team", Value(int32_t{1})}, {"gone", Value()}};
    a.Send(CreateRoom{"r1", {}, annTeam});
    Step();
    ASSERT_NE(a.Last<RoomJoined>(), nullptr);
    EXPECT_EQ(a.Last<RoomJoined>()->players.at(0).properties, (Hashtable{{"team", Value(int32_t{1})}}));

    // One way of entering a room, with the name that is shown when its case fails.
    struct Case {
        const char* name;
        AnyMessage request;
    };
    const Hashtable team{{"team", Value(int32_t{2})}};
    // Three requests that all lead Bob into "r1" with the same table. The random one ends up there
    // too, as it is the only room.
    const std::vector<Case> cases = {
            {"join", JoinRoom{"r1", "", false, team}},
            {"join or create", JoinOrCreateRoom{"r1", {}, team}},
            {"join random", JoinRandomRoom{{}, 0, MatchmakingMode::FillRoom, team}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case counts one PlayerJoined at Ann, so the messages of the previous round have to
        // go first.
        ClearAll();
        b.Send(k.request);
        Step();
        const RoomJoined* joined = b.Last<RoomJoined>();
        ASSERT_NE(joined, nullptr);
        ASSERT_EQ(joined->players.size(), 2u);
        // Index 1 is Bob in each round. His actor number rises with every join, but he still comes
        // after Ann.
        EXPECT_EQ(joined->players[1].properties, team);
        ASSERT_EQ(a.Count<PlayerJoined>(), 1u);
        EXPECT_EQ(a.Last<PlayerJoined>()->player.properties, team) << "the others never see the player without them";
        // Leaves again so that the next case finds Ann alone and Bob free to join.
        b.Send(LeaveRoom{});
        Step();
    }

    // Properties a write could not hold are refused, and nobody sees the player.
    ClearAll();
    // The value alone fills the limit for a player's table, so with its key the table is too
    // large.
    const Hashtable huge{{"big", Value(std::string(config.maxPlayerPropertiesBytes, 'x'))}};
    b.Send(JoinRoom{"r1", "", false, huge});
    Step();
    ASSERT_NE(LastError(b), nullptr);
    EXPECT_EQ(LastError(b)->code, ErrorCode::InvalidArgument);
    // The refusal comes before the player is added: Bob gets no room state and Ann no
    // announcement.
    EXPECT_EQ(b.Count<RoomJoined>(), 0u);
    EXPECT_EQ(a.Count<PlayerJoined>(), 0u);
    EXPECT_EQ(RoomNamed("r1")->activeCount(), 1u);
    auto& c = Login("Cid");
    c.Send(CreateRoom{"r2", {}, huge});
    Step();
    ASSERT_NE(LastError(c), nullptr);
    EXPECT_EQ(LastError(c)->code, ErrorCode::InvalidArgument);
    // A creation refused because of the creator's own table must not leave an empty room behind.
    EXPECT_EQ(RoomNamed("r2"), nullptr);
}

TEST_F(RoomMembership, InactivePlayerKeepsItsSlotForItsTimeToLive) {
    auto& a = Login("Ann", TestAppVersion, "id-ann");
    auto& b = Login("Bob", TestAppVersion, "id-bob");
    RoomOptions options;
    // Inactive slots last three seconds here. The last part of the test lets 3.2 pass.
    options.playerTtlMs = 3000;
    Create(a, "r1", options);
    Join(b, "r1");
    ClearAll();

    // The flag asks to keep the slot. Ann hears of the leave, but with becameInactive set, so she
    // knows the player may return.
    b.Send(LeaveRoom{true});
    Step();
    ASSERT_NE(a.Last<PlayerLeft>(), nullptr);
    EXPECT_TRUE(a.Last<PlayerLeft>()->becameInactive);
    // The third field marks a rejoin. Bob takes his old slot back with actor number 2, where a
    // plain join would have given him a new number.
    b.Send(JoinRoom{"r1", "", true, {}});
    Step();
    ASSERT_NE(b.Last<RoomJoined>(), nullptr);
    EXPECT_EQ(b.Last<RoomJoined>()->actorNumber, 2);
    EXPECT_EQ(a.Last<PlayerJoined>()->player.actorNumber, 2);

    // The name of an inactive player is free; its owner's rejoin is then refused for the name.
    b.Send(LeaveRoom{true});
    Step();
    // The same nick name under another user id, so this is a new player with a slot of its own and
    // not Bob returning.
    auto& imposter = Login("Bob", TestAppVersion, "id-other");
    ASSERT_NE(Join(imposter, "r1"), nullptr);
    b.Send(JoinRoom{"r1", "", true, {}});
    Step();
    EXPECT_EQ(LastError(b)->code, ErrorCode::NickNameTaken);
    // Has to happen before the clearing below, or this leave would be counted among the PlayerLeft
    // messages as well.
    imposter.Send(LeaveRoom{});
    Step();

    ClearAll();
    Advance(3.2);
    // Bob already left once as inactive. When his slot runs out a second PlayerLeft follows, this
    // time final, so clients can drop him from their lists.
    const auto left = a.All<PlayerLeft>();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].actorNumber, 2);
    EXPECT_FALSE(left[0].becameInactive) << "the lapsed slot is announced as gone";
    // Slots count inactive players too. With Bob's slot lapsed and the other Bob gone for good,
    // only Ann's is left.
    EXPECT_EQ(RoomNamed("r1")->slotCount(), 1u);
}

TEST_F(RoomMembership, ShutdownTellsEveryClient) {
    auto& a = Login("Ann");
    auto& b = Login("Bob");
    Create(a, "r1");
    Join(b, "r1");
    ClearAll();
    server->Shutdown();
    Step(3);
    for (RawProtocolClient* client : {&a, &b}) {
        // The notice has to arrive before the connection closes, so that a client can tell a
        // shutdown from a lost connection.
        ASSERT_NE(client->Last<DisconnectNotice>(), nullptr);
        EXPECT_EQ(client->Last<DisconnectNotice>()->cause, DisconnectCause::ServerShutdown);
        // The players are not taken out of the room one by one in front of each other; the notice
        // is all they need.
        EXPECT_EQ(client->Count<PlayerLeft>(), 0u);
        EXPECT_TRUE(client->wasDisconnected());
    }
    EXPECT_FALSE(server->isRunning());
}

}  // namespace
}  // namespace hvtest
