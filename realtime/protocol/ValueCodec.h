#pragma once
// Internal to realtime/protocol: the msgpack encoding of Value, shared by the frame codec.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "realtime/protocol/Limits.h"
#include "realtime/protocol/Result.h"
#include "realtime/protocol/Value.h"
#include "realtime/protocol/WireTree.h"

namespace realtime::wire {

/// Output of the encoders: appends to a vector, or only counts when built without one.
class Sink {
public:
    explicit Sink(std::vector<uint8_t>* out = nullptr) : m_out(out) {}
    void write(const char* data, size_t size) {
        if (m_out)
            m_out->insert(m_out->end(), reinterpret_cast<const uint8_t*>(data),
                          reinterpret_cast<const uint8_t*>(data) + size);
        m_size += size;
    }
    size_t size() const { return m_size; }

private:
    std::vector<uint8_t>* m_out;
    size_t m_size = 0;
};

/// msgpack primitives in their shortest forms, for the record writer.
void WriteNil(Sink& sink);
void WriteBool(Sink& sink, bool v);
void WriteInt(Sink& sink, int64_t v);
void WriteUInt(Sink& sink, uint64_t v);
void WriteStr(Sink& sink, std::string_view text);
void WriteArrayHeader(Sink& sink, size_t count);

/// msgpack float 32 / float 64 with the exact bits. (The packer of msgpack-cxx writes integral floats as
/// integers, which would turn 1.0f into an int32 on the far side.)
void WriteFloat32(Sink& sink, float v);
void WriteFloat64(Sink& sink, double v);

/// Writes v; `depth` is the number of containers around it. False with `error` set when v breaks limits.
bool WriteValue(Sink& sink, const Value& v, const CodecLimits& limits, int depth, Error& error);
bool WriteTable(Sink& sink, const Hashtable& table, const CodecLimits& limits, int depth, Error& error);

/// Reads a Value from a parsed node with every check of the encoding.
bool ReadValue(const Node& node, const CodecLimits& limits, int depth, Value& out, Error& error);
/// The checks of ReadValue without building the Value (tables are still built, to find duplicate keys).
bool CheckValue(const Node& node, const CodecLimits& limits, int depth, Error& error);
/// Reads a node that must be a map.
bool ReadTable(const Node& node, const CodecLimits& limits, int depth, Hashtable& out, Error& error);

/// Number of container levels a frame adds around its values (frame, nested struct, list element).
inline constexpr size_t EnvelopeDepth = 3;

}  // namespace realtime::wire
