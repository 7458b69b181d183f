#pragma once

namespace game {

/// One kind of camera shake (a shot, an explosion, a hit) and its running state. Presets are shared objects:
/// two keys that run the same preset share its running state, as the shaker expects.
struct ShakerPresent {
    float Duration = 0.4f;        // s
    float amplitude = 1.0f;       // largest offset at full strength
    float frequency = 0.98f;      // first octave's frequency parameter; close to 1 shakes fast
    int octaves = 2;              // noise octaves summed
    float persistance = 0.2f;     // weight factor of each further octave
    float lacunarity = 20.0f;     // frequency-parameter factor of each further octave
    float burstFrequency = 0.5f;  // frequency parameter of the slow burst envelope
    int burstContrast = 2;        // exponent of the burst envelope
    float fadeInTime = 0.2f;      // fraction of Duration taken off the decay time

    // Running state, set by each request.
    float currentTime = 1.0f;  // strength, 1 full, 0 finished
    float influence = 1.0f;    // scale given by the latest request
    bool starting = false;
};

}  // namespace game
