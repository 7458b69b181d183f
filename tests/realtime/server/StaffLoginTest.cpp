// Staff logins: the server checks the account, stamps the role into the player's properties in the current and
// later rooms, limits attempts, and refuses (and counts) every client write of the role key.
#include "ServerFixture.h"
#include "realtime/server/StaffPassword.h"

namespace hvtest {
namespace {

using namespace realtime;

// Used for reading properties back. The client writes below spell the key as "UserRole", and both
// must name the same property for the refusals to mean anything.
const HashKey RoleKey{StaffRoleKey};

// Boots each test with two staff accounts and a low attempt limit. Player nicknames and account
// names are separate: Bob can log in as Warden.
class StaffLogins : public ServerFixture {
protected:
    void SetUp() override {
        ServerConfig c = TestConfig();
        c.staffAccounts = {{"Warden", "Moderator", HashStaffPassword("right")},
                           {"Chief", "Admin", HashStaffPassword("boss")}};
        // Low enough to exhaust in a few calls, yet above the two attempts that the other tests
        // make in one session.
        c.staffLoginsPerMinute = 3;
        Boot(std::move(c));
    }
    /// Sends a StaffLogin and steps; the answer, or null.
    const StaffLoginResult* TryLogin(RawProtocolClient& client, const std::string& name, const std::string& password) {
        // Without this an answer to an earlier attempt could pass for the answer to this one. It
        // also drops everything else in the inbox, so pointers taken from it before must not be
        // used afterwards.
        client.Clear();
        client.Send(StaffLogin{name, password});
        Step();
        return client.Last<StaffLoginResult>();
    }
    /// The properties the server holds for an actor of room r1.
    const Hashtable& PlayerProps(int32_t actor) const { return RoomNamed("r1")->FindPlayer(actor)->properties; }
};

TEST_F(StaffLogins, AcceptedLoginStampsTheRoleThatEveryPlayerSees) {
    RawProtocolClient& ann = Login("Ann");
    RawProtocolClient& bob = Login("Bob");
    ASSERT_NE(Create(ann, "r1"), nullptr);
    ASSERT_NE(Join(bob, "r1"), nullptr);
    // Joining has already put messages in both inboxes; what is read below must come from the
    // login.
    ClearAll();

    const StaffLoginResult* result = TryLogin(bob, "Warden", "right");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->result, ErrorCode::Ok);
    EXPECT_EQ(result->role, "Moderator");
    // Actor numbers follow the order of joining: Ann created the room and is 1, Bob is 2.
    EXPECT_EQ(PlayerProps(2).GetAs<std::string>(RoleKey), std::string("Moderator"));
    // Bob has to receive the change as well, since he did not write the role himself.
    for (RawProtocolClient* client : {&ann, &bob}) {
        const PropertiesChanged* changed = client->Last<PropertiesChanged>();
        ASSERT_NE(changed, nullptr);
        EXPECT_EQ(changed->targetActor, 2);
        EXPECT_EQ(changed->senderActor, 0) << "written by the server, not by a player";
        EXPECT_EQ(changed->properties.GetAs<std::string>(RoleKey), std::string("Moderator"));
    }
    EXPECT_EQ(server->stats().staffLoginsAccepted, 1u);
}

TEST_F(StaffLogins, TheRoleFollowsTheSessionIntoLaterRooms) {
    RawProtocolClient& ann = Login("Ann");
    RawProtocolClient& chief = Login("Chief");
    ASSERT_EQ(TryLogin(chief, "Chief", "boss")->result, ErrorCode::Ok);  // outside rooms: nothing to stamp yet
    ASSERT_NE(Create(ann, "r1"), nullptr);
    // Leaves Chief's arrival as the only join that Ann can report below.
    ann.Clear();

    const RoomJoined* joined = Join(chief, "r1");
    ASSERT_NE(joined, nullptr);
    // Stays false both when actor 2 is missing from the list and when the role is, so one check
    // covers both.
    bool listed = false;
    for (const PlayerInfo& player : joined->players)
        if (player.actorNumber == 2) listed = player.properties.GetAs<std::string>(RoleKey) == "Admin";
    EXPECT_TRUE(listed) << "the joiner sees its own stamped role in the room state";
    // The role travels inside the join announcement, so others never see the player without it.
    const PlayerJoined* announced = ann.Last<PlayerJoined>();
    ASSERT_NE(announced, nullptr);
    EXPECT_EQ(announced->player.properties.GetAs<std::string>(RoleKey), std::string("Admin"));
}

TEST_F(StaffLogins, WrongPasswordAndUnknownNameAreRefusedAlike) {
    RawProtocolClient& mallory = Login("Mallory");
    ASSERT_NE(Create(mallory, "r1"), nullptr);
    const StaffLoginResult* wrongPassword = TryLogin(mallory, "Warden", "wrong");
    ASSERT_NE(wrongPassword, nullptr);
    // A copy, because the next TryLogin clears the inbox this pointer looks into.
    const StaffLoginResult first = *wrongPassword;
    // "right" is Warden's real password, so only the name is wrong this time.
    const StaffLoginResult* unknownName = TryLogin(mallory, "Nobody", "right");
    ASSERT_NE(unknownName, nullptr);
    EXPECT_EQ(first.result, ErrorCode::NotAuthenticated);
    EXPECT_EQ(unknownName->result, first.result) << "the answer never says which of the two was wrong";
    EXPECT_EQ(unknownName->role, first.role);
    EXPECT_TRUE(first.role.empty());
    // A refused login must leave no trace in the room: no role key, not even an empty one, and no
    // change sent out.
    EXPECT_FALSE(PlayerProps(1).Contains(RoleKey));
    EXPECT_EQ(mallory.Count<PropertiesChanged>(), 0u);
    EXPECT_EQ(server->stats().staffLoginsRefused, 2u);
}

TEST_F(StaffLogins, AttemptsAreLimitedPerSession) {
    RawProtocolClient& mallory = Login("Mallory");
    // Uses up the three attempts that SetUp allows per minute; the fourth is answered with
    // RateLimited and counted apart from the refused ones.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(TryLogin(mallory, "Warden", "guess")->result, ErrorCode::NotAuthenticated);
    // Past the limit even the right password is not checked.
    EXPECT_EQ(TryLogin(mallory, "Warden", "right")->result, ErrorCode::RateLimited);
    EXPECT_EQ(server->stats().staffLoginsRateLimited, 1u);
    EXPECT_EQ(server->stats().staffLoginsAccepted, 0u);
    RawProtocolClient& other = Login("Other");
    EXPECT_EQ(TryLogin(other, "Warden", "right")->result, ErrorCode::Ok) << "another session has its own attempts";
    // One second more than the minute the limit covers, so Mallory can try again without a new
    // session.
    Advance(61.0);
    EXPECT_EQ(TryLogin(mallory, "Warden", "right")->result, ErrorCode::Ok) << "attempts come back after a minute";
}

TEST_F(StaffLogins, AServerWithoutAccountsRefusesEveryLogin) {
    // Replaces the server that SetUp started. It has to come before Login, because Boot destroys
    // the clients.
    Boot(TestConfig());
    RawProtocolClient& ann = Login("Ann");
    // The same code as for a wrong password, so the answer does not reveal that there are no
    // accounts.
    EXPECT_EQ(TryLogin(ann, "Warden", "right")->result, ErrorCode::NotAuthenticated);
}

// ---- Client writes of the role key ----

TEST_F(StaffLogins, APlayersOwnWriteOfTheRoleIsRefusedAndCounted) {
    RawProtocolClient& ann = Login("Ann");
    RawProtocolClient& bob = Login("Bob");
    ASSERT_NE(Create(ann, "r1"), nullptr);
    ASSERT_NE(Join(bob, "r1"), nullptr);
    ClearAll();
    // A role with markup, an empty role beside an ordinary key, and a Value() holding nothing: the
    // key decides the refusal, not what is written to it.
    const std::vector<Hashtable> writes = {Hashtable{{"UserRole", Value(" <color=#FF0000FF>[Admin]</color>")}},
                                           Hashtable{{"UserRole", Value("")}, {"Kills", Value(int32_t{3})}},
                                           Hashtable{{"UserRole", Value()}}};
    for (const Hashtable& write : writes) {
        SCOPED_TRACE(write.ToString());
        bob.Clear();
        // The second number is the target: 2 is Bob himself, 1 is Ann, and 0 is the room's own
        // table.
        bob.Send(SetProperties{9, 2, write, {}, true});
        Step();
        const OperationError* error = LastError(bob);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->code, ErrorCode::NotAllowed);
        // Ann's inbox is not cleared inside the loop, so this covers all writes so far.
        EXPECT_EQ(ann.Count<PropertiesChanged>(), 0u);
        EXPECT_FALSE(PlayerProps(2).Contains("Kills")) << "the whole write is refused";
    }
    bob.Send(SetProperties{10, 1, Hashtable{{"UserRole", Value("Admin")}}, {}, true});  // someone else's too
    Step();
    EXPECT_FALSE(PlayerProps(1).Contains(RoleKey));
    // Three writes from the loop and the one aimed at Ann. The same four must also show up in the
    // general count of refusals by code.
    EXPECT_EQ(server->stats().staffRoleWritesRefused, 4u);
    EXPECT_EQ(server->stats().traffic.refusedFor(ErrorCode::NotAllowed), 4u);

