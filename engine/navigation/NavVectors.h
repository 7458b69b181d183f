#pragma once
// Internal to engine/navigation: vectors to and from the mesh library's float[3] form.
#include "engine/math/Vector3.h"

namespace engine {

inline void ToArray(Vector3 v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

inline Vector3 FromArray(const float* v) { return {v[0], v[1], v[2]}; }

}  // namespace engine
