#include "apps/hv-match/MatchStateHash.h"

#include <cmath>

#include <fmt/format.h>

namespace hvmatch {

uint64_t Fnv1a64(std::string_view bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string CanonicalText(const nlohmann::json& state) {
    // nlohmann::json keeps object keys in a sorted map, so dump() is already canonical.
    return state.dump();
}

std::string MatchStateHash(const nlohmann::json& state) {
    return fmt::format("{:016x}", Fnv1a64(CanonicalText(state)));
}

int64_t Centimetres(float metres) { return static_cast<int64_t>(std::llround(static_cast<double>(metres) * 100.0)); }

}  // namespace hvmatch
