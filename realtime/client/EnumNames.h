#pragma once
#include <cstddef>

namespace realtime {

/// The name of an enumerator numbered 0, 1, 2 ... from a table in enumerator order; "?" outside it.
template <class Enum, size_t N>
const char* EnumName(Enum value, const char* const (&names)[N]) {
    const auto index = static_cast<size_t>(value);
    return index < N ? names[index] : "?";
}

}  // namespace realtime
