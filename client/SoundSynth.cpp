/*
 * Builds short clips by arithmetic. Synthesize picks a recipe by kind, adds one or two strikes of
 * decaying noise and gliding tone into a zeroed buffer, fades the tail, scales the result to Peak
 * and hands the samples to a new mono clip. The scaling comes last because overlapping strikes add
 * up, so the level is known only once they are all in. SoundBank calls Synthesize on the first
 * request for a kind and keeps the clip for later ones.
 */
#include "client/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace client {

namespace {

constexpr float Peak = 0.9f;  // of every made sound: loud, with room before the mixer's clamp

// How one sound is made: a noise burst (low-passed) and a tone (gliding from toneHz to toneEndHz), each with
// an attack and an exponential decay; `repeatAt` plays the whole again that many seconds in (a second click).
struct Recipe {
    float seconds;
    float noise;       // share of the noise
    // Must not be zero, even when the share is zero: Strike divides by it, and at t = 0 that would
    // put a NaN in the first sample. The same holds for toneDecay, so a silent part carries 1.0.
    float noiseDecay;  // s, time constant
    float lowPass;     // 0..1, the noise filter's smoothing (higher: darker)
    float tone;        // share of the tone
    float toneHz, toneEndHz;
    float toneDecay;  // s
    float attack;     // s
    // Zero means a single strike. It must be less than `seconds`, or the second strike starts past
    // the buffer's end and adds nothing.
    float repeatAt = 0.0f;
};

Recipe RecipeOf(SynthSound sound) {
    switch (sound) {
    case SynthSound::PistolShot: return {0.22f, 1.0f, 0.035f, 0.35f, 0.5f, 180.0f, 90.0f, 0.05f, 0.001f};
    case SynthSound::RifleShot: return {0.28f, 1.0f, 0.05f, 0.25f, 0.6f, 140.0f, 70.0f, 0.07f, 0.001f};
    case SynthSound::ShotgunShot: return {0.45f, 1.0f, 0.09f, 0.55f, 0.8f, 90.0f, 45.0f, 0.12f, 0.002f};
    case SynthSound::SniperShot: return {0.6f, 1.0f, 0.11f, 0.2f, 0.7f, 120.0f, 40.0f, 0.18f, 0.001f};
    case SynthSound::KnifeSwing: return {0.18f, 1.0f, 0.06f, 0.1f, 0.0f, 0.0f, 0.0f, 1.0f, 0.08f};
    case SynthSound::Reload: return {0.26f, 1.0f, 0.006f, 0.05f, 0.4f, 2400.0f, 1800.0f, 0.01f, 0.0005f, 0.13f};
    case SynthSound::DryFire: return {0.06f, 0.8f, 0.004f, 0.05f, 0.5f, 3200.0f, 2600.0f, 0.008f, 0.0005f};
    case SynthSound::Hit: return {0.14f, 0.6f, 0.02f, 0.6f, 1.0f, 110.0f, 70.0f, 0.05f, 0.001f};
    case SynthSound::Footstep: return {0.09f, 1.0f, 0.018f, 0.8f, 0.3f, 80.0f, 60.0f, 0.02f, 0.002f};
    case SynthSound::Land: return {0.16f, 1.0f, 0.035f, 0.85f, 0.6f, 70.0f, 45.0f, 0.05f, 0.002f};
    case SynthSound::Explosion: return {1.4f, 1.0f, 0.35f, 0.9f, 0.9f, 60.0f, 25.0f, 0.5f, 0.004f};
    case SynthSound::PickUp: return {0.2f, 0.0f, 1.0f, 0.0f, 1.0f, 660.0f, 1320.0f, 0.09f, 0.004f};
    case SynthSound::UiClick: return {0.035f, 0.2f, 0.004f, 0.1f, 1.0f, 1800.0f, 1500.0f, 0.008f, 0.0005f};
    }
    return {0.1f, 1.0f, 0.02f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.001f};
}

// One strike of the recipe into `out` from frame `from`.
void Strike(const Recipe& r, int frequency, uint32_t seed, std::vector<float>& out, size_t from) {
    std::minstd_rand random(seed);
    std::uniform_real_distribution<float> white(-1.0f, 1.0f);
    float filtered = 0.0f, phase = 0.0f;
    const float rate = static_cast<float>(frequency);
    for (size_t i = from; i < out.size(); ++i) {
        const float t = static_cast<float>(i - from) / rate;
        // Rises linearly from 0, so a strike starts on a silent sample and not on a step; the
        // lower bound keeps a zero attack from dividing by zero.
        const float attack = std::min(1.0f, t / std::max(r.attack, 1e-4f));
        // One-pole low-pass: with lowPass 0.9 each frame keeps 90% of the last value and takes in
        // 10% fresh noise, which dulls the sound and also makes it quieter.
        filtered = filtered * r.lowPass + white(random) * (1.0f - r.lowPass);
        const float progress = std::min(1.0f, t / r.seconds);
        const float hz = r.toneHz + (r.toneEndHz - r.toneHz) * progress;
        // The phase is summed frame by frame because hz changes; computing it as hz * t would bend
        // the glide away from the intended pitches.
        phase += 2.0f * std::numbers::pi_v<float> * hz / rate;
        const float noise = r.noise * filtered * std::exp(-t / r.noiseDecay);
        const float tone = r.tone * std::sin(phase) * std::exp(-t / r.toneDecay);
        // Added, not assigned: the first strike runs to the buffer's end and still sounds under
        // the second.
        out[i] += attack * (noise + tone);
    }
}

}  // namespace

