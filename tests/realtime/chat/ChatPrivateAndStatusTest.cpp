// Private messages and online status with friend updates.
#include <gtest/gtest.h>

#include "tests/realtime/chat/ChatHarness.h"

namespace hvtest {
namespace {

using namespace realtime;

TEST(ChatPrivate, DeliveredToTheTargetAndEchoedToTheSender) {
    ChatHarness h;
    ChatUser& alice = h.ConnectedUser("alice");
    ChatUser& bob = h.ConnectedUser("bob");
    ChatUser& carol = h.ConnectedUser("carol");
    ASSERT_TRUE(alice->SendPrivateMessage("bob", "hello bob").ok());
    h.Settle();

    ASSERT_EQ(bob.events.privates.size(), 1u);
    EXPECT_EQ(bob.events.privates[0].sender, "alice");
    EXPECT_EQ(bob.events.privates[0].message, Value("hello bob"));
    // Each side names the conversation with its own id first, so one message is filed under
    // bob:alice for bob and alice:bob for alice.
    EXPECT_EQ(bob.events.privates[0].channel, "bob:alice");
    ASSERT_EQ(alice.events.privates.size(), 1u);
    // The echo keeps alice as its sender, which tells her own messages from her partner's in the
    // same conversation.
    EXPECT_EQ(alice.events.privates[0].sender, "alice");
    EXPECT_EQ(alice.events.privates[0].channel, "alice:bob");
    EXPECT_TRUE(carol.events.privates.empty());

    const ChatChannel* conversation = bob->FindChannel("bob:alice");
    ASSERT_NE(conversation, nullptr);
    EXPECT_TRUE(conversation->isPrivate());
    EXPECT_EQ(conversation->partner(), "alice");
    EXPECT_EQ(conversation->ToStringMessages(), "alice: hello bob\n");
    EXPECT_EQ(alice->FindChannel("alice:bob")->partner(), "bob");
}

TEST(ChatPrivate, AMessageToOneselfArrivesOnce) {
    ChatHarness h;
    ChatUser& alice = h.ConnectedUser("alice");
    const Value payload(Bytes(2048, 0));  // the client's test payload
    ASSERT_TRUE(alice->SendPrivateMessage("alice", payload, true).ok());
    h.Settle();
    // Alice is both target and sender here, so delivery plus echo would make two; exactly one is
    // expected.
    ASSERT_EQ(alice.events.privates.size(), 1u);
    EXPECT_EQ(alice.events.privates[0].message, payload);
    EXPECT_EQ(alice.events.privates[0].channel, "alice:alice");
}

TEST(ChatPrivate, AnOfflineOrUnknownTargetIsAnError) {
    ChatHarness h;
    ChatUser& alice = h.ConnectedUser("alice");
    ChatUser& bob = h.ConnectedUser("bob");
    bob->Disconnect();
    ASSERT_TRUE(h.StepUntil([&] { return bob->state() == ChatState::Disconnected; }));
    // Bob's client already reports Disconnected, but the server may not have handled his leaving
    // yet; these steps give it time before alice writes to him.
    h.Settle();

    ASSERT_TRUE(alice->SendPrivateMessage("bob", "are you there").ok());
    ASSERT_TRUE(alice->SendPrivateMessage("nobody", "hello?").ok());
    h.Settle();
    ASSERT_EQ(alice.events.errors.size(), 2u);
    // A user who has left and one who was never there give the same error, so a sender cannot tell
    // them apart.
    for (const auto& error : alice.events.errors) {
        EXPECT_EQ(error.operation, MessageType::ChatPrivateMessage);
        EXPECT_EQ(error.code, ErrorCode::UserNotFound);
    }
    EXPECT_TRUE(alice.events.privates.empty());  // nothing echoed for an undelivered message
    EXPECT_TRUE(alice->isConnected());
}

TEST(ChatStatus, FollowersSeeChangesAndOthersSeeNothing) {
    ChatHarness h;
    ChatUser& alice = h.ConnectedUser("alice");
    ChatUser& bob = h.ConnectedUser("bob");
    ChatUser& carol = h.ConnectedUser("carol");
    // Naming an id that no one is connected with does not make the call fail.
    ASSERT_TRUE(bob->AddFriends({"alice", "nobody"}).ok());
    h.Settle();
    EXPECT_TRUE(bob.events.statuses.empty());  // alice has set no status yet: offline to others

    struct Step {
        int32_t status;
        Value message;
        bool pushed;        // bob hears of it
        int32_t seen;       // the status bob sees
        Value seenMessage;  // nil: gotMessage false
    };
    const ValueArray list{Value("i am state 0"), Value("busy")};
    // The order matters, as each row starts from the state the one before it left. A nil message
    // means the stored one is kept: "ready" survives the change to Away, and "still hidden",
    // stored while invisible, first shows with Playing. In rows that are not pushed, the last two
    // values are not checked.
    const std::vector<Step> steps = {
            {ChatUserStatus::Online, Value("ready"), true, ChatUserStatus::Online, Value("ready")},
            {ChatUserStatus::Online, Value("ready"), false, 0, Value()},           // the same again: nothing changed
            {ChatUserStatus::Online, Value(), false, 0, Value()},                  // nothing changed
            {ChatUserStatus::Away, Value(), true, ChatUserStatus::Away, Value()},  // the message stands
            {ChatUserStatus::Invisible, Value("hidden"), true, ChatUserStatus::Offline, Value()},
            {ChatUserStatus::Invisible, Value("still hidden"), false, 0, Value()},
            // Back from hiding: the message set meanwhile comes along, since followers never saw it.
            {ChatUserStatus::Playing, Value(), true, ChatUserStatus::Playing, Value("still hidden")},
            {42, Value(list), true, 42, Value(list)},  // the game's own numbers and message lists
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        // Drops the previous row's update, so the size check below counts only what this change
        // caused.
        bob.events.statuses.clear();
        ASSERT_TRUE(alice->SetOnlineStatus(steps[i].status, steps[i].message).ok());
        h.Settle();
        if (!steps[i].pushed) {
            EXPECT_TRUE(bob.events.statuses.empty());
            continue;
        }
        ASSERT_EQ(bob.events.statuses.size(), 1u);
        const auto& update = bob.events.statuses[0];
        EXPECT_EQ(update.user, "alice");
        EXPECT_EQ(update.status, steps[i].seen);
        // Follows from the expected message. The Away row has none, because a stored message that
        // did not change is not sent again with the new status.
        EXPECT_EQ(update.gotMessage, !steps[i].seenMessage.isNil());
        EXPECT_EQ(update.message, steps[i].seenMessage);
    }
    // Carol is connected but follows nobody.
    EXPECT_TRUE(carol.events.statuses.empty());
    // The client remembers the last status pushed to it, here the 42 of the final row.
    EXPECT_EQ(bob->FriendStatus("alice"), 42);
}

TEST(ChatStatus, NewFollowersHearTheCurrentStatusAndLeaversGoOffline) {
    ChatHarness h;
    ChatUser& alice = h.ConnectedUser("alice");
    ChatUser& bob = h.ConnectedUser("bob");
    ChatUser& carol = h.ConnectedUser("carol");
    // Set before anyone follows alice, so the update bob gets below can only come from his
    // AddFriends, not from a change.
    ASSERT_TRUE(alice->SetOnlineStatus(ChatUserStatus::LookingForGroup, "2v2?").ok());
    h.Settle();

    ASSERT_TRUE(bob->AddFriends({"alice"}).ok());
    ASSERT_TRUE(carol->AddFriends({"alice"}).ok());
    h.Settle();
    ASSERT_EQ(bob.events.statuses.size(), 1u);
    EXPECT_EQ(bob.events.statuses[0].status, ChatUserStatus::LookingForGroup);
    EXPECT_EQ(bob.events.statuses[0].message, Value("2v2?"));

    // Carol stops following; only bob hears alice leave.
    ASSERT_TRUE(carol->RemoveFriends({"alice"}).ok());
    h.Settle();
    EXPECT_TRUE(carol->friends().empty());
    // Carol received the current status while she was following; without clearing it, the
    // emptiness check at the end would fail.
    carol.events.statuses.clear();
    bob.events.statuses.clear();
    // Alice sets no status before she goes, so it is the server that reports her as Offline to
    // those still following.
    alice->Disconnect();
    h.Settle();
    ASSERT_EQ(bob.events.statuses.size(), 1u);
    EXPECT_EQ(bob.events.statuses[0].status, ChatUserStatus::Offline);
    // Her "2v2?" is not sent along with Offline, just as hiding sends no message in the test
    // above.
    EXPECT_FALSE(bob.events.statuses[0].gotMessage);
    EXPECT_TRUE(carol.events.statuses.empty());
}

}  // namespace
}  // namespace hvtest
