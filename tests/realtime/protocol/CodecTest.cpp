/*
 * Tests the codec from a message struct to its frame bytes and back. The list of message types is
 * drawn from the AnyMessage variant at compile time, and the shared samples must cover it, so a
 * new message without a sample fails here. Samples are measured, encoded, decoded and encoded
 * again, and a few frames are compared byte by byte. The remaining tests cover the limits and
 * field ranges enforced when encoding, the choice of delivery lane and the text form used to
 * describe messages.
 */
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SampleMessages.h"
#include "realtime/protocol/Codec.h"

namespace realtime {
namespace {

// Walks the alternatives of AnyMessage by recursion, one index per instantiation. The if constexpr
// ends it, since asking for the alternative at index variant_size would not compile.
template <size_t I = 0>
void CollectAllTypes(std::vector<MessageType>& out) {
    if constexpr (I < std::variant_size_v<AnyMessage>) {
        out.push_back(std::variant_alternative_t<I, AnyMessage>::Type);
        CollectAllTypes<I + 1>(out);
    }
}

std::vector<MessageType> AllTypes() {
    std::vector<MessageType> types;
    CollectAllTypes(types);
    return types;
}

TEST(Codec, MessageTypesAreUniqueNamedAndClassified) {
    std::set<uint8_t> seen;
    for (MessageType type : AllTypes()) {
        SCOPED_TRACE(static_cast<int>(type));
        // insert returns false in second when the number is already in the set, which means two
        // message structs share one type number.
        EXPECT_TRUE(seen.insert(static_cast<uint8_t>(type)).second) << "duplicate number";
        EXPECT_TRUE(IsValid(type));
        // "?" is what ToString gives for a type it has no name for.
        EXPECT_STRNE(ToString(type), "?");
    }
    EXPECT_FALSE(IsValid(static_cast<MessageType>(0)));
    EXPECT_FALSE(IsValid(static_cast<MessageType>(250)));

    // A service accepts only what clients may send to it. Ping is valid for both, ChatPublish only
    // for chat and RaiseEvent only for rooms, while messages such as EventData and ChatMessages
    // are refused as client messages.
    EXPECT_TRUE(IsClientMessageFor(ServiceKind::Room, MessageType::RaiseEvent));
    EXPECT_TRUE(IsClientMessageFor(ServiceKind::Room, MessageType::Ping));
    EXPECT_TRUE(IsClientMessageFor(ServiceKind::Chat, MessageType::Ping));
    EXPECT_TRUE(IsClientMessageFor(ServiceKind::Chat, MessageType::ChatPublish));
    EXPECT_FALSE(IsClientMessageFor(ServiceKind::Room, MessageType::EventData));
    EXPECT_FALSE(IsClientMessageFor(ServiceKind::Room, MessageType::PropertiesChanged));
    EXPECT_FALSE(IsClientMessageFor(ServiceKind::Room, MessageType::ChatPublish));
    EXPECT_FALSE(IsClientMessageFor(ServiceKind::Chat, MessageType::RaiseEvent));
    EXPECT_FALSE(IsClientMessageFor(ServiceKind::Chat, MessageType::ChatMessages));
    EXPECT_FALSE(IsClientMessageFor(ServiceKind::Room, MessageType::DisconnectNotice));
}

TEST(Codec, SamplesCoverEveryMessageType) {
    std::set<MessageType> sampled;
    // A set is enough because a type may have several samples, and only its presence counts.
    for (const AnyMessage& m : testing::SampleMessages()) sampled.insert(TypeOf(m));
    for (MessageType type : AllTypes()) EXPECT_TRUE(sampled.count(type)) << ToString(type) << " has no sample";
}

TEST(Codec, EveryMessageRoundTripsExactly) {
    for (const AnyMessage& original : testing::SampleMessages()) {
        SCOPED_TRACE(ToString(TypeOf(original)));
        auto bytes = EncodeMessage(original);
        ASSERT_TRUE(bytes.ok()) << bytes.error().ToString();
        auto size = MeasureMessage(original);
        ASSERT_TRUE(size.ok());
        // MeasureMessage has to predict the encoded size exactly, not just give an upper bound.
        EXPECT_EQ(*size, bytes->size());

        auto decoded = DecodeMessage(*bytes);
        ASSERT_TRUE(decoded.ok()) << decoded.error().ToString();
        EXPECT_EQ(TypeOf(*decoded), TypeOf(original));
        EXPECT_EQ(decoded->index(), original.index());
        // Every field takes part in the encoding, so equal bytes mean equal messages (exact Values included).
        auto again = EncodeMessage(*decoded);
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(*again, *bytes);
        EXPECT_EQ(Describe(*decoded), Describe(original));
    }
}

TEST(Codec, FramesHaveTheDocumentedLayout) {
    // [type, fields...] with integers in their shortest msgpack form and times as float 64.
    auto left = EncodeMessage(PlayerLeft{4, true});
    ASSERT_TRUE(left.ok());
    // 0x93 opens an array of three: type 49, actor 4 in a single byte, and 0xc3 for true.
    EXPECT_EQ(*left, (std::vector<uint8_t>{0x93, 49, 0x04, 0xc3}));
    auto ping = EncodeMessage(Ping{1.0});
    ASSERT_TRUE(ping.ok());
    // 0xcb marks a float 64, and 1.0 is 3f f0 followed by six zero bytes.
    EXPECT_EQ(*ping, (std::vector<uint8_t>{0x92, 30, 0xcb, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0}));
    auto flags = EncodeMessage(SetRoomFlags{300, std::nullopt, true});
    ASSERT_TRUE(flags.ok());
    // 300 is 0x012c and does not fit in one byte, so it takes the 0xcd form with two bytes. The
    // unset optional still holds its place as nil, 0xc0, so that the next flag stays at its
    // position.
    EXPECT_EQ(*flags, (std::vector<uint8_t>{0x94, 11, 0xcd, 0x01, 0x2c, 0xc0, 0xc3}));
}

TEST(Codec, DecodedFieldsKeepTheirTypes) {
    RaiseEvent raise;
    raise.code = 106;
    // Bool, int32 and float are checked separately because a table value has to come back with its
    // type, not merely with an equal number.
    raise.content = Value(Hashtable{{"headshot", Value(true)}, {"gunid", Value(int32_t{3})}, {"t", Value(0.5f)}});
    raise.filter.code = 7;
    auto bytes = EncodeMessage(raise);
    ASSERT_TRUE(bytes.ok());
    auto decoded = DecodeMessage(*bytes);
    ASSERT_TRUE(decoded.ok());
    // back and content refer into decoded, which therefore has to stay alive for the checks below.
    const auto& back = std::get<RaiseEvent>(*decoded);
    const Hashtable& content = *back.content.TryGet<Hashtable>();
    EXPECT_EQ(content.GetAs<bool>("headshot"), true);
    EXPECT_EQ(content.GetAs<int32_t>("gunid"), 3);
    EXPECT_EQ(content.GetAs<float>("t"), 0.5f);
    EXPECT_EQ(back.filter.code, std::optional<uint8_t>(7));

    // An optional flag has three states, and an unset one must not turn into false on the way:
    // here isOpen is unset and isVisible is false.
    SetRoomFlags flags{5, std::nullopt, false};
    auto flagBytes = EncodeMessage(flags);
    ASSERT_TRUE(flagBytes.ok());
    auto flagsBack = DecodeMessage(*flagBytes);
    ASSERT_TRUE(flagsBack.ok());
    EXPECT_FALSE(std::get<SetRoomFlags>(*flagsBack).isOpen.has_value());
    EXPECT_EQ(std::get<SetRoomFlags>(*flagsBack).isVisible, std::optional<bool>(false));
}

TEST(Codec, RefusesOversizeFrameAtTheSender) {
    Hashtable big;
    // 100 texts of 1000 characters make at least 100,000 bytes, more than the default limits let
    // into one frame.
    for (int i = 0; i < 100; ++i) big.Set(i, Value(std::string(1000, 'x')));
    RaiseEvent raise;
    raise.content = Value(big);
    auto bytes = EncodeMessage(raise);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().code, ErrorCode::FrameTooLarge) << bytes.error().ToString();
    // Measuring refuses with the same code, so a caller can learn of an oversize message without
    // encoding it.
    EXPECT_EQ(MeasureMessage(raise).code(), ErrorCode::FrameTooLarge);

