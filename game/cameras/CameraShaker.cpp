/*
 * Turns shake requests into a moving offset of the camera pivot. A request, from the event hub or
 * a direct AddShake call, joins a list that one routine, started on demand, works through frame by
 * frame: it weakens the shakes, sums their noise offsets and places the pivot. The noise depends
 * only on time and the preset's values, while the fading strength is kept in the preset object
 * itself. Awake must have stored the rest position before the routine places anything.
 */
#include "game/cameras/CameraShaker.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/routines/Scheduler.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/cameras/ShakerPresent.h"
#include "game/core/EventHandler.h"

namespace game {

namespace {

constexpr double NoisePeriod = 256.0;  // the Perlin noise repeats every 256 units on each axis
constexpr double MinDivisor = 1e-4;    // keeps 1 - f away from zero for presets with a parameter of 1

// The noise argument t / (1 - f), wrapped into one noise period in double precision, so the shake looks the
// same after hours of play.
float NoiseArgument(double t, double f) {
    // With t = 1000 and f = 0.5 the quotient is 2000, which wraps to 208.
    double divisor = 1.0 - f;
    // The sign is kept, so values of f just above 1 still give a negative divisor.
    if (std::abs(divisor) < MinDivisor) divisor = divisor < 0.0 ? -MinDivisor : MinDivisor;
    return static_cast<float>(std::fmod(t / divisor, NoisePeriod));
}

}  // namespace

void hv_CameraShaker::Awake() {
    m_Transform = engine::Ref<engine::Transform>(transform());
    DefaultCamRot = transform().localRotation();
    OrigiPosition = transform().localPosition();
}

void hv_CameraShaker::OnEnable() {
    // A zero id means not subscribed; the test keeps a repeated enable from adding a second
    // listener, which would handle each request twice.
    if (!m_shakeSub)
        m_shakeSub = hv_EventHandler::onLocalPlayerShake().Add(
                *this, [this](const std::shared_ptr<ShakerPresent>& present, const std::string& key, float influence) {
                    OnShake(present, key, influence);
                });
}

void hv_CameraShaker::OnDisable() {
    if (m_shakeSub) hv_EventHandler::onLocalPlayerShake().Remove(m_shakeSub);
    m_shakeSub = 0;
}

void hv_CameraShaker::OnShake(const std::shared_ptr<ShakerPresent>& present, const std::string& key, float influence) {
    AddShake(present, key, influence);
}

void hv_CameraShaker::AddShake(const std::shared_ptr<ShakerPresent>& present, const std::string& key, float influence) {
    if (!present) return;
    // Removing the old entry first keeps one entry per key and moves a restarted shake to the end
    // of the list.
    std::erase_if(shakersRunning, [&key](const auto& entry) { return entry.first == key; });
    present->starting = false;
    // Despite its name this is the remaining strength, falling from 1 to 0, not a time in seconds.
    present->currentTime = 1.0f;
    present->influence = influence;
    shakersRunning.emplace_back(key, present);
    // Started whenever none runs, not only when the map was empty: a routine stopped with shakes left (its
    // object went inactive) must not keep later shakes from starting.
    if (!isShaking() && isActiveAndEnabled()) m_routine = StartCoroutine(ShakeRoutine());
}

bool hv_CameraShaker::isShaking() const { return m_routine && world().scheduler().IsRunning(m_routine); }

engine::Routine hv_CameraShaker::ShakeRoutine() {
    while (!shakersRunning.empty()) {
        engine::Vector2 sum = engine::Vector2::zero();
        const float dt = engine::Time::deltaTime();
        for (size_t i = 0; i < shakersRunning.size(); ++i) {
            ShakerPresent& p = *shakersRunning[i].second;
            // Seconds the fade takes: a Duration of 2 with fadeInTime 0.25 gives 1.5, so a frame
            // of 0.015 s takes 0.01 off the strength. A result of zero or less ends the shake in
            // this pass instead of dividing by it.
            const float decay = p.Duration - p.fadeInTime * p.Duration;
            p.currentTime = decay > 0.0f ? p.currentTime - dt / decay : 0.0f;
            sum += Shake(p.amplitude * p.currentTime, p.frequency, p.octaves, p.persistance, p.lacunarity,
                         p.burstFrequency, p.burstContrast, p.influence);
            if (p.currentTime <= 0.0f) shakersRunning.erase(shakersRunning.begin() + static_cast<ptrdiff_t>(i));
        }
        // Added to the stored rest position, not the current one, so offsets do not pile up from
        // frame to frame.
        transform().setLocalPosition(OrigiPosition + engine::Vector3(sum.x, sum.y, 0.0f));
        co_await engine::NextFrame();
    }
    transform().setLocalPosition(OrigiPosition);
}

engine::Vector2 hv_CameraShaker::Shake(float amplitude, float frequency, int octaves, float persistance,
                                       float lacunarity, float burstFrequency, int burstContrast, float influence) {
    return ShakeAt(engine::Time::time(), amplitude, frequency, octaves, persistance, lacunarity, burstFrequency,
                   burstContrast, influence);
}

engine::Vector2 hv_CameraShaker::ShakeAt(double t, float amplitude, float frequency, int octaves, float persistance,
                                         float lacunarity, float burstFrequency, int burstContrast, float influence) {
    // Without an octave the weights would sum to zero and the division below would fail.
    if (octaves < 1) return engine::Vector2::zero();
    const float s = NoiseArgument(t, burstFrequency);
    // The power sharpens the envelope: noise of 0.5 with a contrast of 2 leaves 0.25, while values
    // near 1 barely change, so the shake comes in bursts.
    const float burst = std::pow(engine::Mathf::PerlinNoise(s, s), static_cast<float>(burstContrast));
    float w = 1.0f, x = 0.0f, y = 0.0f, weights = 0.0f;
    double f = frequency;
    for (int octave = 0; octave < octaves; ++octave) {
        const float u = NoiseArgument(t / 10.0, f);
        // Stretches noise of roughly 0..1 to roughly -1..1. The two lines run along different
        // noise axes, so x and y do not move in step.
        x += w * (2.0f * (engine::Mathf::PerlinNoise(u, 0.5f) + 0.0352f) - 1.0f);
        y += w * (2.0f * (engine::Mathf::PerlinNoise(0.5f, u) + 0.0345f) - 1.0f);
        weights += w;
        // The frequency can land on 1 on the way, as 0.5 with a lacunarity of 2 does at the second
        // octave; the divisor limit covers that.
        f *= lacunarity;
        w *= persistance;
    }
    // Dividing by the weights keeps the size independent of the octave count: two octaves at
    // persistance 0.5 weigh 1 + 0.5, so the sum is divided by 1.5.
    const float scale = amplitude * influence * burst / weights;
    return {scale * x, scale * y};
}

}  // namespace game
