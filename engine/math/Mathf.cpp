#include "engine/math/Mathf.h"

#include <array>

namespace engine::Mathf {
namespace {

// Fixed permutation of 0..255 (the reference gradient-noise table), so the noise is the same everywhere.
constexpr std::array<uint8_t, 256> Permutation = {
        151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
        8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
        117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
        71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
        55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
        18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
        124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
        28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
        129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
        242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
        181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
        67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

constexpr int Perm(int i) { return Permutation[static_cast<size_t>(i & 255)]; }

// Quintic fade 6t^5 - 15t^4 + 10t^3: continuous first and second derivatives across cells.
constexpr float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Dot product of (x, y) with one of eight gradients: the four diagonals (±1, ±1) and the four axes (±1 or ±1).
constexpr float Grad(int hash, float x, float y) {
    switch (hash & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
    }
}

}  // namespace

float PerlinNoise(float x, float y) {
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    if (!std::isfinite(fx) || !std::isfinite(fy)) return 0.5f;
    // Cell coordinates wrap at 256; huge inputs go through fmod first so the cast stays defined.
    constexpr float CastLimit = 1e9f;
    const int xi = static_cast<int>(Abs(fx) < CastLimit ? fx : std::fmod(fx, 256.0f)) & 255;
    const int yi = static_cast<int>(Abs(fy) < CastLimit ? fy : std::fmod(fy, 256.0f)) & 255;
    const float dx = x - fx;
    const float dy = y - fy;
    const float u = Fade(dx);
    const float v = Fade(dy);

    const int a = Perm(xi) + yi;
    const int b = Perm(xi + 1) + yi;
    const float n00 = Grad(Perm(a), dx, dy);
    const float n10 = Grad(Perm(b), dx - 1.0f, dy);
    const float n01 = Grad(Perm(a + 1), dx, dy - 1.0f);
    const float n11 = Grad(Perm(b + 1), dx - 1.0f, dy - 1.0f);

    const float nx0 = n00 + (n10 - n00) * u;
    const float nx1 = n01 + (n11 - n01) * u;
    const float n = nx0 + (nx1 - nx0) * v;  // within [-1, 1] for these gradients
    return Clamp01((n + 1.0f) * 0.5f);
}

}  // namespace engine::Mathf