const char* ToString(SynthSound sound) {
    switch (sound) {
    case SynthSound::PistolShot: return "PistolShot";
    case SynthSound::RifleShot: return "RifleShot";
    case SynthSound::ShotgunShot: return "ShotgunShot";
    case SynthSound::SniperShot: return "SniperShot";
    case SynthSound::KnifeSwing: return "KnifeSwing";
    case SynthSound::Reload: return "Reload";
    case SynthSound::DryFire: return "DryFire";
    case SynthSound::Hit: return "Hit";
    case SynthSound::Footstep: return "Footstep";
    case SynthSound::Land: return "Land";
    case SynthSound::Explosion: return "Explosion";
    case SynthSound::PickUp: return "PickUp";
    case SynthSound::UiClick: return "UiClick";
    }
    return "Sound";
}

std::shared_ptr<engine::AudioClip> Synthesize(SynthSound sound, int frequency) {
    const Recipe r = RecipeOf(sound);
    const auto frames = static_cast<size_t>(r.seconds * static_cast<float>(frequency));
    std::vector<float> samples(frames, 0.0f);
    // Each kind gets its own noise, and the same one on each run: PistolShot (0) seeds with 1,
    // RifleShot (1) with 7920. The second strike takes the next seed so that its noise differs
    // from the first.
    const auto seed = static_cast<uint32_t>(sound) * 7919u + 1u;
    Strike(r, frequency, seed, samples, 0);
    if (r.repeatAt > 0.0f) Strike(r, frequency, seed + 1u, samples, static_cast<size_t>(r.repeatAt * frequency));
    // A short fade at the end, so no sound stops on a click.
    const size_t fade = std::min<size_t>(frames, static_cast<size_t>(frequency / 200));
    // Walks backwards from the last sample, which is multiplied by 0. At 44100 Hz the ramp covers
    // 220 frames, about 5 ms.
    for (size_t i = 0; i < fade; ++i) samples[frames - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    float loudest = 0.0f;
    for (float s : samples) loudest = std::max(loudest, std::fabs(s));
    // An all-zero buffer is left as it is, which avoids dividing by zero.
    if (loudest > 0.0f)
        for (float& s : samples) s *= Peak / loudest;
    auto clip =
            engine::AudioClip::Create(std::string("Synth") + ToString(sound), static_cast<int>(frames), 1, frequency);
    clip->SetData(samples, 0);
    return clip;
}

const std::shared_ptr<engine::AudioClip>& SoundBank::Get(SynthSound sound) {
    // The enum value is the array index and is not checked, so UiClick has to stay the last
    // enumerator for the array to cover them all. The returned reference points into the bank and
    // lives no longer than it does.
    std::shared_ptr<engine::AudioClip>& clip = m_clips[static_cast<size_t>(sound)];
    if (!clip) clip = Synthesize(sound);
    return clip;
}

}  // namespace client
