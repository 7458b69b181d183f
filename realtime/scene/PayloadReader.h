#pragma once
// Reads a scene-layer payload out of an event content Value, field by field, checking each field's type and
// range and naming the first bad one.
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "realtime/protocol/Value.h"
#include "realtime/scene/PayloadChecks.h"

namespace realtime {

/// The reading visitor of the payloads in ScenePayloads.h. A table may hold keys the payload does not
/// name (ignored); an array must hold exactly the payload's fields.
class PayloadReader : public PayloadChecks {
public:
    PayloadReader(const Hashtable& table, const char* root) : PayloadChecks(root), m_table(&table) {}
    PayloadReader(const ValueArray& items, const char* root) : PayloadChecks(root), m_items(&items) {}

    bool Bool(const char* name, bool& v) { return Copy(name, v); }
    bool Byte(const char* name, uint8_t& v) { return Copy(name, v); }
    bool Int(const char* name, int32_t& v, int32_t lo, int32_t hi) {
        const int32_t* p = Take<int32_t>(name);
        if (!p || !CheckInt(name, *p, lo, hi)) return false;
        v = *p;
        return true;
    }
    bool Double(const char* name, double& v) { return Copy(name, v); }
    bool Text(const char* name, std::string& v, size_t minBytes, size_t maxBytes) {
        const std::string* p = Take<std::string>(name);
        if (!p || !CheckText(name, *p, minBytes, maxBytes)) return false;
        v = *p;
        return true;
    }
    bool Vector(const char* name, Vector3& v) { return Copy(name, v); }
    bool Rotation(const char* name, Quaternion& v) { return Copy(name, v); }
    bool IntArray(const char* name, std::vector<int32_t>& v, size_t minCount, size_t maxCount, int32_t lo, int32_t hi) {
        const std::vector<int32_t>* p = Take<std::vector<int32_t>>(name);
        if (!p || !CheckCount(name, p->size(), minCount, maxCount)) return false;
        for (int32_t item : *p)
            if (!CheckInt(name, item, lo, hi)) return false;
        v = *p;
        return true;
    }
    bool Values(const char* name, ValueArray& v) { return Copy(name, v); }
    /// An absent key (a nil in an array) reads as no value.
    template <class T, class F>
    bool Optional(const char* name, std::optional<T>& v, F&& inner) {
        const Value* value = Peek(name);
        if (!value || value->isNil()) {
            if (value) ++m_index;
            v.reset();
            return true;
        }
        v.emplace();
        return inner(*this, *v);
    }

    /// After the visit: an array held no fields beyond the payload's.
    bool Finish() {
        if (m_items && m_index != m_items->size())
            return Fail(ErrorCode::FieldCountMismatch, "",
                        fmt::format("{} fields where {} were expected", m_items->size(), m_index));
        return true;
    }

private:
    const Value* Peek(const char* name) const {
        if (m_table) return m_table->Find(name);
        return m_index < m_items->size() ? &(*m_items)[m_index] : nullptr;
    }
    template <class T>
    const T* Take(const char* name) {
        const Value* value = Peek(name);
        if (!value) {
            Fail(ErrorCode::FieldCountMismatch, name, "missing");
            return nullptr;
        }
        const T* p = value->TryGet<T>();
        if (!p) {
            const auto wanted = static_cast<ValueType>(detail::ValueIndex<T>());
            Fail(ErrorCode::WrongType, name,
                 fmt::format("expected {}, got {}", ToString(wanted), ToString(value->type())));
            return nullptr;
        }
        if (m_items) ++m_index;
        return p;
    }
    template <class T>
    bool Copy(const char* name, T& v) {
        const T* p = Take<T>(name);
        if (p) v = *p;
        return p != nullptr;
    }

    const Hashtable* m_table = nullptr;
    const ValueArray* m_items = nullptr;
    size_t m_index = 0;
};

/// The payload read from an event content (a table or an array by T::Shape); an error naming the bad field.
template <class T>
Result<T> DecodePayload(const Value& content) {
    T payload;
    auto read = [&](auto& container) -> Result<T> {
        PayloadReader reader(container, T::Name);
        if (!payload.Visit(reader) || !reader.Finish()) return reader.error();
        return payload;
    };
    if (T::Shape == PayloadShape::Table) {
        if (const Hashtable* table = content.TryGet<Hashtable>()) return read(*table);
    } else if (const ValueArray* items = content.TryGet<ValueArray>()) {
        return read(*items);
    }
    const char* wanted = T::Shape == PayloadShape::Table ? "Hashtable" : "ValueArray";
    return Result<T>::Fail(ErrorCode::WrongType,
                           fmt::format("{}: expected {}, got {}", T::Name, wanted, ToString(content.type())));
}

}  // namespace realtime
