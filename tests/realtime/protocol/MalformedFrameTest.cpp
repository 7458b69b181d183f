/*
 * Checks that DecodeMessage turns each broken byte frame into one specific ErrorCode instead of a
 * message. Small builders write msgpack by hand, so a frame can declare counts, types or lengths
 * that a normal encoder would not produce. Cases() gathers these frames with their expected codes,
 * and one test loops over the table. Two further tests decode frames from the same builders: one
 * proves that the well-formed ones are accepted, the other that an error message names the field
 * at fault.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestBytes.h"
#include "realtime/protocol/Codec.h"

namespace realtime {
namespace {

using testing::Pack;
using testing::Packer;
using testing::PackText;

constexpr uint8_t TypeByte(MessageType t) { return static_cast<uint8_t>(t); }

// JoinRoom frame with each field written by the caller's choice.
std::vector<uint8_t> JoinRoomFrame(const std::function<void(Packer&)>& fields, uint32_t fieldCount) {
    return Pack([&](Packer& pk) {
        // The array header counts the type byte as well as the fields, so four fields give an
        // array of 5. The packer does not check that fields() writes as many values as fieldCount
        // says; the caller must keep the two in step, or the frame breaks in a different way than
        // intended.
        pk.pack_array(1 + fieldCount);
        pk.pack_uint8(TypeByte(MessageType::JoinRoom));
        fields(pk);
    });
}

// The base frame for the truncation and trailing-byte cases, holding name, password, a flag and an
// empty table. The final table packs to a single byte, so cutting the last byte removes exactly
// one whole field.
std::vector<uint8_t> GoodJoinRoom() {
    return JoinRoomFrame(
            [](Packer& pk) {
                PackText(pk, "Arena");
                PackText(pk, "");
                pk.pack_false();
                pk.pack_map(0);
            },
            4);
}

// EventData whose content is `depth` nested tables.
std::vector<uint8_t> EventWithDepth(int depth) {
    return Pack([depth](Packer& pk) {
        pk.pack_array(7);
        pk.pack_uint8(TypeByte(MessageType::EventData));
        pk.pack_uint8(1);
        // Msgpack has no closing marks, so writing a one-entry map header and its key is enough to
        // open a level. The int after the loop becomes the innermost value: depth 2 gives {"k":
        // {"k": 1}}. That same int is the whole content when depth is 0.
        for (int i = 0; i < depth; ++i) {
            pk.pack_map(1);
            PackText(pk, "k");
        }
        pk.pack_int32(1);
        pk.pack_int32(2);
        pk.pack_double(1.0);
        pk.pack_false();
        pk.pack_uint8(0);
    });
}

std::vector<uint8_t> PingWith(const std::function<void(Packer&)>& field) {
    return Pack([&](Packer& pk) {
        // Type byte plus one field. The callback must write exactly one value.
        pk.pack_array(2);
        pk.pack_uint8(TypeByte(MessageType::Ping));
        field(pk);
    });
}

std::vector<uint8_t> SetPropertiesWith(const std::function<void(Packer&)>& properties) {
    return Pack([&](Packer& pk) {
        // Type byte plus five fields, of which the callback supplies only the property table. It
        // must write one complete value, since the fields after it are read by position.
        pk.pack_array(6);
        pk.pack_uint8(TypeByte(MessageType::SetProperties));
        pk.pack_uint32(1);
        pk.pack_int32(0);
        properties(pk);
        pk.pack_map(0);
        pk.pack_true();
    });
}

// The name is used only to label failures. The code is compared exactly, so a frame refused for
// the wrong reason also fails the test.
struct MalformedCase {
    const char* name;
    std::vector<uint8_t> frame;
    ErrorCode code;
};

std::vector<MalformedCase> Cases() {
    std::vector<MalformedCase> cases;
    auto good = GoodJoinRoom();

    cases.push_back({"empty frame", {}, ErrorCode::Truncated});
    // The header still promises five elements but the last one is gone, so the decoder runs out of
    // bytes instead of seeing a wrong field count.
    cases.push_back({"truncated frame", std::vector<uint8_t>(good.begin(), good.end() - 1), ErrorCode::Truncated});
    // A complete frame followed by one more byte must be refused: a frame holds one message and
    // nothing after it.
    auto trailing = good;
    trailing.push_back(0x00);
    cases.push_back({"trailing garbage", trailing, ErrorCode::TrailingBytes});
    cases.push_back({"not an array", Pack([](Packer& pk) { pk.pack_map(0); }), ErrorCode::Malformed});
    cases.push_back({"empty array", Pack([](Packer& pk) { pk.pack_array(0); }), ErrorCode::Malformed});
    cases.push_back({"unknown type", Pack([](Packer& pk) {
                         pk.pack_array(1);
                         pk.pack_uint8(250);
                     }),
                     ErrorCode::UnknownMessageType});
    cases.push_back({"type zero", Pack([](Packer& pk) {
                         pk.pack_array(1);
                         pk.pack_uint8(0);
                     }),
                     ErrorCode::UnknownMessageType});
    // A type of the wrong kind is reported as an unknown message type, not as WrongType, which is
    // kept for the fields.
    cases.push_back({"type as text", Pack([](Packer& pk) {
                         pk.pack_array(1);
                         PackText(pk, "JoinRoom");
                     }),
                     ErrorCode::UnknownMessageType});
    cases.push_back({"wrong type in a field",
                     JoinRoomFrame(
                             [](Packer& pk) {
                                 pk.pack_int32(5);
                                 PackText(pk, "");
                                 pk.pack_false();
                                 pk.pack_map(0);
                             },
                             4),
                     ErrorCode::WrongType});
    cases.push_back({"bool given as int",
                     JoinRoomFrame(
                             [](Packer& pk) {
                                 PackText(pk, "Arena");
                                 PackText(pk, "");
                                 // The integer 0 is not taken as false; a flag has to be a real
                                 // msgpack bool.
                                 pk.pack_int32(0);
                                 pk.pack_map(0);
                             },
                             4),
                     ErrorCode::WrongType});
    cases.push_back({"missing field",
                     JoinRoomFrame(
                             [](Packer& pk) {
                                 PackText(pk, "Arena");
                                 PackText(pk, "");
                                 pk.pack_false();
                             },
                             3),
                     ErrorCode::FieldCountMismatch});
    cases.push_back({"extra field",
                     JoinRoomFrame(
                             [](Packer& pk) {
                                 PackText(pk, "Arena");
                                 PackText(pk, "");
                                 pk.pack_false();
                                 pk.pack_map(0);
                                 // The extra nil is counted in the header (5 fields), so the frame
                                 // is well-formed msgpack and only the field count is wrong.
                                 pk.pack_nil();
                             },
                             5),
                     ErrorCode::FieldCountMismatch});
    cases.push_back({"oversize text",
                     JoinRoomFrame(
                             [](Packer& pk) {
                                 // One byte over the limit, which is counted in bytes and not in
                                 // characters.
                                 PackText(pk, std::string(MaxRoomNameBytes + 1, 'r'));
                                 PackText(pk, "");
                                 pk.pack_false();
                                 pk.pack_map(0);
                             },
                             4),
                     ErrorCode::TextTooLong});
    cases.push_back({"invalid UTF-8 text",
                     JoinRoomFrame(
                             [](Packer& pk) {
                                 // The first two bytes of a three-byte UTF-8 sequence: the text
                                 // ends before its last character is complete.
                                 PackText(pk, "\xe2\x82");
                                 PackText(pk, "");
                                 pk.pack_false();
                                 pk.pack_map(0);
                             },
                             4),
                     ErrorCode::InvalidUtf8});
    // One level past the deepest content that HandBuiltGoodFrameDecodes accepts, so 8 and 9 pin
    // the limit from both sides.
    cases.push_back({"content one level too deep", EventWithDepth(9), ErrorCode::TooDeep});
    cases.push_back({"extremely deep nesting", Pack([](Packer& pk) {
                         // Each header is one byte, so the frame is 100,001 bytes, above the
                         // 65,536 limit. FrameTooLarge is expected although the nesting is also
                         // far too deep, so the size has to be checked before the content is
                         // walked.
                         for (int i = 0; i < 100000; ++i) pk.pack_array(1);
                         pk.pack_nil();
                     }),
                     ErrorCode::FrameTooLarge});
    cases.push_back({"deep nesting within the frame size", Pack([](Packer& pk) {
                         pk.pack_array(7);
                         pk.pack_uint8(TypeByte(MessageType::EventData));
                         pk.pack_uint8(1);
                         // Just over 60,000 bytes, which passes the size check, so here the depth
                         // limit itself must stop the decoder. Without it a recursive reader could
                         // go 60,000 levels down. The remaining fields are not written because
                         // decoding must end before it reaches them.
                         for (int i = 0; i < 60000; ++i) pk.pack_array(1);
                         pk.pack_nil();
                     }),
                     ErrorCode::TooDeep});
    // 0xdd starts an array with a 32-bit count, here 4,294,967,295, with one byte behind it. The
    // count alone must cause the refusal, before the lack of data does, so that no work is sized
    // from a number the sender made up.
    cases.push_back(
            {"huge declared array", {0x92, 0x0c, 0xdd, 0xff, 0xff, 0xff, 0xff, 0x01}, ErrorCode::TooManyElements});
    // 0xdc declares 200 elements (0x00c8) but only two bytes follow. This count is not refused as
    // too many, so the error is the missing data.
    cases.push_back(
            {"declared array longer than the frame", {0x92, 0x0c, 0xdc, 0x00, 0xc8, 0x01, 0x02}, ErrorCode::Truncated});
    cases.push_back(
            {"huge declared map", {0x92, 0x0c, 0xdf, 0x7f, 0xff, 0xff, 0xff, 0x01}, ErrorCode::TooManyElements});
    // A 32-bit text length of 4,294,967,295 with one byte present. Truncated is expected rather
    // than TextTooLong, so the length is held against the remaining bytes first.
    cases.push_back({"huge declared text", {0x93, 0x06, 0xdb, 0xff, 0xff, 0xff, 0xff, 'a'}, ErrorCode::Truncated});
    cases.push_back(
            {"huge declared ext", {0x92, 0x0c, 0xc9, 0xff, 0xff, 0xff, 0xff, 0x04, 0x00}, ErrorCode::Truncated});
    // 0xc1 is the one lead byte that msgpack never assigns, so it cannot start a value.
    cases.push_back({"reserved byte 0xc1", {0x92, 0x1e, 0xc1}, ErrorCode::Malformed});
    // 65,537 bytes, one over the limit. Every byte is a nil, so the frame would also fail as a
    // message, but the size has to be reported first.
    cases.push_back({"frame above the limit", std::vector<uint8_t>(64 * 1024 + 1, 0xc0), ErrorCode::FrameTooLarge});
    cases.push_back({"time given as text", PingWith([](Packer& pk) { PackText(pk, "5"); }), ErrorCode::WrongType});
    cases.push_back({"time given as bool", PingWith([](Packer& pk) { pk.pack_true(); }), ErrorCode::WrongType});
    // NaN has the right wire type, so it passes the type check and must be caught by a separate
    // check on the value.
    cases.push_back({"NaN time", PingWith([](Packer& pk) { pk.pack_double(std::nan("")); }), ErrorCode::OutOfRange});
    // Neither entry may win silently: a repeated key refuses the whole frame.
    cases.push_back({"duplicate property key", SetPropertiesWith([](Packer& pk) {
                         pk.pack_map(2);
                         PackText(pk, "Team");
                         PackText(pk, "Red");
                         PackText(pk, "Team");
                         PackText(pk, "Blue");
                     }),
                     ErrorCode::DuplicateKey});
    cases.push_back({"bool property key", SetPropertiesWith([](Packer& pk) {
                         pk.pack_map(1);
                         pk.pack_true();
                         pk.pack_int32(1);
                     }),
                     ErrorCode::WrongType});
    cases.push_back(
            {"properties not a table", SetPropertiesWith([](Packer& pk) { pk.pack_array(0); }), ErrorCode::WrongType});
    cases.push_back({"enum out of range", Pack([](Packer& pk) {
                         pk.pack_array(3);
                         pk.pack_uint8(TypeByte(MessageType::DisconnectNotice));
                         pk.pack_uint8(200);
                         PackText(pk, "");
                     }),
                     ErrorCode::OutOfRange});
    cases.push_back({"enum negative", Pack([](Packer& pk) {
                         pk.pack_array(3);
                         pk.pack_uint8(TypeByte(MessageType::DisconnectNotice));
                         // Must be refused before any narrowing, since -1 cut to a byte would turn
                         // into 255.
                         pk.pack_int32(-1);
                         PackText(pk, "");
                     }),
                     ErrorCode::OutOfRange});
    cases.push_back({"actor number zero", Pack([](Packer& pk) {
                         pk.pack_array(3);
                         pk.pack_uint8(TypeByte(MessageType::PlayerLeft));
                         pk.pack_int32(0);
                         pk.pack_false();
                     }),
                     ErrorCode::OutOfRange});
    cases.push_back({"uint32 field above range", Pack([](Packer& pk) {
                         pk.pack_array(3);
                         pk.pack_uint8(TypeByte(MessageType::PlayerLeft));
                         // The range check has to come before the cast: cut to 32 bits this value
                         // would be 0xFFFFFFFF, which a uint32 can hold.
                         pk.pack_uint64(0xFFFFFFFFFFFFFFFFull);
                         pk.pack_false();
                     }),
                     ErrorCode::OutOfRange});
    cases.push_back({"nested struct with too few fields", Pack([](Packer& pk) {
                         pk.pack_array(3);
                         pk.pack_uint8(TypeByte(MessageType::CreateRoom));
                         PackText(pk, "r");
                         pk.pack_array(3);
                         pk.pack_int32(4);
                         pk.pack_true();
                         pk.pack_true();
                     }),
                     ErrorCode::FieldCountMismatch});
    cases.push_back({"list element not a struct", Pack([](Packer& pk) {
                         pk.pack_array(2);
                         pk.pack_uint8(TypeByte(MessageType::FriendsResult));
                         pk.pack_array(1);
                         PackText(pk, "bob");
                     }),
                     ErrorCode::WrongType});
    cases.push_back({"too many list entries", Pack([](Packer& pk) {
                         pk.pack_array(2);
                         pk.pack_uint8(TypeByte(MessageType::FindFriends));
                         pk.pack_array(static_cast<uint32_t>(MaxFriendQueries + 1));
                         // The loop runs to MaxFriendQueries inclusive and so writes as many texts
                         // as the header declares. The list is complete and only its length is at
                         // fault.
                         for (size_t i = 0; i <= MaxFriendQueries; ++i) PackText(pk, "u");
                     }),
                     ErrorCode::TooManyElements});
    cases.push_back({"chat message over its size", Pack([](Packer& pk) {
                         pk.pack_array(3);
                         pk.pack_uint8(TypeByte(MessageType::ChatPublish));
                         PackText(pk, "general");
                         // The text alone fills MaxChatMessageBytes, so with its msgpack header
                         // the value is larger than that. The code is TooManyElements, not
                         // TextTooLong.
                         PackText(pk, std::string(MaxChatMessageBytes, 'm'));
                     }),
                     ErrorCode::TooManyElements});
    return cases;
}

TEST(Codec, RefusesEveryMalformedFrameWithTheRightError) {
    for (const MalformedCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto decoded = DecodeMessage(c.frame);
        // A frame that decodes ends the whole test here, because error() must not be read on a
        // success. The streamed Describe runs only on that failure, when there is a message to
        // describe.
        ASSERT_FALSE(decoded.ok()) << Describe(*decoded);
        EXPECT_EQ(decoded.error().code, c.code) << decoded.error().ToString();
        EXPECT_FALSE(decoded.error().message.empty());
    }
}

TEST(Codec, HandBuiltGoodFrameDecodes) {
    // Guards the malformed table: its base frame is valid, so each case fails only for its own fault.
    auto decoded = DecodeMessage(GoodJoinRoom());
    ASSERT_TRUE(decoded.ok()) << decoded.error().ToString();
    EXPECT_EQ(std::get<JoinRoom>(*decoded).roomName, "Arena");
    // Time fields accept any number: msgpack writers store integral doubles as integers.
    auto integralTime = DecodeMessage(PingWith([](Packer& pk) { pk.pack_int32(5); }));
    ASSERT_TRUE(integralTime.ok()) << integralTime.error().ToString();
    EXPECT_EQ(std::get<Ping>(*integralTime).clientTime, 5.0);
    // The accepting side of the depth limit; the malformed table holds the same frame with 9
    // levels.
    auto deepest = DecodeMessage(EventWithDepth(8));
    EXPECT_TRUE(deepest.ok()) << deepest.error().ToString();
}

TEST(Codec, ErrorsNameTheField) {
    auto decoded = DecodeMessage(JoinRoomFrame(
            [](Packer& pk) {
                PackText(pk, "Arena");
                // The room name before it is valid, so the decoder gets as far as the second field
                // and the error has to name that one.
                PackText(pk, std::string(MaxPasswordBytes + 1, 'p'));
                pk.pack_false();
                pk.pack_map(0);
            },
            4));
    ASSERT_FALSE(decoded.ok());
    EXPECT_NE(decoded.error().message.find("JoinRoom.password"), std::string::npos) << decoded.error().message;
}

}  // namespace
}  // namespace realtime
