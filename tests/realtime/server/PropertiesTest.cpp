// Room and player properties: typed values, merge, compare-and-set, echo to every player.
#include "ServerFixture.h"

namespace hvtest {
namespace {

using namespace realtime;

// Ann, Bob and Cid enter "r1" in that order and so are actors 1, 2 and 3, with Ann, the creator,
// as master. The tests rely on these numbers for targets and senders.
class Properties : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        a = &Login("Ann");
        b = &Login("Bob");
        c = &Login("Cid");
        RoomOptions options;
        options.customProperties.Set("rGm", Value("TDM"));
        // The integer type is spelled out because compare-and-set looks at the type as well as the
        // value.
        options.customProperties.Set("rTs1", Value(int32_t{0}));
        Create(*a, "r1", options);
        Join(*b, "r1");
        Join(*c, "r1");
        // Drops what logging in and joining produced, so that the message counts in each test
        // start at zero.
        ClearAll();
    }
    // Returns the live table, not a copy. A test that wants a "before" state has to copy it, and
    // the room must still exist, since the looked-up pointer is dereferenced unchecked.
    const Hashtable& RoomProps() { return RoomNamed("r1")->properties(); }

    RawProtocolClient* a = nullptr;
    RawProtocolClient* b = nullptr;
    RawProtocolClient* c = nullptr;
};

TEST_F(Properties, WriteMergesAndIsEchoedToEveryoneIncludingTheWriter) {
    Hashtable write{{"RoomTime", Value(12.5f)}, {"rAt", Value(true)}, {"rTs1", Value(int32_t{0})}};
    // The fields in order: request id, target actor (0 is the room itself), the values to write,
    // the values expected beforehand, and whether to broadcast the change.
    b->Send(SetProperties{42, 0, write, {}, true});
    Step();
    for (RawProtocolClient* client : {a, b, c}) {
        ASSERT_EQ(client->Count<PropertiesChanged>(), 1u);
        const PropertiesChanged& changed = *client->Last<PropertiesChanged>();
        EXPECT_EQ(changed.targetActor, 0);
        EXPECT_EQ(changed.senderActor, 2);
        EXPECT_EQ(changed.requestId, 42u);
        // Every written key, also the one whose value did not change, with its exact type.
        EXPECT_EQ(changed.properties, write);
        EXPECT_TRUE(changed.properties.Find("RoomTime")->is<float>());
        EXPECT_TRUE(changed.properties.Find("rAt")->is<bool>());
    }
    // This key was not part of the write. That it survives shows a merge and not a replacement of
    // the table.
    EXPECT_EQ(RoomProps().GetAs<std::string>("rGm"), std::string("TDM"));
    EXPECT_EQ(RoomProps().GetAs<float>("RoomTime"), 12.5f);
    EXPECT_EQ(RoomProps().size(), 5u);  // rGm, rTs1, RoomTime, rAt and the password marker
}

TEST_F(Properties, NilDeletesAKey) {
    a->Send(SetProperties{1, 0, Hashtable{{"rGm", Value()}}, {}, true});
    Step();
    EXPECT_FALSE(RoomProps().Contains("rGm"));
    ASSERT_NE(b->Last<PropertiesChanged>(), nullptr);
    // The key is gone from the stored table, yet the echo still carries it with a nil value. That
    // is how the other clients learn which key to drop.
    EXPECT_TRUE(b->Last<PropertiesChanged>()->properties.Find("rGm")->isNil());
}

