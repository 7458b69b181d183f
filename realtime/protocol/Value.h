#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace realtime {

/// A 3D vector of the realtime layer (the scene bridge converts to and from the engine's).
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

/// A rotation quaternion of the realtime layer; identity by default.
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

using Bytes = std::vector<uint8_t>;

class Value;
class Hashtable;
using ValueArray = std::vector<Value>;

/// The exact type a Value holds. The order is the storage order; never reorder.
enum class ValueType : uint8_t {
    Nil,
    Bool,
    Byte,
    Int16,
    Int32,
    Int64,
    Float32,
    Float64,
    Text,
    Bytes,
    Vector3,
    Quaternion,
    Int32Array,
    Float32Array,
    TextArray,
    ValueArray,
    Hashtable,
};
const char* ToString(ValueType type);

namespace detail {
/// Owns a heap copy of T with value semantics, so that Value can hold a Hashtable (which holds Values).
template <class T>
class Boxed {
public:
    explicit Boxed(T value) : m_ptr(std::make_unique<T>(std::move(value))) {}
    Boxed(const Boxed& other) : m_ptr(std::make_unique<T>(*other.m_ptr)) {}
    // A moved-from Boxed is empty; Value resets itself to nil after a move so it is never read.
    Boxed(Boxed&& other) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) m_ptr = std::make_unique<T>(*other.m_ptr);
        return *this;
    }
    Boxed& operator=(Boxed&& other) noexcept = default;
    T& get() { return *m_ptr; }
    const T& get() const { return *m_ptr; }

private:
    std::unique_ptr<T> m_ptr;  // null only after a move
};
}  // namespace detail

/// A typed value that survives the wire exactly: a bool stays a bool, a byte a byte, a float32 a float32
/// (bit for bit). Equality is exact too: same type, same value, floats compared by their bits.
class Value {
public:
    Value();
    Value(std::nullptr_t);
    Value(bool v);
    Value(uint8_t v);
    Value(int16_t v);
    Value(int32_t v);
    Value(int64_t v);
    Value(float v);
    Value(double v);
    Value(std::string v);
    Value(std::string_view v);
    Value(const char* v);
    Value(Bytes v);
    Value(Vector3 v);
    Value(Quaternion v);
    Value(std::vector<int32_t> v);
    Value(std::vector<float> v);
    Value(std::vector<std::string> v);
    Value(ValueArray v);
    Value(Hashtable v);

    Value(const Value& other);
    Value(Value&& other) noexcept;  // leaves other nil
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

    ValueType type() const { return static_cast<ValueType>(m_data.index()); }
    bool isNil() const { return type() == ValueType::Nil; }

    /// True when the value holds exactly T (bool, uint8_t, int16_t, int32_t, int64_t, float, double,
    /// std::string, Bytes, Vector3, Quaternion, std::vector<int32_t>, std::vector<float>,
    /// std::vector<std::string>, ValueArray, Hashtable).
    template <class T>
    bool is() const;
    /// A pointer to the held T, or null when the value holds another type.
    template <class T>
    const T* TryGet() const;
    template <class T>
    T* TryGet();
    /// A copy of the held T, or nullopt when the value holds another type (no conversion).
    template <class T>
    std::optional<T> Get() const {
        const T* p = TryGet<T>();
        return p ? std::optional<T>(*p) : std::nullopt;
    }

    /// Any integer type (byte, int16, int32, int64) widened; nullopt for anything else.
    std::optional<int64_t> AsInt() const;
    /// Any integer or float type widened to double; nullopt for anything else.
    std::optional<double> AsDouble() const;

    /// A readable form for logs, with type marks: 5b byte, 5s int16, 5 int32, 5L int64, 1.5f float32.
    std::string ToString() const;

    friend bool operator==(const Value& a, const Value& b);
    friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

private:
    using Storage = std::variant<std::monostate, bool, uint8_t, int16_t, int32_t, int64_t, float, double, std::string,
                                 Bytes, Vector3, Quaternion, std::vector<int32_t>, std::vector<float>,
                                 std::vector<std::string>, ValueArray, detail::Boxed<Hashtable>>;
    Storage m_data;
};

/// A table key: an integer or a text. Integers order before texts; texts order by bytes.
class HashKey {
public:
    HashKey(int64_t v) : m_data(v) {}
    HashKey(int32_t v) : m_data(static_cast<int64_t>(v)) {}
    HashKey(uint8_t v) : m_data(static_cast<int64_t>(v)) {}
    HashKey(std::string v) : m_data(std::move(v)) {}
    HashKey(std::string_view v) : m_data(std::string(v)) {}
    HashKey(const char* v) : m_data(std::string(v)) {}

