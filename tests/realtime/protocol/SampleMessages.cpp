/*
 * Builds fixed sample data for protocol tests: one property table that mixes many value types, and
 * a list of filled-in messages. The messages are created in code order and share a few local
 * objects: the room options feed two requests and the join result, one room entry feeds two room
 * lists, and the rich table is used both as event content and as room properties. Nothing is kept
 * between calls, so each caller gets its own equal copy.
 */
#include "SampleMessages.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

namespace realtime::testing {

Hashtable RichTable() {
    // Mixes a text key and an integer key in one table. It is used twice below, directly under an
    // integer key and inside a list, where it sits three levels deep counting the outer table.
    Hashtable nested{{"depth", Value(int32_t{2})}, {7, Value(std::vector<float>{1.0f, -2.5f})}};
    Hashtable table;
    table.Set("nil", Value());
    table.Set("bool", Value(true));
    // Above 127, so a mix-up with a signed byte would show as a negative number.
    table.Set("byte", Value(uint8_t{200}));
    table.Set("int16", Value(int16_t{-1234}));
    table.Set("int32", Value(int32_t{-70000}));
    // Needs 41 bits, so a cut to 32 bits would leave 0.
    table.Set("int64", Value(int64_t{1} << 40));
    // 0.1 has no exact binary form, so the float and the double below are different numbers.
    // Passing one through the other type would be noticed.
    table.Set("float32", Value(0.1f));
    table.Set("float64", Value(0.1));
    // Two of the five characters take two bytes in UTF-8, so byte length and character count
    // differ (7 and 5).
    table.Set("text", Value("Grüße"));
    table.Set("bytes", Value(Bytes{0, 1, 255}));
    table.Set("vector", Value(Vector3{1.0f, -2.0f, 3.5f}));
    table.Set("rotation", Value(Quaternion{0.0f, 0.7071068f, 0.0f, 0.7071068f}));
    table.Set("ints", Value(std::vector<int32_t>{1, -1, std::numeric_limits<int32_t>::max()}));
    // Includes an empty text, and one of 40 bytes, past the 31 that fit msgpack's one-byte text
    // header.
    table.Set("texts", Value(std::vector<std::string>{"a", "", std::string(40, 'x')}));
    table.Set("list", Value(ValueArray{Value(uint8_t{1}), Value("two"), Value(nested)}));
    // Integer keys, one of them negative, next to the text keys above.
    table.Set(42, Value(nested));
    table.Set(-3, Value(false));
    return table;
}

std::vector<AnyMessage> SampleMessages() {
    std::vector<AnyMessage> out;

    // Most messages are filled by position. Adding or moving a member in a message struct shifts
    // these values, and where the types still convert the compiler will not complain.
    out.push_back(Connect{ProtocolVersion, "1.0.3", "Alex", "alex-42", "eu"});
    out.push_back(JoinLobby{"casual"});
    out.push_back(LeaveLobby{});
    out.push_back(GetLobbyStats{});

    // Set by name, and complete before the first use: CreateRoom, JoinOrCreateRoom and SettingsOf
    // further down all read this object.
    RoomOptions options;
    options.maxPlayers = 12;
    options.isOpen = false;
    options.isVisible = false;
    options.customProperties = Hashtable{{"rGm", Value("TDM")}, {"rTr", Value(int32_t{600})}, {"rWb", Value(true)}};
    options.listedPropertyKeys = {"rTr", "rGm", "rWb"};
    options.cleanupCacheOnLeave = false;
    options.publishUserId = true;
    options.emptyRoomTtlMs = 30000;
    options.playerTtlMs = 5000;
    options.password = "hunter2";
    out.push_back(CreateRoom{"Room 1", options, {}});
    out.push_back(JoinRoom{"Room 1", "hunter2", true, {}});
    out.push_back(JoinRandomRoom{Hashtable{{"rPsw", Value("")}}, 8, MatchmakingMode::RandomMatching, {}});
    out.push_back(JoinOrCreateRoom{"Room 2", options, {}});
    out.push_back(LeaveRoom{true});

    SetProperties set;
    set.requestId = 77;
    set.targetActor = 3;
    // Covers a changed number, a text and a nil, which removes its key when tables are merged. The
    // expected value of 4 below makes this a compare-and-set from 4 to 5.
    set.properties = Hashtable{{"Kills", Value(int32_t{5})}, {"Team", Value("Blue")}, {"gone", Value()}};
    set.expectedValues = Hashtable{{"Kills", Value(int32_t{4})}};
    set.broadcast = false;
    out.push_back(set);
    // One flag is given and the other left empty, so "not set" must stay distinct from false.
    out.push_back(SetRoomFlags{9, false, std::nullopt});

    RaiseEvent raise;
    raise.code = 106;
    raise.content = Value(RichTable());
    raise.receivers = ReceiverGroup::MasterClient;
    raise.targetActors = {2, 5};
    raise.reliable = false;
    raise.channel = 3;
    raise.caching = EventCaching::RemoveFromRoomCache;
    raise.filter.code = 202;
    raise.filter.senderActor = 4;
    // An integer key of 0, which must not be confused with a missing key.
    raise.filter.contentMatch = Hashtable{{0, Value(int32_t{1001})}};
    out.push_back(raise);
    out.push_back(SetMasterClient{2});
    out.push_back(FindFriends{{"bob", "Null", "carol"}});
    out.push_back(StaffLogin{"Warden", "correct horse"});
    out.push_back(RedeemTicket{"dGlja2V0.00ff"});
    out.push_back(Ping{12.25});
    out.push_back(Pong{12.25, 3600.5});
    out.push_back(DisconnectNotice{DisconnectCause::RateLimited, "too many messages"});

    out.push_back(ConnectResult{ErrorCode::Ok, "welcome", 17, 1.5, ProtocolVersion, "alex-42", "eu"});
    out.push_back(LobbyJoined{"casual"});
    out.push_back(LobbyLeft{});
    // The figures agree with each other: the entries add up to 2 + 1 = 3 and 15 + 5 = 20.
    out.push_back(LobbyStats{3, 20, 12, 8, {LobbyStatEntry{"", 2, 15}, LobbyStatEntry{"casual", 1, 5}}});

    RoomInfo info;
    info.name = "Room 1";
    info.playerCount = 3;
    info.maxPlayers = 12;
    info.isOpen = true;
    info.isVisible = true;
    info.hasPassword = true;
    info.listedProperties = Hashtable{{"rGm", Value("TDM")}, {"rTr", Value(int32_t{600})}};
    // The second room is mostly zeros and empty members, in contrast to the filled one before it.
    out.push_back(RoomList{{info, RoomInfo{"Room 2", 0, 0, false, true, false, {}}}});
    out.push_back(RoomListUpdate{{info}, {info}, {"Old room"}});
    out.push_back(RoomRedirect{MessageType::JoinRandomRoom, "10.0.0.7:7350", "Room 1", "dGlja2V0.00ff"});

    RoomJoined joined;
    joined.roomName = "Room 1";
    joined.actorNumber = 3;
    joined.masterActorNumber = 1;
    // The two players match the actor and master numbers above, 3 and 1. One has an id and
    // properties, the other has neither.
    joined.players = {PlayerInfo{1, "Alex", "alex-42", Hashtable{{"Team", Value("Red")}}, false},
                      PlayerInfo{3, "Bob", "", Hashtable{}, true}};
    joined.roomProperties = RichTable();
    joined.settings = SettingsOf(options);
    joined.created = true;
    joined.serverTime = 99.75;
    out.push_back(joined);
    out.push_back(RoomLeft{});
    out.push_back(PlayerJoined{PlayerInfo{4, "Carol", "carol", Hashtable{{"Kills", Value(int32_t{0})}}, false}});
    out.push_back(PlayerLeft{4, true});
    out.push_back(MasterClientSwitched{3, 1});
    // Target 0 is the room. The last number repeats the request id of the SetProperties sample, as
    // the OperationError below does, just as RoomFlagsChanged repeats the 9 of SetRoomFlags.
    out.push_back(PropertiesChanged{0, Hashtable{{"RoomTime", Value(12.5f)}, {"gone", Value()}}, 3, 77});
    out.push_back(RoomFlagsChanged{false, true, 3, 9});
    out.push_back(EventData{101, Value(Hashtable{{"target", Value(int32_t{2})}}), 3, 45.5, true, 2, {}});
    out.push_back(FriendsResult{{FriendInfo{"bob", true, true, "Room 1"}, FriendInfo{"Null", false, false, ""}}});
    out.push_back(OperationError{MessageType::SetProperties, ErrorCode::CompareAndSetFailed, "Kills changed", 77});
    out.push_back(StaffLoginResult{ErrorCode::Ok, "Moderator"});

    out.push_back(ChatConnect{ProtocolVersion, "alex-42", "Alex", "1.0.3"});
    out.push_back(ChatSubscribe{{"general", "trade"}, 20});
    out.push_back(ChatUnsubscribe{{"trade"}});
    out.push_back(ChatPublish{"general", Value("says 'hi'.")});
    // A large binary payload of zero bytes, so length handling is tested apart from text rules.
    out.push_back(ChatPrivateMessage{"bob", Value(Bytes(2048, 0)), true});
    out.push_back(ChatSetStatus{2, Value(std::vector<std::string>{"in lobby", "ready"}),
                                std::vector<std::string>{"bob", "carol"}});
    out.push_back(ChatConnectResult{ErrorCode::UserIdTaken, "alex-42 is already connected", 8.0});
    // One channel succeeds and one fails within the same reply, since each carries its own code.
    out.push_back(ChatSubscribed{
            {ChatChannelResult{"general", ErrorCode::Ok}, ChatChannelResult{"secret", ErrorCode::NotAllowed}}});
    out.push_back(ChatUnsubscribed{{"trade"}});
    out.push_back(
            ChatMessages{"general", {ChatEntry{"bob", Value("hello"), 1}, ChatEntry{"carol", Value(int32_t{5}), 2}}});
    out.push_back(ChatPrivateMessageReceived{"bob", "alex-42", "alex-42:bob", Value("psst")});
    out.push_back(ChatStatusUpdate{"bob", 2, true, Value("afk")});
    out.push_back(ChatError{MessageType::ChatPublish, ErrorCode::NotSubscribed, "not in channel trade"});
    return out;
}

}  // namespace realtime::testing
