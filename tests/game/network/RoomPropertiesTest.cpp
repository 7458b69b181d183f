// Decoding a room's settings, item by item over a room list, and the options a room is created with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetGlueSupport.h"
#include "engine/core/LogHistory.h"
#include "engine/core/World.h"
#include "game/core/GameData.h"
#include "game/network/Extensions.h"
#include "game/network/PropertiesKeys.h"
#include "game/network/RoomProperties.h"
#include "tests/support/TestWorld.h"
#include "tests/support/net/NetHarness.h"

using namespace game;
using engine::LogLevel;
using realtime::Hashtable;
using realtime::RoomListing;
using realtime::Value;

namespace {

// Checks both directions of a room's settings: decoding a listing into RoomProperties, and turning
// RoomProperties into the options a room is created with. The cases start from this complete
// table, which holds no password, and With or Without change a single entry, so a refusal has one
// known cause. Single rooms are read with Read, whole lists with ReadList, which drops bad rooms
// and keeps the rest. One test runs three clients, so that the list arrives through a real lobby.
Hashtable GoodSettings() {
    return Hashtable{{"rTr", Value(int32_t{600})}, {"rGm", Value("TDM")}, {"rLn", Value("Arena")},
                     {"rGpr", Value(int32_t{0})},  {"rAt", Value(false)}, {"rCsn", Value("Old Arena")},
                     {"rG", Value(int32_t{50})},   {"rFf", Value(true)},  {"rMp", Value(int32_t{250})},
                     {"rWb", Value(true)}};
}

RoomListing Listing(std::string name, Hashtable properties) {
    RoomListing room;
    room.name = std::move(name);
    // The player limit is a field of the listing, not an entry in the table, so decoding has to
    // take it from here.
    room.maxPlayers = 8;
    room.playerCount = 2;
    room.listedProperties = std::move(properties);
    return room;
}

RoomListing With(std::string name, std::string_view key, Value value) {
    Hashtable p = GoodSettings();
    // Replaces the entry, or adds it when the base table has none, as with rPsw.
    p.Set(realtime::HashKey(key), std::move(value));
    return Listing(std::move(name), std::move(p));
}

RoomListing Without(std::string name, std::string_view key) {
    Hashtable p = GoodSettings();
    p.Erase(realtime::HashKey(key));
    return Listing(std::move(name), std::move(p));
}

}  // namespace

TEST(RoomProperties, DecodesEveryFieldOfAListedRoom) {
    hvtest::TestWorld tw;
    const std::optional<RoomProperties> info = RoomProperties::Read(Listing("r1", GoodSettings()));
    ASSERT_TRUE(info);
    // Two keys name the map: rCsn gives mapName and rLn gives sceneName. The base table uses
    // different texts, so a mix-up would show.
    EXPECT_EQ(info->mapName, "Old Arena");
    EXPECT_EQ(info->sceneName, "Arena");
    EXPECT_EQ(info->password, "");
    EXPECT_EQ(info->gameMode, GameMode::TDM);
    EXPECT_EQ(info->goal, 50);
    EXPECT_EQ(info->time, 600);
    EXPECT_EQ(info->maxPing, 250);
    EXPECT_EQ(info->maxPlayers, 8);
    EXPECT_TRUE(info->friendlyFire);
    EXPECT_TRUE(info->withBots);
    EXPECT_FALSE(info->autoTeamSelection);
    EXPECT_EQ(info->room.name, "r1");
    EXPECT_FALSE(info->isPrivate());
    EXPECT_EQ(hv_Extensions::GetGameMode(Listing("r1", GoodSettings())), GameMode::TDM);
}

// A missing text is accepted as empty, unlike a missing number or flag, for which the room is
// refused. Privacy has two sources, and either one is enough.
TEST(RoomProperties, AMissingTextReadsAsEmptyAndPrivacyAlsoComesFromTheRoomService) {
    hvtest::TestWorld tw;
    RoomListing room = Without("r", "rCsn");
    std::optional<RoomProperties> info = RoomProperties::Read(room);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mapName, "");
    EXPECT_FALSE(info->isPrivate());
    // The table still has no rPsw here, so the flag alone makes the room private.
    room.hasPassword = true;
    EXPECT_TRUE(RoomProperties::Read(room)->isPrivate()) << "the password held by the room service";
    EXPECT_TRUE(RoomProperties::Read(With("p", "rPsw", Value("secret")))->isPrivate()) << "a published password";
}

