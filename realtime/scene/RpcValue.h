#pragma once
// Typed values of remote calls and state streams: what each C++ argument type becomes on the wire, and the
// exact wire type a handler parameter accepts. Types: bool, byte (uint8_t), int32, float32, text, engine
// Vector3 and Quaternion (the protocol's vector and quaternion), int32 arrays, NetworkPlayer (its actor
// number), enums (as int32), and a raw Value. A double is sent as float32.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "realtime/protocol/Value.h"
#include "realtime/scene/NetworkPlayer.h"

namespace realtime {

inline Vector3 ToWire(const engine::Vector3& v) { return Vector3{v.x, v.y, v.z}; }
inline Quaternion ToWire(const engine::Quaternion& q) { return Quaternion{q.x, q.y, q.z, q.w}; }
inline engine::Vector3 ToEngine(const Vector3& v) { return engine::Vector3{v.x, v.y, v.z}; }
inline engine::Quaternion ToEngine(const Quaternion& q) { return engine::Quaternion{q.x, q.y, q.z, q.w}; }

// ---- Sending: one overload per accepted argument type ----
inline Value ToRpcValue(bool v) { return Value(v); }
inline Value ToRpcValue(uint8_t v) { return Value(v); }
inline Value ToRpcValue(int32_t v) { return Value(v); }
inline Value ToRpcValue(float v) { return Value(v); }
inline Value ToRpcValue(double v) { return Value(static_cast<float>(v)); }
inline Value ToRpcValue(const std::string& v) { return Value(v); }
inline Value ToRpcValue(std::string_view v) { return Value(v); }
inline Value ToRpcValue(const char* v) { return Value(v ? v : ""); }
inline Value ToRpcValue(const engine::Vector3& v) { return Value(ToWire(v)); }
inline Value ToRpcValue(const engine::Quaternion& q) { return Value(ToWire(q)); }
inline Value ToRpcValue(const std::vector<int32_t>& v) { return Value(v); }
template <size_t N>
Value ToRpcValue(const std::array<int32_t, N>& v) {
    return Value(std::vector<int32_t>(v.begin(), v.end()));
}
inline Value ToRpcValue(NetworkPlayer player) { return Value(player.actorNumber()); }
inline Value ToRpcValue(const Value& v) { return v; }
template <class E>
requires std::is_enum_v<E> Value ToRpcValue(E e) { return Value(static_cast<int32_t>(e)); }

// ---- Receiving: the exact wire type a parameter type accepts ----
/// RpcArg<T>: Name (the wire type shown in logs), Matches(value), Read(value) (only after Matches).
template <class T, class Enable = void>
struct RpcArg;

template <class T>
struct RpcArgExact {
    static bool Matches(const Value& v) { return v.is<T>(); }
    static T Read(const Value& v) { return *v.TryGet<T>(); }
};

template <>
struct RpcArg<bool> : RpcArgExact<bool> {
    static constexpr const char* Name = "bool";
};
template <>
struct RpcArg<uint8_t> : RpcArgExact<uint8_t> {
    static constexpr const char* Name = "byte";
};
template <>
struct RpcArg<int32_t> : RpcArgExact<int32_t> {
    static constexpr const char* Name = "int32";
};
template <>
struct RpcArg<float> : RpcArgExact<float> {
    static constexpr const char* Name = "float32";
};
template <>
struct RpcArg<std::string> : RpcArgExact<std::string> {
    static constexpr const char* Name = "text";
};
template <>
struct RpcArg<std::vector<int32_t>> : RpcArgExact<std::vector<int32_t>> {
    static constexpr const char* Name = "int32[]";
};
template <>
struct RpcArg<engine::Vector3> {
    static constexpr const char* Name = "Vector3";
    static bool Matches(const Value& v) { return v.is<Vector3>(); }
    static engine::Vector3 Read(const Value& v) { return ToEngine(*v.TryGet<Vector3>()); }
};
template <>
struct RpcArg<engine::Quaternion> {
    static constexpr const char* Name = "Quaternion";
    static bool Matches(const Value& v) { return v.is<Quaternion>(); }
    static engine::Quaternion Read(const Value& v) { return ToEngine(*v.TryGet<Quaternion>()); }
};
template <>
struct RpcArg<NetworkPlayer> {
    static constexpr const char* Name = "player";
    static bool Matches(const Value& v) { return v.is<int32_t>() && *v.TryGet<int32_t>() >= 0; }
    static NetworkPlayer Read(const Value& v) { return NetworkPlayer(*v.TryGet<int32_t>()); }
};
template <>
struct RpcArg<Value> {
    static constexpr const char* Name = "any";
    static bool Matches(const Value&) { return true; }
    static Value Read(const Value& v) { return v; }
};
template <size_t N>
struct RpcArg<std::array<int32_t, N>> {
    static constexpr const char* Name = "int32[N]";
    static bool Matches(const Value& v) {
        const auto* items = v.TryGet<std::vector<int32_t>>();
        return items && items->size() == N;
    }
    static std::array<int32_t, N> Read(const Value& v) {
        std::array<int32_t, N> out{};
        const auto& items = *v.TryGet<std::vector<int32_t>>();
        for (size_t i = 0; i < N; ++i) out[i] = items[i];
        return out;
    }
};
template <class E>
struct RpcArg<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr const char* Name = "int32";
    static bool Matches(const Value& v) { return v.is<int32_t>(); }
    static E Read(const Value& v) { return static_cast<E>(*v.TryGet<int32_t>()); }
};

/// True when RpcArg<T> is defined (T may be a handler parameter or a stream value).
template <class T, class = void>
struct IsRpcArgType : std::false_type {};
template <class T>
struct IsRpcArgType<T, std::void_t<decltype(RpcArg<T>::Name)>> : std::true_type {};

/// "(int32, Vector3)" for a list of received values (wire types), for logs.
std::string DescribeValueTypes(const ValueArray& values);

}  // namespace realtime
