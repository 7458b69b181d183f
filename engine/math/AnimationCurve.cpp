/*
 * Stores keyframes sorted by time and evaluates the cubic Hermite curve through them.
 * Construction, replacement and moving of keys all go through AddKey, which finds the sorted place
 * and refuses a time already taken. Evaluate relies on that order for its binary search and on
 * distinct times for its division.
 */
#include "engine/math/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

bool ByTime(const Keyframe& k, float t) { return k.time < t; }

}  // namespace

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) {
    for (const Keyframe& k : keys) AddKey(k);
}

AnimationCurve::AnimationCurve(const std::vector<Keyframe>& keys) { setKeys(keys); }

void AnimationCurve::setKeys(const std::vector<Keyframe>& keys) {
    m_keys.clear();
    for (const Keyframe& k : keys) AddKey(k);
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    const float dt = timeEnd - timeStart;
    // Equal times would divide by zero; the slope is then 0 and AddKey drops the second key. From
    // (0, 0) to (2, 10) the slope is 5.
    const float slope = dt != 0.0f ? (valueEnd - valueStart) / dt : 0.0f;
    return {Keyframe(timeStart, valueStart, 0.0f, slope), Keyframe(timeEnd, valueEnd, slope, 0.0f)};
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
    return {Keyframe(timeStart, value, 0.0f, 0.0f), Keyframe(timeEnd, value, 0.0f, 0.0f)};
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    return {Keyframe(timeStart, valueStart, 0.0f, 0.0f), Keyframe(timeEnd, valueEnd, 0.0f, 0.0f)};
}

float AnimationCurve::Evaluate(float t) const {
    if (m_keys.empty()) return 0.0f;
    const Keyframe& first = m_keys.front();
    const Keyframe& last = m_keys.back();
    if (!(t > first.time)) return first.value;  // also NaN
    // With both ends handled, the search below finds a key that has another before it, so `it - 1`
    // is valid.
    if (t >= last.time) return last.value;

    // First key with time > t; t lies in [k0.time, k1.time).
    const auto it = std::upper_bound(m_keys.begin(), m_keys.end(), t,
                                     [](float value, const Keyframe& k) { return value < k.time; });
    const Keyframe& k1 = *it;
    const Keyframe& k0 = *(it - 1);
    const float dt = k1.time - k0.time;
    // Must precede the formula, where an infinite tangent would yield infinity or NaN.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;

    const float s = (t - k0.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    // Tangents are per time unit, hence the factor dt below. For the line from (0, 0) to (2, 10)
    // at t = 1, s is 0.5 and the sum is 0 + 0.125*2*5 + 0.5*10 - 0.125*2*5 = 5.
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

int AnimationCurve::AddKey(const Keyframe& key) {
    const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key.time, ByTime);
    if (it != m_keys.end() && it->time == key.time) return -1;
    const auto inserted = m_keys.insert(it, key);
    return static_cast<int>(inserted - m_keys.begin());
}

int AnimationCurve::AddKey(float time, float value) {
    Keyframe key(time, value);
    const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), time, ByTime);
    const bool hasNext = it != m_keys.end();
    const bool hasPrev = it != m_keys.begin();
    if (hasNext && it->time == time) return -1;
    float slope = 0.0f;
    // Between two keys the slope is that of the line joining them, whatever the new value: between
    // (0, 0) and (4, 8) it is 2. The neighbours' own tangents stay as they are.
    if (hasPrev && hasNext) {
        const Keyframe& prev = *(it - 1);
        slope = (it->value - prev.value) / (it->time - prev.time);
    } else if (hasPrev) {
        const Keyframe& prev = *(it - 1);
        slope = (value - prev.value) / (time - prev.time);
    } else if (hasNext) {
        slope = (it->value - value) / (it->time - time);
    }
    key.inTangent = slope;
    key.outTangent = slope;
    return AddKey(key);
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
    if (index < 0 || index >= length()) return -1;
    // Checked before the erase, so a refused move leaves the curve intact. The key itself is
    // skipped and may keep its time.
    for (int i = 0; i < length(); ++i)
        if (i != index && m_keys[static_cast<size_t>(i)].time == key.time) return -1;
    m_keys.erase(m_keys.begin() + index);
    return AddKey(key);
}

void AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= length()) return;
    m_keys.erase(m_keys.begin() + index);
}

}  // namespace engine