    // Only player properties guard the key. In the room's table it is an ordinary name, so this
    // write goes through and is read back.
    ann.Send(
            SetProperties{11, 0, Hashtable{{"UserRole", Value("x")}}, {}, true});  // the room's table is not a player's
    Step();
    EXPECT_EQ(RoomNamed("r1")->properties().GetAs<std::string>("UserRole"), std::string("x"));
}

TEST_F(StaffLogins, JoinAndCreateCarryingTheRoleAreRefusedAndCounted) {
    RawProtocolClient& ann = Login("Ann");
    ASSERT_NE(Create(ann, "r1"), nullptr);
    RawProtocolClient& bob = Login("Bob");
    const Hashtable forged{{"UserRole", Value("Admin")}};
    RoomOptions options;
    struct Case {
        const char* name;
        AnyMessage request;
    };
    // Requests that bring player properties along, each with the forged role. JoinOrCreateRoom
    // appears twice because r1 exists and r3 does not, which takes it down both paths. Bob stays
    // outside rooms throughout, since each request is refused.
    const std::vector<Case> cases = {
            {"CreateRoom", CreateRoom{"r2", options, forged}},
            {"JoinRoom", JoinRoom{"r1", "", false, forged}},
            {"JoinRandomRoom", JoinRandomRoom{{}, 0, MatchmakingMode::FillRoom, forged}},
            {"JoinOrCreateRoom (join)", JoinOrCreateRoom{"r1", options, forged}},
            {"JoinOrCreateRoom (create)", JoinOrCreateRoom{"r3", options, forged}},
    };
    uint64_t refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bob.Clear();
        bob.Send(c.request);
        Step();
        EXPECT_EQ(bob.Count<RoomJoined>(), 0u);
        const OperationError* error = LastError(bob);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->code, ErrorCode::NotAllowed);
        // Raised before comparing, so each case must add exactly one: 1 after CreateRoom, 5 after
        // the last.
        EXPECT_EQ(server->stats().staffRoleWritesRefused, ++refused);
    }
    // The refusal has to come before any room is made, or an empty r2 or r3 would be left behind.
    EXPECT_EQ(RoomNamed("r2"), nullptr);
    EXPECT_EQ(RoomNamed("r3"), nullptr);
    // Only Ann is in r1, so none of the join attempts got Bob in.
    EXPECT_EQ(RoomNamed("r1")->activeCount(), 1u);
}

}  // namespace
}  // namespace hvtest
