/*
 * Tests the Value and Hashtable types and their msgpack encoding from both sides. Values are
 * encoded, measured and decoded again, and the result must match in type and in every bit; fixed
 * byte strings then pin the wire form, so encoder and decoder cannot drift together unnoticed.
 * Other tests cover access, moving, printing, key order and merging. The last ones check that both
 * directions refuse bad or oversized data with a given ErrorCode, and that the depth limit can be
 * changed.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SampleMessages.h"
#include "TestBytes.h"
#include "realtime/protocol/Codec.h"

namespace realtime {
namespace {

using testing::Pack;
using testing::PackText;

// Builds floats from raw bits, the only way here to choose a NaN's payload. An ordinary conversion
// would turn the integer into a number instead.
float FloatFromBits(uint32_t bits) { return std::bit_cast<float>(bits); }
double DoubleFromBits(uint64_t bits) { return std::bit_cast<double>(bits); }

// Encodes, measures and decodes one value. A failure is recorded at once, and a nil comes back so
// that the caller can go on. A nil result alone therefore does not prove success.
Value RoundTrip(const Value& v) {
    auto bytes = EncodeValue(v);
    EXPECT_TRUE(bytes.ok()) << bytes.error().ToString();
    // Needed because EXPECT_TRUE does not stop the function, and the code below reads *bytes.
    if (!bytes.ok()) return Value();
    auto size = MeasureValue(v);
    EXPECT_TRUE(size.ok());
    if (size.ok()) {
        // The measured size must equal the real encoded length exactly, not just bound it.
        EXPECT_EQ(*size, bytes->size());
    }
    auto back = DecodeValue(*bytes);
    EXPECT_TRUE(back.ok()) << back.error().ToString();
    return back.ok() ? *back : Value();
}

Hashtable Nested(int depth) {
    Hashtable t{{"leaf", Value(int32_t{1})}};
    // Each pass wraps the table so far in a new outer one, starting from a single level: Nested(3)
    // is {"next": {"next": {"leaf": 1}}}. The right side is built completely before it is
    // assigned, so moving from t inside it is fine.
    for (int i = 1; i < depth; ++i) t = Hashtable{{"next", Value(std::move(t))}};
    return t;
}

TEST(Value, EveryTypeSurvivesARoundTripExactly) {
    // Many entries sit where the encoding changes. 127 is the last integer that fits one byte and
    // 128 the first that does not; texts of 31, 32 and 256 bytes need one, two and three header
    // bytes. Nested(8) is the deepest table the default limit accepts. The NaN and negative zero
    // entries catch any step that keeps the number but not its bits.
    const std::vector<Value> cases = {
            Value(),
            Value(true),
            Value(false),
            Value(uint8_t{0}),
            Value(uint8_t{255}),
            Value(int16_t{-32768}),
            Value(int16_t{32767}),
            Value(int32_t{0}),
            Value(int32_t{-1}),
            Value(int32_t{127}),
            Value(int32_t{128}),
            Value(std::numeric_limits<int32_t>::min()),
            Value(std::numeric_limits<int32_t>::max()),
            Value(int64_t{5}),
            Value(std::numeric_limits<int64_t>::min()),
            Value(std::numeric_limits<int64_t>::max()),
            Value(1.5f),
            Value(-0.0f),
            Value(std::numeric_limits<float>::infinity()),
            Value(std::numeric_limits<float>::denorm_min()),
            Value(FloatFromBits(0x7fc12345)),  // quiet NaN with a payload
            Value(FloatFromBits(0x7f800001)),  // signalling NaN
            Value(0.1),
            Value(DoubleFromBits(0x7ff8000000abcdefULL)),
            Value(""),
            Value("héllo wörld"),
            Value(std::string(300, 'z')),
            Value(std::string(70000 / 8, 'q')),
            Value(Bytes{}),
            Value(Bytes{0, 1, 2, 255}),
            Value(Vector3{1.0f, -2.0f, 3.25f}),
            Value(Vector3{FloatFromBits(0x7f800001), -0.0f, 0.0f}),
            Value(Quaternion{0.1f, 0.2f, 0.3f, 0.9f}),
            Value(std::vector<int32_t>{}),
            Value(std::vector<int32_t>{1, -1, std::numeric_limits<int32_t>::min()}),
            Value(std::vector<float>{0.5f, FloatFromBits(0x7fc00001)}),
            Value(std::vector<std::string>{}),
            Value(std::vector<std::string>{"a", std::string(31, 'b'), std::string(32, 'c'), std::string(256, 'd'), ""}),
            Value(ValueArray{}),
            Value(ValueArray{Value(uint8_t{1}), Value(ValueArray{Value(true), Value()}), Value("x")}),
            Value(Hashtable{}),
            Value(testing::RichTable()),
            Value(Nested(8)),
    };
    for (const Value& v : cases) {
        // Cut to 120 characters so that the long texts do not flood a failure report.
        SCOPED_TRACE(v.ToString().substr(0, 120));
        const Value back = RoundTrip(v);
        // Equality already covers the type, but this check names the type that came back.
        EXPECT_EQ(back.type(), v.type()) << ToString(back.type());
        EXPECT_EQ(back, v);
    }
}

TEST(Value, ScalarTypesNeverWidenOrNarrow) {
    // Small numbers are used because they would fit several types. Only the type recorded on the
    // wire can tell an int64 7 from an int32 7, or 1.0f from 1.0.
    EXPECT_TRUE(RoundTrip(Value(true)).is<bool>());
    EXPECT_FALSE(RoundTrip(Value(true)).AsInt().has_value());
    EXPECT_TRUE(RoundTrip(Value(1.0f)).is<float>());
    EXPECT_FALSE(RoundTrip(Value(1.0f)).is<double>());
    EXPECT_TRUE(RoundTrip(Value(1.0)).is<double>());
    EXPECT_TRUE(RoundTrip(Value(uint8_t{7})).is<uint8_t>());
    EXPECT_TRUE(RoundTrip(Value(int16_t{7})).is<int16_t>());
    EXPECT_TRUE(RoundTrip(Value(int64_t{7})).is<int64_t>());
    EXPECT_TRUE(RoundTrip(Value(int32_t{7})).is<int32_t>());
}

TEST(Value, SignallingNaNKeepsItsBits) {
    const Value back = RoundTrip(Value(FloatFromBits(0x7f800001)));
    ASSERT_TRUE(back.is<float>());
    // Compares bits because a NaN never equals itself. The value differs from a quiet NaN in a
    // single bit, which a trip through double would typically set.
    EXPECT_EQ(std::bit_cast<uint32_t>(*back.Get<float>()), 0x7f800001u);
}

TEST(Value, EncodingMatchesTheDocumentedWireForm) {
    // Expected bytes are written out by hand. A round trip would still pass if encoder and decoder
    // changed together; this table would not.
    struct Case {
        Value value;
        std::vector<uint8_t> bytes;
    };
    // int32, bool, nil, float, double, text and tables use plain msgpack. The other types are
    // wrapped in an ext with its own type number so that they keep their identity: uint8 9 becomes
    // 0xd4 (one-byte ext), type 1, then 9. Numbers inside are big-endian, so int16 -2 ends in ff
    // fe. A vector's 12 bytes match no fixed ext size, hence 0xc7 with an explicit length. Text
    // arrays carry a complete msgpack array as their payload.
    const std::vector<Case> cases = {
            {Value(int32_t{5}), {0x05}},
            {Value(int32_t{-1}), {0xff}},
            {Value(true), {0xc3}},
            {Value(), {0xc0}},
            {Value(1.0f), {0xca, 0x3f, 0x80, 0x00, 0x00}},
            {Value(uint8_t{9}), {0xd4, 0x01, 0x09}},
            {Value(int16_t{-2}), {0xd5, 0x02, 0xff, 0xfe}},
            {Value(int64_t{1}), {0xd7, 0x03, 0, 0, 0, 0, 0, 0, 0, 1}},
            {Value(Vector3{1.0f, 0.0f, 0.0f}), {0xc7, 12, 0x04, 0x3f, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
            {Value(Quaternion{}), {0xd8, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3f, 0x80, 0, 0}},
            {Value(std::vector<int32_t>{1}), {0xd6, 0x06, 0, 0, 0, 1}},
            {Value(std::vector<float>{1.0f}), {0xd6, 0x07, 0x3f, 0x80, 0, 0}},
            {Value(std::vector<std::string>{"a"}), {0xc7, 0x03, 0x08, 0x91, 0xa1, 'a'}},
            {Value(1.0), {0xcb, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0}},
            {Value(Hashtable{{1, Value("a")}}), {0x81, 0x01, 0xa1, 'a'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.ToString());
        auto bytes = EncodeValue(c.value);
        ASSERT_TRUE(bytes.ok());
        EXPECT_EQ(*bytes, c.bytes);
    }
}

TEST(Value, EqualityIsExactAboutTypesAndBits) {
    EXPECT_NE(Value(int32_t{1}), Value(int64_t{1}));
    EXPECT_NE(Value(uint8_t{1}), Value(int32_t{1}));
    EXPECT_NE(Value(1.0f), Value(1.0));
    EXPECT_NE(Value(true), Value(int32_t{1}));
    // These two compare equal as plain floats; here their bits decide.
    EXPECT_NE(Value(0.0f), Value(-0.0f));
    EXPECT_EQ(Value(FloatFromBits(0x7fc00001)), Value(FloatFromBits(0x7fc00001)));
    // The payloads differ only in the lowest bit, and that is enough.
    EXPECT_NE(Value(FloatFromBits(0x7fc00001)), Value(FloatFromBits(0x7fc00002)));
    EXPECT_EQ(Value(testing::RichTable()), Value(testing::RichTable()));
}

TEST(Value, AccessorsRefuseOtherTypes) {
    const Value b(uint8_t{200});
    // Get does not convert, even where the number would fit. AsInt below is the call that accepts
    // several integer widths.
    EXPECT_FALSE(b.Get<int32_t>().has_value());
    EXPECT_EQ(b.Get<uint8_t>(), uint8_t{200});
    // TryGet gives a pointer into the value, null when the type is another one.
    EXPECT_EQ(b.TryGet<std::string>(), nullptr);
    EXPECT_EQ(b.AsInt(), 200);
    EXPECT_EQ(Value(int16_t{-3}).AsInt(), -3);
    EXPECT_EQ(Value(int64_t{1} << 40).AsInt(), int64_t{1} << 40);
    // A float is not rounded to an integer, while AsDouble on the next line accepts it.
    EXPECT_FALSE(Value(1.5f).AsInt().has_value());
    EXPECT_EQ(Value(1.5f).AsDouble(), 1.5);
    // Text is not parsed as a number.
    EXPECT_FALSE(Value("5").AsDouble().has_value());
    const Value table(Hashtable{{"k", Value(int32_t{1})}});
    ASSERT_NE(table.TryGet<Hashtable>(), nullptr);
    EXPECT_EQ(table.TryGet<Hashtable>()->GetAs<int32_t>("k"), 1);
    EXPECT_FALSE(table.TryGet<Hashtable>()->GetAs<bool>("k").has_value());
}

TEST(Value, MovedFromValueIsNil) {
    Value a(testing::RichTable());
    Value b(std::move(a));
    EXPECT_TRUE(a.isNil());  // NOLINT(bugprone-use-after-move): the documented state
    EXPECT_TRUE(b.is<Hashtable>());
    Value c;
    // Move assignment has to leave the source nil just as move construction does above.
    c = std::move(b);
    EXPECT_TRUE(b.isNil());  // NOLINT(bugprone-use-after-move)
    Value copy = c;
    EXPECT_EQ(copy, c);
    // Changes the table in place through the pointer. If the copy shared its table with c, both
    // would change and still compare equal.
    copy.TryGet<Hashtable>()->Set("new", Value(1));
    EXPECT_NE(copy, c);  // copies are deep
}

TEST(Value, ToStringMarksTypes) {
    // The same number 5 prints differently for each integer type except int32, which has no
    // suffix. That makes failure messages show a pure type mismatch.
    EXPECT_EQ(Value(uint8_t{5}).ToString(), "5b");
    EXPECT_EQ(Value(int16_t{5}).ToString(), "5s");
    EXPECT_EQ(Value(int32_t{5}).ToString(), "5");
    EXPECT_EQ(Value(int64_t{5}).ToString(), "5L");
    EXPECT_EQ(Value(1.5f).ToString(), "1.5f");
    EXPECT_EQ(Value("a\"b").ToString(), "\"a\\\"b\"");
    // The text key is given first but printed second, because printing follows the table's own
    // order.
    EXPECT_EQ(Value(Hashtable{{"b", Value(true)}, {2, Value()}}).ToString(), "{2: nil, \"b\": true}");
}

TEST(Hashtable, IteratesIntKeysFirstThenTextKeysInOrder) {
    Hashtable t;
    // Added in mixed order on purpose, so insertion order cannot pass for sorted order.
    t.Set("b", Value(1));
    t.Set(10, Value(2));
    t.Set("a", Value(3));
    t.Set(-5, Value(4));
    std::vector<std::string> keys;
    for (const auto& [key, value] : t) keys.push_back(key.ToString());
    EXPECT_EQ(keys, (std::vector<std::string>{"-5", "10", "\"a\"", "\"b\""}));
    // An integer key and a text key with the same digits are two different keys.
    EXPECT_NE(HashKey(1), HashKey("1"));
}

TEST(Hashtable, MergeRemovesNilKeysAndMatchesTreatNilAsAbsent) {
    Hashtable t{{"keep", Value(1)}, {"drop", Value(2)}};
    // One merge covers three outcomes: nil removes "drop", "add" is new, and "keep" goes from 1 to
    // 5.
    t.MergeFrom(Hashtable{{"drop", Value()}, {"add", Value(true)}, {"keep", Value(5)}});
    EXPECT_EQ(t, (Hashtable{{"keep", Value(5)}, {"add", Value(true)}}));
    // A nil in the pattern asks for the key to be absent. "drop" is gone, so this matches; the
    // same question about "add" fails below.
    EXPECT_TRUE(t.Matches(Hashtable{{"keep", Value(5)}, {"drop", Value()}}));
    EXPECT_FALSE(t.Matches(Hashtable{{"keep", Value(int64_t{5})}}));  // same number, other type
    EXPECT_FALSE(t.Matches(Hashtable{{"add", Value()}}));
    EXPECT_FALSE(t.Matches(Hashtable{{"missing", Value(1)}}));
}

TEST(Value, EncoderRefusesWhatTheDecoderWouldRefuse) {
    struct Case {
        const char* name;
        Value value;
        ErrorCode code;
    };
    // Oversized entries are refused at 129 key bytes, 16,385 text bytes, 32,769 raw bytes and
    // 1,025 integers. In "\xc3\x28" the first byte announces a two-byte character, but the second
    // cannot continue it; 0xff never occurs in UTF-8. Keys are checked as well as values.
    const std::vector<Case> cases = {
            {"too deep", Value(Nested(9)), ErrorCode::TooDeep},
            {"invalid UTF-8 text", Value(std::string("\xc3\x28")), ErrorCode::InvalidUtf8},
            {"invalid UTF-8 key", Value(Hashtable{{std::string("\xff"), Value(1)}}), ErrorCode::InvalidUtf8},
            {"long key", Value(Hashtable{{std::string(129, 'k'), Value(1)}}), ErrorCode::TextTooLong},
            {"long text", Value(std::string(16 * 1024 + 1, 't')), ErrorCode::TextTooLong},
            {"long bytes", Value(Bytes(32 * 1024 + 1, 0)), ErrorCode::TooManyElements},
            {"big int array", Value(std::vector<int32_t>(1025, 0)), ErrorCode::TooManyElements},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = EncodeValue(c.value);
        ASSERT_FALSE(bytes.ok());
        EXPECT_EQ(bytes.error().code, c.code) << bytes.error().ToString();
    }
}

TEST(Value, DecoderRefusesMalformedValues) {
    using testing::Packer;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ErrorCode code;
    };
    // Writes raw bytes because EncodeValue refuses this depth itself. Each level is a one-entry
    // map with its own integer key, and a nil fills the innermost one.
    auto nestedMaps = [](int depth) {
        return Pack([depth](Packer& pk) {
            for (int i = 0; i < depth; ++i) {
                pk.pack_map(1);
                pk.pack_int32(i);
            }
            pk.pack_nil();
        });
    };
    // Plain integers decode as int32, so 2,147,483,648 and -2,147,483,649, each one step outside,
    // must be refused and not widened to int64. The bytes "\xed\xa0\x80" follow the UTF-8 bit
    // pattern but encode a surrogate, which UTF-8 forbids.
    const std::vector<Case> cases = {
            {"depth 9", nestedMaps(9), ErrorCode::TooDeep},
            {"uint above int32", Pack([](Packer& pk) { pk.pack_uint32(0x80000000u); }), ErrorCode::OutOfRange},
            {"int below int32", Pack([](Packer& pk) { pk.pack_int64(-0x80000001LL); }), ErrorCode::OutOfRange},
            {"duplicate key", Pack([](Packer& pk) {
                 pk.pack_map(2);
                 PackText(pk, "a");
                 pk.pack_int32(1);
                 PackText(pk, "a");
                 pk.pack_int32(2);
             }),
             ErrorCode::DuplicateKey},
            {"bool key", Pack([](Packer& pk) {
                 pk.pack_map(1);
                 pk.pack_true();
                 pk.pack_int32(1);
             }),
             ErrorCode::WrongType},
            {"unknown ext", Pack([](Packer& pk) {
                 // A well-formed ext whose type number, 42, is none of those in the wire form
                 // table.
                 pk.pack_ext(1, 42);
                 pk.pack_ext_body("x", 1);
             }),
             ErrorCode::WrongType},
            {"short vector", Pack([](Packer& pk) {
                 // Type 4 is a vector and needs 12 bytes; 8 would leave its last component unread.
                 pk.pack_ext(8, 4);
                 pk.pack_ext_body("12345678", 8);
             }),
             ErrorCode::Malformed},
            {"ragged int array", Pack([](Packer& pk) {
                 // Type 6 holds four-byte integers, and 5 bytes do not divide evenly.
                 pk.pack_ext(5, 6);
                 pk.pack_ext_body("12345", 5);
             }),
             ErrorCode::Malformed},
            {"text array of ints", Pack([](Packer& pk) {
                 // The payload is a valid msgpack array, but its element is the integer 1 where a
                 // text is needed.
                 pk.pack_ext(2, 8);
                 pk.pack_ext_body("\x91\x01", 2);
             }),
             ErrorCode::WrongType},
            {"text array cut short", Pack([](Packer& pk) {
                 pk.pack_ext(3, 8);
                 // Declares two texts and holds one. The literal is split because "\xa1a" would be
                 // read as a single, longer hex escape.
                 pk.pack_ext_body("\x92\xa1"
                                  "a",
                                  3);
             }),
             ErrorCode::Truncated},
            {"invalid UTF-8", Pack([](Packer& pk) { PackText(pk, "\xed\xa0\x80"); }), ErrorCode::InvalidUtf8},
            {"trailing", {0x01, 0x02}, ErrorCode::TrailingBytes},
            {"empty", {}, ErrorCode::Truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = DecodeValue(c.bytes);
        ASSERT_FALSE(v.ok()) << v->ToString();
        EXPECT_EQ(v.error().code, c.code) << v.error().ToString();
    }
}

TEST(Value, DepthLimitFollowsCodecLimits) {
    CodecLimits shallow;
    shallow.maxDepth = 2;
    EXPECT_TRUE(EncodeValue(Value(Nested(2)), shallow).ok());
    // One level over the lowered limit, though far below the default of 8.
    EXPECT_EQ(EncodeValue(Value(Nested(3)), shallow).code(), ErrorCode::TooDeep);
    // Encoded with the default limits, since the shallow ones would refuse to produce the bytes
    // the decoder has to reject below.
    auto deep = EncodeValue(Value(Nested(3)));
    ASSERT_TRUE(deep.ok());
    EXPECT_EQ(DecodeValue(*deep, shallow).code(), ErrorCode::TooDeep);
}

}  // namespace
}  // namespace realtime
