// The reusing frame decoder and the msgpack reader under it: every form of the encoding, storage reused from
// frame to frame (failures included), and event content kept in its frame for the relay.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SampleMessages.h"
#include "TestBytes.h"
#include "realtime/protocol/Codec.h"

namespace realtime {
namespace {

using testing::Pack;
using testing::Packer;
using testing::PackText;

/// A RaiseEvent to the others whose content the caller writes.
std::vector<uint8_t> RaiseEventFrame(const std::function<void(Packer&)>& content) {
    return Pack([&](Packer& pk) {
        // The nine items are the type, the event code, the content, five more fields and the
        // filter. The callback must write exactly one object, or the count no longer matches what
        // follows.
        pk.pack_array(9);
        pk.pack_uint8(static_cast<uint8_t>(MessageType::RaiseEvent));
        pk.pack_uint8(5);
        content(pk);
        pk.pack_uint8(0);  // Others
        pk.pack_array(0);
        pk.pack_false();
        pk.pack_uint8(2);
        pk.pack_uint8(0);
        // The filter is an array within the array: an unset code, a number and an empty table.
        pk.pack_array(3);  // filter
        pk.pack_nil();
        pk.pack_int32(0);
        pk.pack_map(0);
    });
}

Value StateRecord() {
    // Mixes integers, a double, vector and rotation values, a byte, text and a nested table, so
    // that forwarding is tried on many kinds of value in one content.
    return Value(ValueArray{Value(int32_t{7}), Value(0.25), Value(Vector3{1.0f, 2.0f, 3.0f}),
                            Value(Quaternion{0.0f, 0.0f, 0.0f, 1.0f}), Value(uint8_t{1}), Value("walk"),
                            Value(Hashtable{{"hp", Value(int16_t{90})}})});
}

TEST(FrameDecoder, ReadsEveryFormOfTheEncoding) {
    struct Case {
        const char* name;
        std::function<void(Packer&)> write;
        Value expected;
    };
    // 40 characters are past the 31 that fixstr can hold, and 300 are past the 255 of str8, so the
    // two texts force the str8 and str16 forms.
    const std::string text40(40, 't');
    const std::string text300(300, 'u');
    // The pack_fix calls force a given width even where a shorter one would do, for example 12 as
    // a uint64. The reader has to accept each width and give the same int32, so the form a sender
    // picked does not show in the value.
    const std::vector<Case> cases = {
            {"positive fixint", [](Packer& pk) { pk.pack_fix_uint8(7); }, Value(int32_t{7})},
            {"negative fixint", [](Packer& pk) { pk.pack_fix_int8(-5); }, Value(int32_t{-5})},
            {"uint8", [](Packer& pk) { pk.pack_fix_uint8(200); }, Value(int32_t{200})},
            {"uint16", [](Packer& pk) { pk.pack_fix_uint16(60000); }, Value(int32_t{60000})},
            {"uint32", [](Packer& pk) { pk.pack_fix_uint32(70000); }, Value(int32_t{70000})},
            {"uint64", [](Packer& pk) { pk.pack_fix_uint64(12); }, Value(int32_t{12})},
            {"int8", [](Packer& pk) { pk.pack_fix_int8(-100); }, Value(int32_t{-100})},
            {"int16", [](Packer& pk) { pk.pack_fix_int16(-30000); }, Value(int32_t{-30000})},
            {"int32", [](Packer& pk) { pk.pack_fix_int32(-2000000000); }, Value(int32_t{-2000000000})},
            {"int64", [](Packer& pk) { pk.pack_fix_int64(-9); }, Value(int32_t{-9})},
            {"non-negative int16", [](Packer& pk) { pk.pack_fix_int16(300); }, Value(int32_t{300})},
            {"nil", [](Packer& pk) { pk.pack_nil(); }, Value()},
            {"true", [](Packer& pk) { pk.pack_true(); }, Value(true)},
            {"false", [](Packer& pk) { pk.pack_false(); }, Value(false)},
            {"float32", [](Packer& pk) { pk.pack_float(1.5f); }, Value(1.5f)},
            {"float64", [](Packer& pk) { pk.pack_double(-2.25); }, Value(-2.25)},
            {"fixstr", [](Packer& pk) { PackText(pk, "abc"); }, Value("abc")},
            {"str8", [&](Packer& pk) { PackText(pk, text40); }, Value(text40)},
            {"str16", [&](Packer& pk) { PackText(pk, text300); }, Value(text300)},
            {"bin8",
             [](Packer& pk) {
                 pk.pack_bin(3);
                 pk.pack_bin_body("\x01\x02\x03", 3);
             },
             Value(Bytes{1, 2, 3})},
            {"fixext 1 (byte)",
             [](Packer& pk) {
                 // The arguments are the length and then the ext type: one byte of type 1, which
                 // reads back as a uint8_t and so stays distinct from a plain integer.
                 pk.pack_ext(1, 1);
                 pk.pack_ext_body("\x09", 1);
             },
             Value(uint8_t{9})},
            {"ext8 (int32 array)",
             [](Packer& pk) {
                 // Twelve bytes of type 6 are three big-endian int32 values, and ff ff ff ff is
                 // -1. Twelve is not one of the fixext lengths 1, 2, 4, 8 and 16, so the ext8 form
                 // is used.
                 pk.pack_ext(12, 6);
                 pk.pack_ext_body("\x00\x00\x00\x01\x00\x00\x00\x02\xff\xff\xff\xff", 12);
             },
             Value(std::vector<int32_t>{1, 2, -1})},
            {"array16",
             [](Packer& pk) {
                 // A fixarray ends at 15 items, so 16 is the smallest count that needs array16.
                 pk.pack_array(16);
                 for (int i = 0; i < 16; ++i) pk.pack_fix_uint8(static_cast<uint8_t>(i));
             },
             [] {
                 // The lambda is called on the spot, because the expected array has to be built in
                 // a loop inside an initializer.
                 ValueArray items;
                 for (int i = 0; i < 16; ++i) items.emplace_back(int32_t{i});
                 return Value(std::move(items));
             }()},
            {"nested fixmap and fixarray",
             [](Packer& pk) {
                 // Two entries: "a" maps to an array holding an empty array and an empty table,
                 // and the integer key -1 maps to nil. A nil value keeps its entry in the table.
                 pk.pack_map(2);
                 PackText(pk, "a");
                 pk.pack_array(2);
                 pk.pack_array(0);
                 pk.pack_map(0);
                 pk.pack_fix_int8(-1);
                 pk.pack_nil();
             },
             Value(Hashtable{{"a", Value(ValueArray{Value(ValueArray{}), Value(Hashtable{})})},
                             {int64_t{-1}, Value()}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pack hands the callback a packer and returns the bytes, so DecodeValue sees one bare
        // value without a message around it.
        auto decoded = DecodeValue(Pack(c.write));
        ASSERT_TRUE(decoded.ok()) << decoded.error().ToString();
        EXPECT_EQ(*decoded, c.expected) << decoded->ToString();
    }
}

TEST(FrameDecoder, RefusesBrokenEncodingsByKind) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ErrorCode code;
    };
    // The code tells input that ends too early from input that is wrong in itself. 0xa5 announces
    // five characters where two follow, and the array32 announces nine items where one follows:
    // both are Truncated. 0xc1 is never valid msgpack, so it is Malformed. The uint64 holds 2 to
    // the power of 32, complete and well formed but too large for an int32.
    const std::vector<Case> cases = {
            {"never-used byte", {0xc1}, ErrorCode::Malformed},
            {"uint16 cut short", {0xcd, 0x01}, ErrorCode::Truncated},
            {"float64 cut short", {0xcb, 0, 0, 0}, ErrorCode::Truncated},
            {"str8 without its length", {0xd9}, ErrorCode::Truncated},
            {"fixstr longer than the input", {0xa5, 'a', 'b'}, ErrorCode::Truncated},
            {"ext8 without its type", {0xc7, 0x00}, ErrorCode::Truncated},
            {"fixext 4 cut short", {0xd6, 0x06, 0, 0}, ErrorCode::Truncated},
            {"array missing items", {0x93, 0x01, 0x02}, ErrorCode::Truncated},
            {"array32 declaring more than the input holds", {0xdd, 0, 0, 0, 9, 0x01}, ErrorCode::Truncated},
            {"two objects", {0x01, 0x02}, ErrorCode::TrailingBytes},
            {"uint64 outside int32", {0xcf, 0, 0, 0, 1, 0, 0, 0, 0}, ErrorCode::OutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = DecodeValue(c.bytes);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().code, c.code) << decoded.error().ToString();
    }
}

TEST(FrameDecoder, OneDecoderReadsEverySampleAsDecodeMessageDoesAfterFailures) {
    // The storage of one frame must never leak into the next: samples in a row, each after a refused frame.
    FrameDecoder decoder;
    // An array of three items whose second is the never-used byte 0xc1, so it cannot be decoded as
    // any message.
    const std::vector<uint8_t> broken = {0x93, 0x01, 0xc1, 0x02};
    for (const AnyMessage& sample : testing::SampleMessages()) {
        SCOPED_TRACE(ToString(TypeOf(sample)));
        const std::vector<uint8_t> frame = EncodeMessage(sample).value();
        EXPECT_FALSE(decoder.Decode(broken).ok());
        auto decoded = decoder.Decode(frame);
        ASSERT_TRUE(decoded.ok()) << decoded.error().ToString();
        // Encoding the result again and comparing bytes reveals a field that was left over from an
        // earlier frame or was not filled.
        EXPECT_EQ(EncodeMessage(*decoded).value(), frame);
    }
}

TEST(FrameDecoder, KeepsEventContentInTheFrameAndForwardsItByteForByte) {
    RaiseEvent raise;
    raise.code = 5;
    raise.content = StateRecord();
    raise.reliable = false;
    // The frame has a name and outlives the decoded message, because the kept content points into
    // these bytes.
    const std::vector<uint8_t> frame = EncodeMessage(raise).value();

    // With true the decoder leaves event content encoded: content stays nil and encodedContent
    // covers its bytes in the frame.
    FrameDecoder relay(true);
    auto decoded = relay.Decode(frame);
    ASSERT_TRUE(decoded.ok()) << decoded.error().ToString();
    const RaiseEvent& kept = std::get<RaiseEvent>(*decoded);
    EXPECT_TRUE(kept.content.isNil());
    // The kept bytes must be the content's own encoding, with nothing of the neighbouring fields
    // at either end.
    EXPECT_EQ(std::vector<uint8_t>(kept.encodedContent.begin(), kept.encodedContent.end()),
              EncodeValue(raise.content).value());
    // Both ends of the view lie within the frame, which proves that the content was not copied
    // elsewhere.
    EXPECT_GE(kept.encodedContent.data(), frame.data());
    EXPECT_LE(kept.encodedContent.data() + kept.encodedContent.size(), frame.data() + frame.size());
    EXPECT_EQ(kept.code, 5);
    EXPECT_FALSE(kept.reliable);

    // The forwarded event written from the kept bytes is the one written from the built content.
    EventData fromBytes;
    fromBytes.code = kept.code;
    fromBytes.encodedContent = kept.encodedContent;
    fromBytes.senderActor = 3;
    fromBytes.serverTime = 12.5;
    // Copying the event and then swapping encodedContent for content leaves the source of the
    // content as the only difference between the two.
    EventData fromValue = fromBytes;
    fromValue.encodedContent = {};
    fromValue.content = raise.content;
    const std::vector<uint8_t> forwarded = EncodeMessage(fromBytes).value();
    EXPECT_EQ(forwarded, EncodeMessage(fromValue).value());
    // Measuring has to count the kept bytes as well, not only a built content.
    EXPECT_EQ(MeasureMessage(fromBytes).value(), forwarded.size());
    auto received = DecodeMessage(forwarded);
    ASSERT_TRUE(received.ok()) << received.error().ToString();
    // A receiver that decodes in full gets back the value that was first sent, so it cannot tell
    // that the relay never built it.
    EXPECT_EQ(std::get<EventData>(*received).content, raise.content);
}

TEST(FrameDecoder, KeptContentIsCheckedAsBuiltContentIs) {
    // Content the relay forwards without building it passes exactly the checks of the full decode.
    struct Case {
        const char* name;
        std::function<void(Packer&)> content;
        ErrorCode code;
    };
    const std::vector<Case> cases = {
            {"text that is not UTF-8",
             [](Packer& pk) {
                 // c3 opens a two-byte character, but 28 is not a continuation byte.
                 pk.pack_str(2);
                 pk.pack_str_body("\xc3\x28", 2);
             },
             ErrorCode::InvalidUtf8},
            {"plain integer outside int32", [](Packer& pk) { pk.pack_fix_uint64(1ull << 40); }, ErrorCode::OutOfRange},
            {"vector3 of the wrong size",
             [](Packer& pk) {
                 // A vector of three floats needs 12 bytes, and this one declares only 4.
                 pk.pack_ext(4, 4);
                 pk.pack_ext_body("\0\0\0\0", 4);
             },
             ErrorCode::Malformed},
            {"unknown ext type",
             [](Packer& pk) {
                 pk.pack_ext(1, 42);
                 pk.pack_ext_body("\0", 1);
             },
             ErrorCode::WrongType},
            {"duplicate table key",
             [](Packer& pk) {
                 // The header announces two entries, and both use the key "k". Finding this takes
                 // a comparison of keys, not just a walk over the bytes.
                 pk.pack_map(2);
                 PackText(pk, "k");
                 pk.pack_true();
                 PackText(pk, "k");
                 pk.pack_false();
             },
             ErrorCode::DuplicateKey},
            {"too deep",
             [](Packer& pk) {
                 // Forty arrays, each holding the next, go past the default depth limit. The nil
                 // in the middle completes the encoding, so depth is the only thing wrong.
                 for (int i = 0; i < 40; ++i) pk.pack_array(1);
                 pk.pack_nil();
             },
             ErrorCode::TooDeep},
            {"text array holding a number",
             [](Packer& pk) {
                 // Type 8 carries msgpack of its own: 0x91 is an array of one item and 0x01 is the
                 // number 1 where a text belongs. The check has to look inside the ext body to see
                 // it.
                 pk.pack_ext(2, 8);
                 pk.pack_ext_body("\x91\x01", 2);
             },
             ErrorCode::WrongType},
    };
    // The decoder is shared by the cases and by the good frame after them, so a refused frame must
    // leave nothing behind that spoils the next.
    FrameDecoder relay(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> frame = RaiseEventFrame(c.content);
        // The full decode sets the standard: the relay has to fail with the same code and also
        // with the same message.
        auto full = DecodeMessage(frame);
        ASSERT_FALSE(full.ok());
        EXPECT_EQ(full.error().code, c.code) << full.error().ToString();
        auto kept = relay.Decode(frame);
        ASSERT_FALSE(kept.ok());
        EXPECT_EQ(kept.error().code, c.code) << kept.error().ToString();
        EXPECT_EQ(kept.error().message, full.error().message);
    }
    // The frame is kept in a variable because encodedContent is read from it after Decode has
    // returned.
    const std::vector<uint8_t> goodFrame = RaiseEventFrame([](Packer& pk) { PackText(pk, "fine"); });
    auto good = relay.Decode(goodFrame);
    ASSERT_TRUE(good.ok()) << good.error().ToString();
    EXPECT_EQ(DecodeValue(std::get<RaiseEvent>(*good).encodedContent).value(), Value("fine"));
}

}  // namespace
}  // namespace realtime
