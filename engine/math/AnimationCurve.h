#pragma once
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace engine {

/// One key of an AnimationCurve. Tangents are slopes (value units per time unit); an infinite tangent makes
/// the segment on that side a step that holds the left key's value.
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;

    constexpr Keyframe() = default;
    constexpr Keyframe(float time_, float value_) : time(time_), value(value_) {}
    constexpr Keyframe(float time_, float value_, float inTangent_, float outTangent_)
            : time(time_), value(value_), inTangent(inTangent_), outTangent(outTangent_) {}
};

/// A curve through keys sorted by time, cubic Hermite between neighbours, held constant before the first
/// and after the last key. An empty curve evaluates to 0.
class AnimationCurve {
public:
    AnimationCurve() = default;
    /// Keys in any order; a key at the time of an earlier one is dropped.
    AnimationCurve(std::initializer_list<Keyframe> keys);
    explicit AnimationCurve(const std::vector<Keyframe>& keys);

    /// Straight line from (timeStart, valueStart) to (timeEnd, valueEnd).
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    /// Flat value between the two times.
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);
    /// S-curve with flat ends from (timeStart, valueStart) to (timeEnd, valueEnd).
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

    /// Value at time t (clamped to the key range).
    float Evaluate(float t) const;

    /// Inserts a key whose tangents follow the line through its neighbours; returns its index, or -1 when a key
    /// already exists at that time.
    int AddKey(float time, float value);
    /// Inserts the key as given; returns its index, or -1 when a key already exists at that time.
    int AddKey(const Keyframe& key);
    /// Replaces key index by key (re-sorting); returns the new index, or -1 (and no change) when index is
    /// out of range or another key has that time.
    int MoveKey(int index, const Keyframe& key);
    void RemoveKey(int index);
    void ClearKeys() { m_keys.clear(); }

    const std::vector<Keyframe>& keys() const { return m_keys; }
    /// Replaces all keys (sorted; duplicates by time dropped).
    void setKeys(const std::vector<Keyframe>& keys);
    /// Number of keys.
    int length() const { return static_cast<int>(m_keys.size()); }
    const Keyframe& operator[](int index) const { return m_keys[static_cast<size_t>(index)]; }

private:
    std::vector<Keyframe> m_keys;
};

}  // namespace engine
