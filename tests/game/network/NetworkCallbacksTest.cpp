// The callback hub re-raising the room client's callbacks while it is enabled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetGlueSupport.h"
#include "engine/core/World.h"
#include "engine/scene/GameObject.h"
#include "game/network/NetworkCallbacks.h"

using namespace game;
using realtime::Hashtable;
using realtime::Value;

namespace {

/// What one world's listeners heard, as lines.
struct Heard {
    std::vector<std::string> lines;
};

/// Three clients in a room; client 0 has a callback hub and listeners on all seven events.
struct WithHub : ::testing::Test {
    hvtest::NetHarness net{netglue::Clients(3)};
    hv_NetworkCallbacks* hub = nullptr;

    // The room is joined before a listener exists, so the first joins leave no lines behind. The
    // listeners are added inside net.With(0), which makes both the events and the Heard record
    // those of client 0's world. Each listener holds a reference to that world's vector.
    void SetUp() override {
        ASSERT_TRUE(net.JoinAll("room"));
        hub = net.With(0, [] {
            auto& h = engine::GameObject::Create("callbacks").AddComponent<hv_NetworkCallbacks>();
            auto& lines = engine::WorldStatic<Heard>().lines;
            hv_NetworkCallbacks::PlayerPropertiesUpdate().Add([&lines](const realtime::Player& p, const Hashtable& c) {
                lines.push_back("player " + p.nickName + " " + c.ToString());
            });
            hv_NetworkCallbacks::PlayerLeftRoom().Add(
                    [&lines](const realtime::Player& p) { lines.push_back("left " + p.nickName); });
            hv_NetworkCallbacks::PlayerEnteredRoom().Add(
                    [&lines](const realtime::Player& p) { lines.push_back("entered " + p.nickName); });
            hv_NetworkCallbacks::RoomPropertiesUpdate().Add(
                    [&lines](const Hashtable& c) { lines.push_back("room " + c.ToString()); });
            hv_NetworkCallbacks::LeftRoom().Add([&lines] { lines.push_back("we left"); });
            hv_NetworkCallbacks::JoinRoom().Add([&lines] { lines.push_back("we joined"); });
            hv_NetworkCallbacks::MasterClientSwitched().Add(
                    [&lines](const realtime::Player& p) { lines.push_back("master " + p.nickName); });
            return &h;
        });
        // Nothing drains the list after this, so a line heard during these steps would break the
        // first exact comparison in a test.
        Settle();
    }
    void Settle(double seconds = 0.3) { net.StepSeconds(seconds); }
    // Swaps an empty vector in and returns the old contents, so each check sees only what arrived
    // since the last one. The vector object itself stays in place, which keeps the listeners'
    // captured references valid.
    std::vector<std::string> TakeHeard() {
        return net.With(0, [] { return std::exchange(engine::WorldStatic<Heard>().lines, {}); });
    }
};

}  // namespace

TEST_F(WithHub, ForwardsTheRoomCallbacksOnlyWhileEnabled) {
    (void)net.roomClient(1).SetRoomProperties({{"rTs1", Value(int32_t{2})}});
    netglue::SetOwn(net, 2, {{"Team", Value("Team2")}});
    Settle();
    // The changes come from clients 1 and 2, yet client 0 hears both, in the order they were made.
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"room {\"rTs1\": 2}", "player Player3 {\"Team\": \"Team2\"}"}));

    net.With(0, [&] { hub->setEnabled(false); });
    (void)net.roomClient(1).SetRoomProperties({{"rTs1", Value(int32_t{3})}});
    Settle();
    EXPECT_TRUE(TakeHeard().empty());

    net.With(0, [&] { hub->setEnabled(true); });
    (void)net.roomClient(1).SetRoomProperties({{"rTs1", Value(int32_t{4})}});
    Settle();
    // The change to 3 made while the hub was disabled is lost, not held back: after enabling, only
    // the change to 4 is heard.
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"room {\"rTs1\": 4}"}));
    EXPECT_EQ(net.With(1, [] { return hv_NetworkCallbacks::RoomPropertiesUpdate().count(); }), 0u)
            << "each world has its own events";
}

TEST_F(WithHub, PlayersComingAndGoingCarryTheirNickNames) {
    net.Disconnect(2);
    Settle();
    // Nicknames count from one, so harness index 2 is Player3.
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"left Player3"}));
    ASSERT_TRUE(net.JoinRoom(2, "room"));
    Settle();
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"entered Player3"}));
}

TEST_F(WithHub, TheMasterSwitchAndTheLocalClientsOwnComingAndGoing) {
    // SetMasterClient takes an actor number, not a harness index, hence the lookup through client
    // 1's room.
    ASSERT_TRUE(net.roomClient(0).SetMasterClient(net.roomClient(1).currentRoom().localActorNumber()).ok());
    Settle();
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"master Player2"}));
    ASSERT_TRUE(net.roomClient(0).LeaveRoom().ok());
    Settle();
    // The exact list also shows that client 0's own leaving raises no "left" line for itself; the
    // same holds for "entered" when it joins again below.
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"we left"}));
    ASSERT_TRUE(net.JoinRoom(0, "room"));
    Settle();
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"we joined"}));
}
