#pragma once
// Lists a scene-layer payload's fields (name, Value type, optional) by visiting it: what docs/protocol.md
// documents for each payload.
#include <optional>
#include <string>
#include <vector>

#include "realtime/protocol/Value.h"

namespace realtime {

struct PayloadField {
    std::string name;
    ValueType type = ValueType::Nil;
    bool optional = false;
};

/// The describing visitor of the payloads in ScenePayloads.h.
class PayloadSchema {
public:
    std::vector<PayloadField> fields;

    bool Bool(const char* name, bool&) { return Add(name, ValueType::Bool); }
    bool Byte(const char* name, uint8_t&) { return Add(name, ValueType::Byte); }
    bool Int(const char* name, int32_t&, int32_t, int32_t) { return Add(name, ValueType::Int32); }
    bool Double(const char* name, double&) { return Add(name, ValueType::Float64); }
    bool Text(const char* name, std::string&, size_t, size_t) { return Add(name, ValueType::Text); }
    bool Vector(const char* name, Vector3&) { return Add(name, ValueType::Vector3); }
    bool Rotation(const char* name, Quaternion&) { return Add(name, ValueType::Quaternion); }
    bool IntArray(const char* name, std::vector<int32_t>&, size_t, size_t, int32_t, int32_t) {
        return Add(name, ValueType::Int32Array);
    }
    bool Values(const char* name, ValueArray&) { return Add(name, ValueType::ValueArray); }
    template <class T, class F>
    bool Optional(const char*, std::optional<T>&, F&& inner) {
        T sample{};
        inner(*this, sample);
        fields.back().optional = true;
        return true;
    }

private:
    bool Add(const char* name, ValueType type) {
        fields.push_back({name, type, false});
        return true;
    }
};

/// The fields of payload type T, in visiting order.
template <class T>
std::vector<PayloadField> DescribePayload() {
    T payload;
    PayloadSchema schema;
    payload.Visit(schema);
    return schema.fields;
}

}  // namespace realtime