    bool isInt() const { return m_data.index() == 0; }
    bool isText() const { return m_data.index() == 1; }
    /// The integer key; 0 for a text key.
    int64_t intKey() const { return isInt() ? std::get<0>(m_data) : 0; }
    /// The text key; empty for an integer key.
    const std::string& textKey() const;
    std::string ToString() const;

    friend bool operator==(const HashKey& a, const HashKey& b) { return a.m_data == b.m_data; }
    friend bool operator!=(const HashKey& a, const HashKey& b) { return !(a == b); }
    friend bool operator<(const HashKey& a, const HashKey& b) { return a.m_data < b.m_data; }

private:
    std::variant<int64_t, std::string> m_data;
};

/// A table of Values keyed by integers or texts, iterated in key order (deterministic on every peer).
class Hashtable {
public:
    using Map = std::map<HashKey, Value>;
    using const_iterator = Map::const_iterator;

    Hashtable() = default;
    Hashtable(std::initializer_list<std::pair<const HashKey, Value>> entries) : m_entries(entries) {}

    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    const Map& entries() const { return m_entries; }

    /// Sets or replaces one entry.
    void Set(const HashKey& key, Value value) { m_entries.insert_or_assign(key, std::move(value)); }
    /// Inserts only when the key is absent; false when it was present.
    bool Insert(const HashKey& key, Value value) { return m_entries.emplace(key, std::move(value)).second; }
    bool Contains(const HashKey& key) const { return m_entries.count(key) != 0; }
    bool Erase(const HashKey& key) { return m_entries.erase(key) != 0; }
    void Clear() { m_entries.clear(); }
    /// The value at key, or null.
    const Value* Find(const HashKey& key) const;
    /// The value at key when it holds exactly T.
    template <class T>
    std::optional<T> GetAs(const HashKey& key) const {
        const Value* v = Find(key);
        return v ? v->Get<T>() : std::nullopt;
    }

    /// Merges a property write: each entry of delta replaces the one here; a nil value removes the key.
    void MergeFrom(const Hashtable& delta);
    /// True when every entry of expected matches here exactly; an expected nil means "key absent".
    bool Matches(const Hashtable& expected) const;

    std::string ToString() const;

    friend bool operator==(const Hashtable& a, const Hashtable& b) { return a.m_entries == b.m_entries; }
    friend bool operator!=(const Hashtable& a, const Hashtable& b) { return !(a == b); }

private:
    Map m_entries;
};

namespace detail {
template <class T>
constexpr int ValueIndex() {
    if constexpr (std::is_same_v<T, bool>)
        return 1;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return 2;
    else if constexpr (std::is_same_v<T, int16_t>)
        return 3;
    else if constexpr (std::is_same_v<T, int32_t>)
        return 4;
    else if constexpr (std::is_same_v<T, int64_t>)
        return 5;
    else if constexpr (std::is_same_v<T, float>)
        return 6;
    else if constexpr (std::is_same_v<T, double>)
        return 7;
    else if constexpr (std::is_same_v<T, std::string>)
        return 8;
    else if constexpr (std::is_same_v<T, Bytes>)
        return 9;
    else if constexpr (std::is_same_v<T, Vector3>)
        return 10;
    else if constexpr (std::is_same_v<T, Quaternion>)
        return 11;
    else if constexpr (std::is_same_v<T, std::vector<int32_t>>)
        return 12;
    else if constexpr (std::is_same_v<T, std::vector<float>>)
        return 13;
    else if constexpr (std::is_same_v<T, std::vector<std::string>>)
        return 14;
    else if constexpr (std::is_same_v<T, ValueArray>)
        return 15;
    else if constexpr (std::is_same_v<T, Hashtable>)
        return 16;
    else
        return -1;
}
}  // namespace detail

template <class T>
bool Value::is() const {
    constexpr int index = detail::ValueIndex<T>();
    static_assert(index >= 0, "not a Value type");
    return static_cast<int>(m_data.index()) == index;
}

template <class T>
const T* Value::TryGet() const {
    constexpr int index = detail::ValueIndex<T>();
    static_assert(index >= 0, "not a Value type");
    if (static_cast<int>(m_data.index()) != index) return nullptr;
    if constexpr (std::is_same_v<T, Hashtable>)
        return &std::get<index>(m_data).get();
    else
        return &std::get<index>(m_data);
}

template <class T>
T* Value::TryGet() {
    return const_cast<T*>(static_cast<const Value*>(this)->TryGet<T>());
}

}  // namespace realtime