TEST(RoomProperties, MalformedEntriesAreSkippedOneByOneAndTheRestIsListed) {
    hvtest::TestWorld tw;
    RoomListing removed = Listing("gone", GoodSettings());
    // The settings of this room are good, so only the flag can keep it out of the result.
    removed.removedFromList = true;
    // Ten rooms, of which the eight in the middle must go: seven with one bad entry and one marked
    // as removed. A map name of the wrong type is refused, although a missing one is accepted.
    const std::vector<RoomListing> list = {
            Listing("first", GoodSettings()),
            With("abc mode", "rGm", Value("abc")),
            With("numeric mode", "rGm", Value(int32_t{1})),
            Without("no time", "rTr"),
            With("int friendly fire", "rFf", Value(int32_t{1})),
            With("float goal", "rG", Value(50.0f)),
            With("numeric map", "rCsn", Value(int32_t{3})),
            Without("no bots key", "rWb"),
            removed,
            With("last", "rGm", Value("CTF")),
    };
    const std::vector<RoomProperties> decoded = RoomProperties::ReadList(list);
    // An ASSERT, because the lines below index the result. The two good rooms stand at the ends of
    // the list, which shows that reading goes on after a bad room and keeps the order.
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0].room.name, "first");
    EXPECT_EQ(decoded[1].room.name, "last");
    EXPECT_EQ(decoded[1].gameMode, GameMode::CTF);

    const engine::LogHistory& log = tw->logHistory();
    EXPECT_TRUE(
            log.Contains("room \"abc mode\": \"rGm\" = \"abc\" refused (no such enumeration name)", LogLevel::Warning));
    EXPECT_TRUE(
            log.Contains("room \"numeric mode\": \"rGm\" = 1 refused (expected Text, found Int32)", LogLevel::Warning));
    EXPECT_TRUE(log.Contains("room \"no time\": \"rTr\" is missing", LogLevel::Warning));
    EXPECT_TRUE(log.Contains("room \"int friendly fire\": \"rFf\" = 1 refused", LogLevel::Warning));
    EXPECT_TRUE(log.Contains("room \"no bots key\": \"rWb\" is missing", LogLevel::Warning));
    // The functions for one room refuse the same entries by giving an empty result.
    EXPECT_FALSE(hv_Extensions::GetGameMode(list[1]));
    EXPECT_FALSE(hv_Extensions::GetRoomInfo(list[2]));
}

// The wish for bots stays on while the mode changes, so a false in the options comes from the mode
// alone.
TEST(RoomProperties, BotsAreOnlyForTeamDeathMatchAndFreeForAll) {
    hvtest::TestWorld tw;
    RoomProperties settings = *RoomProperties::Read(Listing("r", GoodSettings()));
    settings.withBots = true;
    const std::vector<std::pair<GameMode, bool>> cases = {{GameMode::TDM, true},
                                                          {GameMode::FFA, true},
                                                          {GameMode::CTF, false},
                                                          {GameMode::SND, false},
                                                          {GameMode::DM, false}};
    for (const auto& [mode, bots] : cases) {
        settings.gameMode = mode;
        const realtime::RoomOptions options = settings.CreateRoomOptions(RoundStyle::Rounds);
        EXPECT_EQ(options.customProperties.GetAs<bool>("rWb"), bots) << ToString(mode);
    }
    // The other way round: a mode that permits bots does not switch them on.
    settings.gameMode = GameMode::TDM;
    settings.withBots = false;
    EXPECT_EQ(settings.CreateRoomOptions(RoundStyle::Rounds).customProperties.GetAs<bool>("rWb"), false);
}