TEST_F(Properties, CompareAndSetAppliesOnlyWhenExpectedValuesMatch) {
    // The stored value is 0 and 0 is expected, so the write goes through and the counter becomes
    // 1.
    a->Send(SetProperties{1, 0, Hashtable{{"rTs1", Value(int32_t{1})}}, Hashtable{{"rTs1", Value(int32_t{0})}}, true});
    Step();
    EXPECT_EQ(RoomProps().GetAs<int32_t>("rTs1"), 1);
    EXPECT_EQ(c->Count<PropertiesChanged>(), 1u);

    // A second writer still expecting 0 loses: an error to it, nothing changes, nobody else hears of it.
    ClearAll();
    // This has to be a copy: a reference to the live table would be compared with itself below and
    // could never differ.
    const Hashtable before = RoomProps();
    // "other" has no condition of its own. It must still not be stored when the check on rTs1
    // fails, because a write applies as a whole or not at all; comparing the full table proves
    // that.
    b->Send(SetProperties{7, 0, Hashtable{{"rTs1", Value(int32_t{1})}, {"other", Value("x")}},
                          Hashtable{{"rTs1", Value(int32_t{0})}}, true});
    Step();
    ASSERT_NE(LastError(*b), nullptr);
    EXPECT_EQ(LastError(*b)->code, ErrorCode::CompareAndSetFailed);
    EXPECT_EQ(LastError(*b)->operation, MessageType::SetProperties);
    EXPECT_EQ(LastError(*b)->requestId, 7u);
    EXPECT_EQ(RoomProps(), before);
    for (RawProtocolClient* client : {a, b, c}) EXPECT_EQ(client->Count<PropertiesChanged>(), 0u);
    EXPECT_EQ(a->Count<OperationError>(), 0u);

    // Expected nil means "absent"; the type has to match too (int32 1 is not byte 1).
    b->Send(SetProperties{8, 0, Hashtable{{"fresh", Value(true)}}, Hashtable{{"fresh", Value()}}, true});
    // Sent in the same step as request 8. The stored rTs1 is int32 1, so an expected byte 1 does
    // not match and the value must not become 2. The last error therefore carries request id 9,
    // while request 8 took effect.
    b->Send(SetProperties{9, 0, Hashtable{{"rTs1", Value(int32_t{2})}}, Hashtable{{"rTs1", Value(uint8_t{1})}}, true});
    Step();
    EXPECT_EQ(RoomProps().GetAs<bool>("fresh"), true);
    EXPECT_EQ(RoomProps().GetAs<int32_t>("rTs1"), 1);
    EXPECT_EQ(LastError(*b)->requestId, 9u);
}

TEST_F(Properties, AnyPlayerMayWriteAnotherPlayersTable) {
    a->Send(SetProperties{3, 2, Hashtable{{"Team", Value("All")}}, {}, true});
    Step();
    // Actor 2 is Bob, while the write came from Ann, actor 1. The echo keeps the two apart as
    // target and sender.
    const RoomPlayer* bob = RoomNamed("r1")->FindPlayer(2);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->properties.GetAs<std::string>("Team"), std::string("All"));
    for (RawProtocolClient* client : {a, b, c}) {
        ASSERT_NE(client->Last<PropertiesChanged>(), nullptr);
        EXPECT_EQ(client->Last<PropertiesChanged>()->targetActor, 2);
        EXPECT_EQ(client->Last<PropertiesChanged>()->senderActor, 1);
    }
    // A joiner sees player tables in the room state.
    auto& d = Login("Dee");
    const RoomJoined* joined = Join(d, "r1");
    ASSERT_NE(joined, nullptr);
    // Players are listed by rising actor number, so index 1 is Bob, actor 2.
    EXPECT_EQ(joined->players[1].properties.GetAs<std::string>("Team"), std::string("All"));
    EXPECT_EQ(joined->roomProperties.GetAs<std::string>("rGm"), std::string("TDM"));
}

