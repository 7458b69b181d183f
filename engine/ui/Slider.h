#pragma once
#include "engine/ui/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

/// A value picked between a minimum and a maximum, optionally whole numbers only.
class Slider final : public Selectable {
public:
    float minValue() const { return m_min; }
    /// Re-clamps the value (notifying when it changes).
    void setMinValue(float value);
    float maxValue() const { return m_max; }
    /// Re-clamps the value (notifying when it changes).
    void setMaxValue(float value);
    bool wholeNumbers() const { return m_wholeNumbers; }
    /// Re-rounds the value (notifying when it changes).
    void setWholeNumbers(bool value);

    float value() const { return m_value; }
    /// Clamps to [min, max] (rounds in whole-number mode); onValueChanged fires once, and only when the
    /// stored value changed. Non-finite values are refused with a warning.
    void setValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    /// Where the value lies between min and max, 0..1 (0 when they are equal).
    float normalizedValue() const;
    void setNormalizedValue(float value);
    Event<float> onValueChanged;

    /// A user's drag to `value`: setValue when interactable; true when taken.
    bool SlideTo(float value);

private:
    void Set(float value, bool notify);
    float Constrain(float value) const;

    float m_min = 0.0f;
    float m_max = 1.0f;
    bool m_wholeNumbers = false;
    float m_value = 0.0f;
};

}  // namespace engine
