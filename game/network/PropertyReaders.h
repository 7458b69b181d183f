#pragma once
// Typed reads of room properties, player properties and event contents. Every one of these tables may have
// been written by another client, so a value of the wrong type or an enumeration number outside the
// enumeration is refused here, with one logged warning naming the key and where it was read; the caller then
// takes its documented default. A missing key is not a fault and is not logged. Each distinct refusal is logged
// once per world, so a client that keeps sending the same bad value cannot flood the log.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/core/Enums.h"
#include "realtime/protocol/Value.h"

namespace game {

/// Number and name conversions of each shared enumeration, for the generic readers below.
template <class E>
struct EnumCodec;

#define HV_ENUM_CODEC(E)                                                                                               \
    template <>                                                                                                        \
    struct EnumCodec<E> {                                                                                              \
        static std::optional<E> FromInt(int64_t number) { return E##FromInt(number); }                                 \
        static std::optional<E> Parse(std::string_view text) { return Parse##E(text); }                                \
    };
HV_ENUM_CODEC(GameMode)
HV_ENUM_CODEC(Team)
HV_ENUM_CODEC(MatchState)
HV_ENUM_CODEC(DamageCause)
HV_ENUM_CODEC(GunType)
HV_ENUM_CODEC(PlayerState)
HV_ENUM_CODEC(PlayerFPState)
HV_ENUM_CODEC(PlayerClass)
HV_ENUM_CODEC(RoundStyle)
HV_ENUM_CODEC(RoomTimeState)
HV_ENUM_CODEC(LobbyState)
HV_ENUM_CODEC(LobbyJoinMethod)
HV_ENUM_CODEC(AmmunitionType)
HV_ENUM_CODEC(KillFeedMessageType)
HV_ENUM_CODEC(KillFeedWeaponShowMode)
HV_ENUM_CODEC(SeverRegionCode)
HV_ENUM_CODEC(AIAgentState)
#undef HV_ENUM_CODEC

/// Logs a warning about data from another client, unless this world logged the same text already.
void WarnOnce(std::string text);
/// Logs the warning every refused value gets (once): "<where>: <key> = <value> refused (<why>)".
void WarnRefusedValue(std::string_view where, std::string_view key, const realtime::Value& value, std::string_view why);

/// The 32-bit int under `key`; nullopt when missing or of another type (the latter logged).
std::optional<int32_t> ReadInt(const realtime::Hashtable& table, std::string_view key, std::string_view where);
/// The bool under `key`; nullopt when missing or of another type (logged).
std::optional<bool> ReadBool(const realtime::Hashtable& table, std::string_view key, std::string_view where);
/// The 32-bit float under `key`; nullopt when missing or of another type (logged).
std::optional<float> ReadFloat(const realtime::Hashtable& table, std::string_view key, std::string_view where);
/// The text under `key`; nullopt when missing or of another type (logged).
std::optional<std::string> ReadText(const realtime::Hashtable& table, std::string_view key, std::string_view where);

/// The int under `key`, or `fallback` when missing or refused.
int32_t ReadIntOr(const realtime::Hashtable& table, std::string_view key, int32_t fallback, std::string_view where);

/// An enumeration value as it is stored by number (a 32-bit int).
template <class E>
realtime::Value EnumNumberValue(E value) {
    return realtime::Value(static_cast<int32_t>(value));
}
/// An enumeration value as it is stored by name (its value name as text).
template <class E>
realtime::Value EnumNameValue(E value) {
    return realtime::Value(std::string(ToString(value)));
}

/// The enumeration value stored by number under `key`; nullopt when missing, not an int or a number outside
/// the enumeration (the last two logged).
template <class E>
std::optional<E> ReadEnumNumber(const realtime::Hashtable& table, std::string_view key, std::string_view where) {
    const std::optional<int32_t> number = ReadInt(table, key, where);
    if (!number) return std::nullopt;
    const std::optional<E> value = EnumCodec<E>::FromInt(*number);
    if (!value) WarnRefusedValue(where, key, realtime::Value(*number), "no such enumeration number");
    return value;
}

/// The enumeration value stored by name under `key`; nullopt when missing, not a text or naming no value (the
/// last two logged).
template <class E>
std::optional<E> ReadEnumName(const realtime::Hashtable& table, std::string_view key, std::string_view where) {
    const std::optional<std::string> text = ReadText(table, key, where);
    if (!text) return std::nullopt;
    const std::optional<E> value = EnumCodec<E>::Parse(*text);
    if (!value) WarnRefusedValue(where, key, realtime::Value(*text), "no such enumeration name");
    return value;
}

}  // namespace game
