#pragma once
// A fingerprint of a match's final state, equal for two runs that played the same match.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace hvmatch {

/// 64-bit FNV-1a of the bytes.
uint64_t Fnv1a64(std::string_view bytes);

/// The canonical text of a state: compact JSON with the keys of every object in sorted order. The state holds
/// integers, texts and booleans only (positions as whole centimetres), so the text does not depend on how
/// floating-point numbers are printed.
std::string CanonicalText(const nlohmann::json& state);

/// Fnv1a64 of CanonicalText, as 16 lower-case hex digits.
std::string MatchStateHash(const nlohmann::json& state);

/// Metres to whole centimetres (rounded to nearest), the resolution positions are compared at.
int64_t Centimetres(float metres);

}  // namespace hvmatch
