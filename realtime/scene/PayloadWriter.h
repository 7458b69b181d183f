#pragma once
// Builds the event content of a scene-layer payload from its field list, checking each field as it goes.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "realtime/protocol/Value.h"
#include "realtime/scene/PayloadChecks.h"

namespace realtime {

/// The writing visitor of the payloads in ScenePayloads.h. It moves the fields' values into the content.
class PayloadWriter : public PayloadChecks {
public:
    PayloadWriter(PayloadShape shape, const char* root) : PayloadChecks(root), m_shape(shape) {}

    bool Bool(const char* name, bool& v) { return Put(name, Value(v)); }
    bool Byte(const char* name, uint8_t& v) { return Put(name, Value(v)); }
    bool Int(const char* name, int32_t& v, int32_t lo, int32_t hi) {
        return CheckInt(name, v, lo, hi) && Put(name, Value(v));
    }
    bool Double(const char* name, double& v) { return Put(name, Value(v)); }
    bool Text(const char* name, std::string& v, size_t minBytes, size_t maxBytes) {
        return CheckText(name, v, minBytes, maxBytes) && Put(name, Value(std::move(v)));
    }
    bool Vector(const char* name, Vector3& v) { return Put(name, Value(v)); }
    bool Rotation(const char* name, Quaternion& v) { return Put(name, Value(v)); }
    bool IntArray(const char* name, std::vector<int32_t>& v, size_t minCount, size_t maxCount, int32_t lo, int32_t hi) {
        if (!CheckCount(name, v.size(), minCount, maxCount)) return false;
        for (int32_t item : v)
            if (!CheckInt(name, item, lo, hi)) return false;
        return Put(name, Value(std::move(v)));
    }
    bool Values(const char* name, ValueArray& v) { return Put(name, Value(std::move(v))); }
    /// An absent optional field is left out of a table (a nil in an array).
    template <class T, class F>
    bool Optional(const char* name, std::optional<T>& v, F&& inner) {
        if (!v) return m_shape == PayloadShape::Table || Put(name, Value());
        return inner(*this, *v);
    }

    /// The content built so far: a Hashtable or a ValueArray by the shape.
    Value Take() {
        if (m_shape == PayloadShape::Table) return Value(std::move(m_table));
        return Value(std::move(m_items));
    }

private:
    bool Put(const char* name, Value value) {
        if (m_shape == PayloadShape::Table)
            m_table.Set(name, std::move(value));
        else
            m_items.push_back(std::move(value));
        return true;
    }

    PayloadShape m_shape;
    Hashtable m_table;
    ValueArray m_items;
};

/// The event content of a payload (consumed); an error naming the field that breaks its rule.
template <class T>
Result<Value> EncodePayload(T payload) {
    PayloadWriter writer(T::Shape, T::Name);
    if (!payload.Visit(writer)) return writer.error();
    return writer.Take();
}

}  // namespace realtime
