/*
 * Writes msgpack bytes by hand so that tests can build frames with wrong types, false lengths or
 * extreme nesting. HostileFrame appends one value per call and returns itself for chaining; it
 * does not check that the content fits the counts declared earlier. The named builders each
 * produce one particular frame, while RandomBytes and Mutated draw from a HostileRandom, so the
 * same seed and calls give the same bytes.
 */
#include "tests/support/net/HostileMessages.h"

#include <cstdlib>
#include <cstring>

namespace hvtest {

using namespace realtime;

HostileFrame HostileFrame::Message(uint8_t type, size_t fieldCount) {
    HostileFrame frame;
    // The type is the array's first element, hence one more than the fields: Message(5, 2) starts
    // with 0x93 0x05. The caller must append the fields itself.
    frame.Array(fieldCount + 1);
    frame.UInt(type);
    return frame;
}

void HostileFrame::PutBig(uint64_t v, int bytes) {
    // Most significant byte first, as msgpack requires: 0x1234 in two bytes gives 0x12 0x34.
    for (int i = bytes - 1; i >= 0; --i) Put(static_cast<uint8_t>(v >> (8 * i)));
}

// Writes the header only, in the shortest form: 3 gives 0x93, 16 gives 0xDC 0x00 0x10. The
// elements are whatever is appended next.
HostileFrame& HostileFrame::Array(size_t count) {
    if (count < 16)
        Put(static_cast<uint8_t>(0x90 | count));
    else if (count <= 0xFFFF)
        Put(0xDC), PutBig(count, 2);
    else
        Put(0xDD), PutBig(count, 4);
    return *this;
}

HostileFrame& HostileFrame::Map(size_t count) {
    if (count < 16)
        Put(static_cast<uint8_t>(0x80 | count));
    else if (count <= 0xFFFF)
        Put(0xDE), PutBig(count, 2);
    else
        Put(0xDF), PutBig(count, 4);
    return *this;
}

HostileFrame& HostileFrame::Nil() {
    Put(0xC0);
    return *this;
}

HostileFrame& HostileFrame::Bool(bool v) {
    Put(v ? 0xC3 : 0xC2);
    return *this;
}

// Takes the shortest form: 127 is the single byte 0x7F, 128 becomes 0xCC 0x80 and 256 becomes 0xCD
// 0x01 0x00.
HostileFrame& HostileFrame::UInt(uint64_t v) {
    if (v < 128)
        Put(static_cast<uint8_t>(v));
    else if (v <= 0xFF)
        Put(0xCC), PutBig(v, 1);
    else if (v <= 0xFFFF)
        Put(0xCD), PutBig(v, 2);
    else if (v <= 0xFFFFFFFFull)
        Put(0xCE), PutBig(v, 4);
    else
        Put(0xCF), PutBig(v, 8);
    return *this;
}

HostileFrame& HostileFrame::Int(int64_t v) {
    if (v >= 0) return UInt(static_cast<uint64_t>(v));
    // From -32 to -1 the low byte is itself the encoding, 0xE0 to 0xFF. Lower values take the
    // 64-bit form even where a shorter one would fit.
    if (v >= -32)
        Put(static_cast<uint8_t>(v));
    else
        Put(0xD3), PutBig(static_cast<uint64_t>(v), 8);
    return *this;
}

HostileFrame& HostileFrame::Float64(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    Put(0xCB);
    PutBig(bits, 8);
    return *this;
}

HostileFrame& HostileFrame::Text(std::string_view v) {
    TextHeader(static_cast<uint32_t>(v.size()));
    m_bytes.insert(m_bytes.end(), v.begin(), v.end());
    return *this;
}

// Kept apart from Text so that a frame can declare a length that its bytes do not honour.
HostileFrame& HostileFrame::TextHeader(uint32_t declared) {
    if (declared < 32)
        Put(static_cast<uint8_t>(0xA0 | declared));
    else if (declared <= 0xFF)
        Put(0xD9), PutBig(declared, 1);
    else if (declared <= 0xFFFF)
        Put(0xDA), PutBig(declared, 2);
    else
        Put(0xDB), PutBig(declared, 4);
    return *this;
}

HostileFrame& HostileFrame::Bin(size_t size, uint8_t fill) {
    if (size <= 0xFF)
        Put(0xC4), PutBig(size, 1);
    else if (size <= 0xFFFF)
        Put(0xC5), PutBig(size, 2);
    else
        Put(0xC6), PutBig(size, 4);
    m_bytes.insert(m_bytes.end(), size, fill);
    return *this;
}

HostileFrame& HostileFrame::Raw(const std::vector<uint8_t>& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<uint8_t> Encoded(const AnyMessage& message) {
    // Raised to 16 MiB so that large test messages can be encoded here. A message that still fails
    // to encode comes back as an empty vector.
    CodecLimits limits;
    limits.maxFrameBytes = 16u * 1024 * 1024;
    limits.maxBytesLength = 16u * 1024 * 1024;
    auto frame = EncodeMessage(message, limits);
    return frame ? std::move(frame).value() : std::vector<uint8_t>{};
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> frame, size_t keep) {
    if (keep < frame.size()) frame.resize(keep);
    return frame;
}

std::vector<uint8_t> WithTrailingBytes(std::vector<uint8_t> frame, size_t count) {
    // 0xC0 is a complete nil value, so the original message stays intact and only the surplus
    // after it is wrong.
    frame.insert(frame.end(), count, 0xC0);
    return frame;
}

namespace {

// RaiseEvent fields after the content: receivers, targetActors, reliable, channel, caching, filter.
void RaiseEventTail(HostileFrame& frame, uint64_t receivers) {
    // These six fields follow the code and the content, making up the eight that the callers
    // declare.
    frame.UInt(receivers).Array(0).Bool(true).UInt(0).UInt(0);
    frame.Array(3).Nil().UInt(0).Map(0);
}

}  // namespace

std::vector<uint8_t> OversizeRaiseEvent(size_t contentBytes) {
    RaiseEvent event;
    event.code = 1;
    event.content = Value(Bytes(contentBytes, 0xAB));
    return Encoded(event);
}

std::vector<uint8_t> DeeplyNestedRaiseEvent(size_t depth) {
    HostileFrame frame = HostileFrame::Message(static_cast<uint8_t>(MessageType::RaiseEvent), 8);
    frame.UInt(1);
    // Each one-element array holds the next, so a depth of 3 gives 0x91 0x91 0x91 and then the 0
    // inside. The bytes stay valid msgpack at any depth.
    for (size_t i = 0; i < depth; ++i) frame.Array(1);
    frame.UInt(0);
    RaiseEventTail(frame, 0);
    return frame.bytes();
}

std::vector<uint8_t> RaiseEventWithReceivers(uint64_t receivers) {
    HostileFrame frame = HostileFrame::Message(static_cast<uint8_t>(MessageType::RaiseEvent), 8);
    frame.UInt(1).Nil();
    RaiseEventTail(frame, receivers);
    return frame.bytes();
}

std::vector<uint8_t> ConnectWithInvalidUtf8() {
    HostileFrame frame = HostileFrame::Message(static_cast<uint8_t>(MessageType::Connect), 5);
    frame.UInt(ProtocolVersion).Text("1.0");
    // The declared length of 2 is true, so the text is wrong only in its encoding.
    frame.TextHeader(2).Raw({0xC3, 0x28});  // a lead byte followed by a non-continuation byte
    frame.Text("").Text("eu");
    return frame.bytes();
}

std::vector<uint8_t> UnknownTypeFrame(uint8_t type) { return HostileFrame::Message(type, 1).Nil().bytes(); }

// The bytes 0x81 0x0C 0x01 form a complete msgpack value, but a map stands where Message would put
// an array.
std::vector<uint8_t> NotAnArrayFrame() { return HostileFrame().Map(1).UInt(12).UInt(1).bytes(); }

std::vector<uint8_t> JoinRoomMissingField() {
    // The header announces the two fields that are present, so the frame is complete msgpack and
    // only the message is a field short.
    return HostileFrame::Message(static_cast<uint8_t>(MessageType::JoinRoom), 2).Text("room").Text("").bytes();
}

std::vector<uint8_t> SetPropertiesWithTextActor() {
    HostileFrame frame = HostileFrame::Message(static_cast<uint8_t>(MessageType::SetProperties), 5);
    frame.UInt(1).Text("2").Map(1).Text("k").UInt(1).Map(0).Bool(true);
    return frame.bytes();
}

std::vector<uint8_t> LyingLengthFrame() {
    HostileFrame frame = HostileFrame::Message(static_cast<uint8_t>(MessageType::JoinRoom), 3);
    // Declares 4294967280 bytes but supplies three. A reader that allocates before checking what
    // remains would ask for nearly 4 GiB.
    frame.TextHeader(0xFFFFFFF0u).Raw({'a', 'b', 'c'});
    return frame.bytes();
}

uint64_t HostileRandom::Next() {
    // The state moves by a fixed odd step, so it passes through all 64-bit values before
    // repeating; the lines below only mix a copy of it.
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::vector<uint8_t> RandomBytes(HostileRandom& random, size_t size) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random.Next());
    return bytes;
}

std::vector<uint8_t> Mutated(const std::vector<uint8_t>& frame, HostileRandom& random) {
    std::vector<uint8_t> out = frame;
    // Draws 4 to 6 fall to the default case, so shape-keeping changes get three of the seven
    // values.
    switch (random.Below(7)) {
    case 0:  // flip a few bytes
        for (uint64_t i = 0, n = 1 + random.Below(4); i < n && !out.empty(); ++i)
            out[random.Below(out.size())] ^= static_cast<uint8_t>(1 + random.Below(255));
        break;
    case 1:  // cut short
        // The added 1 lets the full length be drawn, and keeps the bound above zero for an empty
        // frame.
        out.resize(random.Below(out.size() + 1));
        break;
    case 2: {  // extend with noise
        const auto noise = RandomBytes(random, 1 + random.Below(16));
        out.insert(out.end(), noise.begin(), noise.end());
        break;
    }
    case 3: {  // overwrite a byte with a msgpack head byte that claims a lot
        static constexpr uint8_t Heads[] = {0xDC, 0xDD, 0xDE, 0xDF, 0xDB, 0xC6, 0xCF, 0xD3, 0xC7, 0xC9, 0xC1};
        if (!out.empty()) out[random.Below(out.size())] = Heads[random.Below(sizeof Heads)];
        break;
    }
    default: {  // change small numbers (types, enums, actors, flags): the frame keeps its shape
        for (uint64_t i = 0, n = 1 + random.Below(3); i < n && !out.empty(); ++i) {
            uint8_t& b = out[random.Below(out.size())];
            // Values below 0x80 stay below it, and booleans stay booleans, so no header byte
            // appears or vanishes. The inner draw mixes in a range of 0 to 15 to favour small
            // numbers.
            if (b < 0x80)
                b = static_cast<uint8_t>(random.Below(random.Below(2) ? 16 : 128));
            else if (b == 0xC2 || b == 0xC3)
                b = static_cast<uint8_t>(0xC2 + random.Below(2));
        }
        break;
    }
    }
    return out;
}

uint64_t FuzzSeed(uint64_t fallback) {
    // Base 0 accepts decimal, hex and octal, so "0x10" gives 16. An unset or empty variable leaves
    // the fallback in use.
    if (const char* text = std::getenv("HV_FUZZ_SEED"); text && *text) return std::strtoull(text, nullptr, 0);
    return fallback;
}

}  // namespace hvtest