TEST(RoomProperties, CreationOptionsCarryTheSettingsListedInOrderAndKeepThePasswordWithTheService) {
    hvtest::TestWorld tw;
    RoomProperties settings = *RoomProperties::Read(Listing("r", GoodSettings()));
    settings.password = "hunter2";
    settings.maxPlayers = 10;
    const realtime::RoomOptions options = settings.CreateRoomOptions(RoundStyle::OneMacht);
    // These keys are listed in the order of LobbyListedKeys. The list includes rPsw, although the
    // table below must not contain it.
    EXPECT_EQ(options.listedPropertyKeys, (std::vector<std::string>{"rTr", "rGm", "rLn", "rGpr", "rAt", "rCsn", "rG",
                                                                    "rFf", "rMp", "rPsw", "rWb"}));
    EXPECT_EQ(options.password, "hunter2");
    EXPECT_FALSE(options.customProperties.Contains("rPsw"));
    EXPECT_EQ(options.maxPlayers, 10);
    EXPECT_TRUE(options.isOpen && options.isVisible && options.cleanupCacheOnLeave && options.publishUserId);
    // The round style is written as a number, and OneMacht is 1.
    EXPECT_EQ(options.customProperties.GetAs<int32_t>("rGpr"), 1);
    EXPECT_EQ(options.customProperties.GetAs<std::string>("rGm"), "TDM");
    // Decoding what is created gives the settings back.
    const std::optional<RoomProperties> back = RoomProperties::Read(Listing("r", options.customProperties));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->time, settings.time);
    EXPECT_EQ(back->goal, settings.goal);
    EXPECT_EQ(back->sceneName, settings.sceneName);

    // A mode whose row selects teams automatically always creates rooms that do.
    GetGameData()->gameModes[0].AutoTeamSelection = true;  // the TDM row
    // The settings ask for no automatic selection, but the row of their mode, TDM, has it on, and
    // the row wins.
    settings.autoTeamSelection = false;
    EXPECT_EQ(settings.CreateRoomOptions(RoundStyle::Rounds).customProperties.GetAs<bool>("rAt"), true);
}

// Client 0 creates a good room, client 1 a bad one, and client 2 reads the lobby.
TEST(RoomProperties, ALobbyListsTheGoodRoomWhenAnotherClientPublishedGarbage) {
    hvtest::NetHarness net(netglue::Clients(3));
    const std::optional<RoomProperties> settings =
            net.With(0, [] { return RoomProperties::Read(Listing("x", GoodSettings())); });
    ASSERT_TRUE(settings);
    RoomProperties choices = *settings;
    choices.password = "hunter2";
    // The options are built inside client 0's own world, then handed to the harness to create the
    // room.
    ASSERT_TRUE(net.CreateRoom(0, "good", net.With(0, [&] { return choices.CreateRoomOptions(RoundStyle::Rounds); })));
    // Filled by hand instead of through CreateRoomOptions, which writes the mode from an
    // enumeration and could not produce "abc".
    realtime::RoomOptions garbage;
    garbage.customProperties = GoodSettings();
    garbage.customProperties.Set("rGm", Value("abc"));
    garbage.customProperties.Set("rTr", Value("ten minutes"));
    // Listing the keys is what shows these values to the lobby. Without it the reader would meet
    // missing entries instead of wrong ones.
    for (std::string_view key : PropertiesKeys::LobbyListedKeys) garbage.listedPropertyKeys.emplace_back(key);
    ASSERT_TRUE(net.CreateRoom(1, "bad", garbage));

    ASSERT_TRUE(net.Connect(2));
    ASSERT_TRUE(net.roomClient(2).JoinLobby().ok());
    // Waits for both rooms, so that the single decoded room below means that one was refused, not
    // that one had yet to arrive.
    ASSERT_TRUE(net.RunUntil([&] { return net.roomClient(2).roomList().size() == 2; }, 5.0));
    const std::vector<RoomProperties> rooms =
            net.With(2, [&] { return RoomProperties::ReadList(net.roomClient(2).roomList()); });
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0].room.name, "good");
    EXPECT_EQ(rooms[0].gameMode, GameMode::TDM);
    EXPECT_EQ(rooms[0].mapName, "Old Arena");
    // No password was put in the table, so the privacy seen here comes from the room service.
    EXPECT_TRUE(rooms[0].isPrivate());
    EXPECT_EQ(rooms[0].password, "*") << "the lobby sees the service's marker, never the password";
    // The warning lands in the log of the client that reads the list, not in that of the room's
    // creator.
    EXPECT_TRUE(net.client(2).logHistory().Contains("room \"bad\": \"rGm\" = \"abc\" refused", LogLevel::Warning));
}

TEST(RoomProperties, DisplayNamesAreInertMarkup) {
    hvtest::TestWorld tw;
    RoomListing room = With("<size=300>JOIN</size>", "rCsn", Value("<color=red>Map</color>"));
    const RoomProperties info = *RoomProperties::Read(room);
    // Only the opening bracket is replaced, which is enough to keep a tag from starting. The
    // closing one stays as it is.
    EXPECT_EQ(info.displayRoomName(), "&lt;size=300>JOIN&lt;/size>");
    EXPECT_EQ(info.displayMapName(), "&lt;color=red>Map&lt;/color>");
    EXPECT_EQ(info.room.name, "<size=300>JOIN</size>") << "the stored name is kept as sent";
}
