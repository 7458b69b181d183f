// The room rules: each request the room service refuses, with the one code both ends use.
#include <gtest/gtest.h>

#include "realtime/protocol/RoomRules.h"

namespace hvtest {
namespace {

using namespace realtime;

// Shared setting for the checks that need a room: the sender is an ordinary player (2), someone
// else is master (1), and actor 3 is known but inactive. Any other number, such as 9, belongs to
// nobody.
RoomRuleContext Room() {
    RoomRuleContext room;
    room.senderActor = 2;
    room.masterActor = 1;
    room.activeActors = {1, 2};
    room.inactiveActors = {3};
    return room;
}

// An empty result means the request is allowed. Mapping it to Ok lets one comparison cover both
// outcomes.
ErrorCode CodeOf(const RoomRuleResult& result) { return result ? result->code : ErrorCode::Ok; }

TEST(RoomRules, RaiseEventOptionCombinations) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each one changes
        // only the options its case is about.
        void (*shape)(RaiseEvent&);
        ErrorCode code;
    };
    const std::vector<Case> cases = {
            {"plain", [](RaiseEvent&) {}, ErrorCode::Ok},
            {"cached", [](RaiseEvent& e) { e.caching = EventCaching::AddToRoomCache; }, ErrorCode::Ok},
            {"cached and targeted",
             [](RaiseEvent& e) {
                 // Storing an event for the room does not combine with picking single receivers,
                 // whichever of the two caching modes is used.
                 e.caching = EventCaching::AddToRoomCacheGlobal;
                 e.targetActors = {2};
             },
             ErrorCode::InvalidOperation},
            {"cached and unreliable",
             [](RaiseEvent& e) {
                 e.caching = EventCaching::AddToRoomCache;
                 e.reliable = false;
             },
             ErrorCode::InvalidOperation},
            {"cached to the sender's team",
             [](RaiseEvent& e) {
                 // Same team is fine for a live event, as the next case shows; only together with
                 // caching is it refused.
                 e.caching = EventCaching::AddToRoomCache;
                 e.receivers = ReceiverGroup::SameTeam;
             },
             ErrorCode::InvalidOperation},
            {"to the sender's team", [](RaiseEvent& e) { e.receivers = ReceiverGroup::SameTeam; }, ErrorCode::Ok},
            {"targeted removal",
             [](RaiseEvent& e) {
                 // Removal stores nothing, so the ban on targets for cached events does not apply.
                 e.caching = EventCaching::RemoveFromRoomCache;
                 e.targetActors = {2};
             },
             ErrorCode::Ok},
            {"channel too high", [](RaiseEvent& e) { e.channel = MaxEventChannel + 1; }, ErrorCode::OutOfRange},
            {"target 0", [](RaiseEvent& e) { e.targetActors = {0}; }, ErrorCode::OutOfRange},
            {"too many targets", [](RaiseEvent& e) { e.targetActors.assign(MaxTargetActors + 1, 1); },
             ErrorCode::TooManyElements},
    };
    for (const Case& k : cases) {
        // A fresh event for each case, so no option leaks into the next one. The "plain" case
        // proves that the defaults alone pass.
        RaiseEvent event;
        k.shape(event);
        EXPECT_EQ(CodeOf(CheckRaiseEvent(event)), k.code) << k.name;
    }
}

TEST(RoomRules, PropertyWritesMasterRoleAndCacheRemoval) {
    const RoomRuleContext room = Room();
    const Hashtable one{{"k", Value(int32_t{1})}};
    // The second member is the target: 0 means the room, any other number a player.
    EXPECT_EQ(CodeOf(CheckPropertyWrite(SetProperties{1, 0, one, {}, true}, room)), ErrorCode::Ok);
    EXPECT_EQ(CodeOf(CheckPropertyWrite(SetProperties{1, 3, one, {}, true}, room)), ErrorCode::Ok);  // inactive slot
    EXPECT_EQ(CodeOf(CheckPropertyWrite(SetProperties{1, 9, one, {}, true}, room)), ErrorCode::ActorNotFound);
    // Expected values alone are not a write; there must be at least one property to set.
    EXPECT_EQ(CodeOf(CheckPropertyWrite(SetProperties{1, 0, {}, one, true}, room)), ErrorCode::InvalidArgument);
    EXPECT_EQ(CodeOf(CheckPropertyWrite(SetProperties{1, 0, Hashtable{{"rPsw", Value("x")}}, {}, true}, room)),
              ErrorCode::NotAllowed);
    // The staff role is the server's to stamp: no player table write of it, even a removal, passes.
    for (const Value& role : {Value("Admin"), Value(""), Value()}) {
        // The harmless second key shows that one forbidden key refuses the whole table instead of
        // being dropped from it.
        const Hashtable forged{{"UserRole", role}, {"k", Value(int32_t{1})}};
        EXPECT_EQ(CodeOf(CheckPropertyWrite(SetProperties{1, 2, forged, {}, true}, room)), ErrorCode::NotAllowed);
        EXPECT_EQ(CodeOf(CheckPropertyWrite(SetProperties{1, 1, forged, {}, true}, room)), ErrorCode::NotAllowed);
        EXPECT_EQ(CodeOf(CheckClientPlayerProperties(forged)), ErrorCode::NotAllowed);
        EXPECT_EQ(CodeOf(CheckPropertyWrite(SetProperties{1, 0, forged, {}, true}, room)), ErrorCode::Ok);  // room's
    }
    EXPECT_EQ(CodeOf(CheckClientPlayerProperties(one)), ErrorCode::Ok);
    // The first table holds k = 1 while the second expects 2, so the comparison fails.
    EXPECT_EQ(CodeOf(CheckExpectedValues(one, Hashtable{{"k", Value(int32_t{2})}})), ErrorCode::CompareAndSetFailed);
    // The text alone is 100 bytes, well over the limit of 64 passed in.
    EXPECT_EQ(CodeOf(CheckPropertyTableSize(Hashtable{{"big", Value(std::string(100, 'x'))}}, 64, {}, "room")),
              ErrorCode::InvalidArgument);

    EXPECT_EQ(CodeOf(CheckSetMasterClient(SetMasterClient{1}, room)), ErrorCode::NotAllowed);  // not the master
    // A copy with only the sender changed, so the results below differ from those above purely
    // through the master role.
    RoomRuleContext master = room;
    master.senderActor = 1;
    // Unlike a property write, which accepts inactive actor 3 above, the master role needs an
    // active actor.
    EXPECT_EQ(CodeOf(CheckSetMasterClient(SetMasterClient{3}, master)), ErrorCode::ActorNotFound);  // inactive
    EXPECT_EQ(CodeOf(CheckSetMasterClient(SetMasterClient{2}, master)), ErrorCode::Ok);

    // Sender 2 may name itself but not actor 1. The master, sender 1, may name another actor.
    EXPECT_EQ(CodeOf(CheckCacheRemoval(2, room)), ErrorCode::Ok);
    EXPECT_EQ(CodeOf(CheckCacheRemoval(1, room)), ErrorCode::NotAllowed);
    EXPECT_EQ(CodeOf(CheckCacheRemoval(2, master)), ErrorCode::Ok);
}

}  // namespace
}  // namespace hvtest
