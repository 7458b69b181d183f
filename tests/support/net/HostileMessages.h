#pragma once
// Builders of hostile frames for server tests: hand-written msgpack, cut or spoiled copies of valid frames,
// and seeded random bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "realtime/protocol/Protocol.h"

namespace hvtest {

/// Writes msgpack by hand, so a test can build frames the codec would never write.
class HostileFrame {
public:
    /// A frame [type, ...] of `fieldCount` fields after the type.
    static HostileFrame Message(uint8_t type, size_t fieldCount);

    HostileFrame& Array(size_t count);
    HostileFrame& Map(size_t count);
    HostileFrame& Nil();
    HostileFrame& Bool(bool v);
    HostileFrame& UInt(uint64_t v);
    HostileFrame& Int(int64_t v);
    HostileFrame& Float64(double v);
    HostileFrame& Text(std::string_view v);
    /// A str header that claims `declared` bytes followed by `actual` bytes.
    HostileFrame& TextHeader(uint32_t declared);
    HostileFrame& Bin(size_t size, uint8_t fill = 0);
    HostileFrame& Raw(const std::vector<uint8_t>& bytes);

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    operator const std::vector<uint8_t>&() const { return m_bytes; }

private:
    void Put(uint8_t b) { m_bytes.push_back(b); }
    void PutBig(uint64_t v, int bytes);
    std::vector<uint8_t> m_bytes;
};

/// The frame of a valid message (encoded with limits large enough for anything the test builds).
std::vector<uint8_t> Encoded(const realtime::AnyMessage& message);
/// The first `keep` bytes of a frame.
std::vector<uint8_t> Truncated(std::vector<uint8_t> frame, size_t keep);
/// A frame with bytes appended after its end.
std::vector<uint8_t> WithTrailingBytes(std::vector<uint8_t> frame, size_t count = 1);
/// A valid RaiseEvent whose content is a byte string of `contentBytes` bytes (to pass a frame limit).
std::vector<uint8_t> OversizeRaiseEvent(size_t contentBytes);
/// A RaiseEvent whose content nests `depth` arrays.
std::vector<uint8_t> DeeplyNestedRaiseEvent(size_t depth);
/// A RaiseEvent with a receivers number no enumerator has.
std::vector<uint8_t> RaiseEventWithReceivers(uint64_t receivers);
/// A Connect whose nick name is not UTF-8.
std::vector<uint8_t> ConnectWithInvalidUtf8();
/// A frame naming a type number no message has.
std::vector<uint8_t> UnknownTypeFrame(uint8_t type = 29);
/// A frame that is a map instead of an array.
std::vector<uint8_t> NotAnArrayFrame();
/// A JoinRoom with one field too few.
std::vector<uint8_t> JoinRoomMissingField();
/// A SetProperties whose targetActor is a text.
std::vector<uint8_t> SetPropertiesWithTextActor();
/// A str header claiming 4 GiB with a handful of bytes behind it.
std::vector<uint8_t> LyingLengthFrame();

/// Seeded generator for fuzz loops (splitmix64), so a failing seed replays exactly.
class HostileRandom {
public:
    explicit HostileRandom(uint64_t seed) : m_state(seed) {}
    uint64_t Next();
    /// Uniform in [0, bound).
    uint64_t Below(uint64_t bound) { return bound == 0 ? 0 : Next() % bound; }

private:
    uint64_t m_state;
};

/// `size` random bytes.
std::vector<uint8_t> RandomBytes(HostileRandom& random, size_t size);
/// A copy of a valid frame spoiled at random: bytes flipped, cut short, extended, or small numbers changed
/// (which keeps many frames decodable, so the handlers get odd but well-formed requests too).
std::vector<uint8_t> Mutated(const std::vector<uint8_t>& frame, HostileRandom& random);

/// The seed of a fuzz loop: HV_FUZZ_SEED from the environment when set, else `fallback`.
uint64_t FuzzSeed(uint64_t fallback);

}  // namespace hvtest