    CodecLimits small;
    small.maxFrameBytes = 1024;
    // With a limit of 1024 bytes the 1100 characters alone are too many, while 900 leave room for
    // the other fields.
    raise.content = Value(std::string(1100, 'y'));
    EXPECT_EQ(EncodeMessage(raise, small).code(), ErrorCode::FrameTooLarge);
    raise.content = Value(std::string(900, 'y'));
    EXPECT_TRUE(EncodeMessage(raise, small).ok());
}

TEST(Codec, RefusesOutOfRangeFieldsAtTheSender) {
    struct Case {
        const char* name;
        AnyMessage message;
        ErrorCode code;
        const char* fieldPath;
    };
    RoomOptions tooMany;
    tooMany.maxPlayers = MaxPlayersPerRoom + 1;
    RaiseEvent manyTargets;
    // One more than the limit is the smallest count that must fail; the same holds for the
    // players, channel and history cases.
    manyTargets.targetActors.assign(MaxTargetActors + 1, 1);
    RaiseEvent badTarget;
    // Zero is not an actor number a message may target.
    badTarget.targetActors = {0};
    RaiseEvent badChannel;
    badChannel.channel = MaxEventChannel + 1;
    RaiseEvent badEnum;
    // The cast makes a value that the enum does not define, which the encoder has to catch by
    // itself.
    badEnum.receivers = static_cast<ReceiverGroup>(9);
    RoomJoined badPlayer;
    badPlayer.roomName = "r";
    badPlayer.actorNumber = 1;
    badPlayer.masterActorNumber = 1;
    // The bad name sits inside a list element, so the expected path carries an index:
    // players[0].nickName. Its 65 characters are also the length refused in Connect.
    badPlayer.players = {PlayerInfo{1, std::string(65, 'n'), "", {}, false}};

    // Each case breaks one rule and names the code and field path to expect. The bytes c0 af are
    // an overlong form, which UTF-8 forbids. The chat text has exactly MaxChatMessageBytes
    // characters, so the header in front of it takes the encoded message over the limit.
    const std::vector<Case> cases = {
            {"long nick", Connect{ProtocolVersion, "1", std::string(65, 'n'), "", ""}, ErrorCode::TextTooLong,
             "Connect.nickName"},
            {"missing app version", Connect{ProtocolVersion, "", "n", "", ""}, ErrorCode::OutOfRange,
             "Connect.appVersion"},
            {"invalid UTF-8", Connect{ProtocolVersion, "1", "\xc0\xaf", "", ""}, ErrorCode::InvalidUtf8,
             "Connect.nickName"},
            {"empty join name", JoinRoom{"", "", false, {}}, ErrorCode::OutOfRange, "JoinRoom.roomName"},
            {"max players", CreateRoom{"r", tooMany, {}}, ErrorCode::OutOfRange, "CreateRoom.options.maxPlayers"},
            {"many targets", manyTargets, ErrorCode::TooManyElements, "RaiseEvent.targetActors"},
            {"actor zero", badTarget, ErrorCode::OutOfRange, "RaiseEvent.targetActors"},
            {"channel", badChannel, ErrorCode::OutOfRange, "RaiseEvent.channel"},
            {"unknown enum value", badEnum, ErrorCode::OutOfRange, "RaiseEvent.receivers"},
            {"NaN time", Ping{std::nan("")}, ErrorCode::OutOfRange, "Ping.clientTime"},
            {"nested list", badPlayer, ErrorCode::TextTooLong, "RoomJoined.players[0].nickName"},
            {"chat message size", ChatPublish{"general", Value(std::string(MaxChatMessageBytes, 'm'))},
             ErrorCode::TooManyElements, "ChatPublish.message"},
            {"history", ChatSubscribe{{"general"}, MaxChatHistory + 1}, ErrorCode::OutOfRange,
             "ChatSubscribe.historyCount"},
            {"empty channel", ChatSubscribe{{""}, 0}, ErrorCode::OutOfRange, "ChatSubscribe.channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = EncodeMessage(c.message);
        ASSERT_FALSE(bytes.ok());
        EXPECT_EQ(bytes.error().code, c.code) << bytes.error().ToString();
        // Only the path is searched for, which leaves the rest of the wording free to change.
        EXPECT_NE(bytes.error().message.find(c.fieldPath), std::string::npos) << bytes.error().message;
    }
}

TEST(Codec, ChatTestPayloadOf2048BytesFits) {
    auto bytes = EncodeMessage(ChatPrivateMessage{"self", Value(Bytes(2048, 0)), true});
    ASSERT_TRUE(bytes.ok()) << bytes.error().ToString();
    EXPECT_TRUE(DecodeMessage(*bytes).ok());
}

TEST(Codec, RefusesInvalidLimits) {
    CodecLimits bad;
    // The limits themselves are checked in both directions, so a depth of zero is reported as a
    // configuration error and not as a problem of the message or frame.
    bad.maxDepth = 0;
    EXPECT_EQ(EncodeMessage(Ping{1.0}, bad).code(), ErrorCode::InvalidConfig);
    auto good = EncodeMessage(Ping{1.0});
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(DecodeMessage(*good, bad).code(), ErrorCode::InvalidConfig);
}

TEST(CodecLimits, ValidateNamesFieldValueAndRule) {
    EXPECT_TRUE(CodecLimits{}.Validate().empty());
    CodecLimits bad;
    bad.maxFrameBytes = 10;
    bad.maxContainerEntries = 0;
    const auto problems = bad.Validate();
    // This has to stop the test when it fails, because problems[0] is read next.
    ASSERT_GE(problems.size(), 2u);
    EXPECT_NE(problems[0].find("maxFrameBytes = 10"), std::string::npos) << problems[0];
    bool namesEntries = false;
    // The second problem may stand anywhere in the list, so the whole list is searched.
    for (const auto& p : problems) namesEntries |= p.find("maxContainerEntries = 0") != std::string::npos;
    EXPECT_TRUE(namesEntries);
}

TEST(Codec, LaneFollowsReliability) {
    RaiseEvent raise;
    // A RaiseEvent is reliable unless the sender clears the flag. Ping and Pong have no such
    // choice and go to the unreliable lane.
    EXPECT_EQ(LaneFor(raise), DeliveryLane::Reliable);
    raise.reliable = false;
    EXPECT_EQ(LaneFor(raise), DeliveryLane::Unreliable);
    EXPECT_EQ(LaneFor(Ping{}), DeliveryLane::Unreliable);
    EXPECT_EQ(LaneFor(Pong{}), DeliveryLane::Unreliable);
    EXPECT_EQ(LaneFor(JoinRoom{}), DeliveryLane::Reliable);
}

TEST(Codec, DescribeMasksPasswordsAndNamesFields) {
    const std::string text = Describe(JoinRoom{"Arena", "hunter2", false, {}});
    // The whole text is compared, so renaming or reordering the fields of JoinRoom needs a change
    // here too.
    EXPECT_EQ(text, "JoinRoom{roomName=\"Arena\", password=***, rejoin=false, playerProperties={}}");
    CreateRoom create;
    create.roomName = "r";
    create.options.password = "secret";
    // The password sits one level down, in the options, and has to be masked there as well.
    EXPECT_EQ(Describe(create).find("secret"), std::string::npos);
    EXPECT_NE(Describe(create).find("options={maxPlayers=0"), std::string::npos) << Describe(create);
    EXPECT_EQ(Describe(StaffLogin{"Warden", "hunter2"}), "StaffLogin{name=\"Warden\", password=***}");
}

}  // namespace
}  // namespace realtime