TEST_F(Properties, UnknownTargetAndOversizeTablesAreRefusedAndChangeNothing) {
    // The room holds actors 1 to 3, so target 9 does not exist.
    a->Send(SetProperties{1, 9, Hashtable{{"Team", Value("All")}}, {}, true});
    Step();
    EXPECT_EQ(LastError(*a)->code, ErrorCode::ActorNotFound);

    const Hashtable before = RoomProps();
    // The string alone is as long as the limit for the whole table; together with its key it goes
    // over.
    a->Send(SetProperties{2, 0, Hashtable{{"big", Value(std::string(config.maxRoomPropertiesBytes, 'x'))}}, {}, true});
    a->Send(SetProperties{
            3, 3, Hashtable{{"big", Value(std::string(config.maxPlayerPropertiesBytes, 'x'))}}, {}, true});
    Step();
    const auto errors = a->All<OperationError>();
    // Nothing was cleared in between, so index 0 is still the ActorNotFound error from the first
    // write and the two oversize refusals follow at 1 and 2.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[1].code, ErrorCode::InvalidArgument);
    EXPECT_EQ(errors[2].code, ErrorCode::InvalidArgument);
    EXPECT_EQ(RoomProps(), before);
    EXPECT_TRUE(RoomNamed("r1")->FindPlayer(3)->properties.empty());
    EXPECT_EQ(b->Count<PropertiesChanged>(), 0u);
}

TEST_F(Properties, AMemberCannotFillTheRoomTableForTheMaster) {
    // Bob's write would leave the table within its limit but past the part members may fill.
    const size_t junk = config.maxRoomPropertiesBytes - 64;
    // Bob is not the master, so the smaller share for members applies to him. The same bytes are
    // accepted from Ann below, which shows that the sender decides and not the size alone.
    b->Send(SetProperties{1, 0, Hashtable{{"junk", Value(Bytes(junk, 1))}}, {}, true});
    Step();
    ASSERT_NE(LastError(*b), nullptr);
    EXPECT_EQ(LastError(*b)->code, ErrorCode::InvalidArgument);
    EXPECT_FALSE(RoomProps().Contains(HashKey("junk")));

    // The master may use the whole table, and a member may still rewrite what is there without growing it.
    a->Send(SetProperties{2, 0, Hashtable{{"junk", Value(Bytes(junk, 1))}}, {}, true});
    Step();
    EXPECT_TRUE(RoomProps().Contains(HashKey("junk")));
    ClearAll();
    // The same number of bytes with other content: the table does not grow, so the member limit
    // does not stop Bob although the table is already past it. Ann's clock then has to fit into
    // the 64 bytes left over.
    b->Send(SetProperties{3, 0, Hashtable{{"junk", Value(Bytes(junk, 2))}}, {}, true});
    a->Send(SetProperties{4, 0, Hashtable{{"clock", Value(12.5)}}, {}, true});
    Step();
    EXPECT_EQ(LastError(*b), nullptr);
    EXPECT_EQ(LastError(*a), nullptr);
    EXPECT_EQ(RoomProps().GetAs<double>("clock"), 12.5);
}

TEST_F(Properties, AnEmptyWriteIsRefused) {
    // The expected value does match the stored "TDM", so the refusal can only come from the empty
    // write and not from a failed comparison.
    b->Send(SetProperties{7, 0, Hashtable{}, Hashtable{{"rGm", Value("TDM")}}, true});
    Step();
    ASSERT_NE(LastError(*b), nullptr);
    EXPECT_EQ(LastError(*b)->code, ErrorCode::InvalidArgument);
    EXPECT_EQ(LastError(*b)->requestId, 7u);
    EXPECT_EQ(a->Count<PropertiesChanged>(), 0u);
}

TEST_F(Properties, WriteWithoutBroadcastIsStoredSilently) {
    // The last field turns the broadcast off. The value is stored, but not even the writer gets a
    // PropertiesChanged back.
    a->Send(SetProperties{1, 0, Hashtable{{"quiet", Value(int32_t{5})}}, {}, false});
    Step();
    EXPECT_EQ(RoomProps().GetAs<int32_t>("quiet"), 5);
    for (RawProtocolClient* client : {a, b, c}) EXPECT_EQ(client->Count<PropertiesChanged>(), 0u);
}

}  // namespace
}  // namespace hvtest
