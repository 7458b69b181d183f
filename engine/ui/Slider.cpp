/*
 * Keeps the stored value inside the range: changes of value, bounds or whole-number mode end in
 * Set, which constrains the value, stores it and notifies only if it differs. The bounds may be
 * given in either order.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/math/Mathf.h"

namespace engine {

float Slider::Constrain(float value) const {
    const float lo = Mathf::Min(m_min, m_max);
    const float hi = Mathf::Max(m_min, m_max);
    float v = Mathf::Clamp(value, lo, hi);
    // Rounding can step outside fractional bounds: with 0.4 to 2.6, a value of 2.6 rounds to 3 and
    // is clamped back to 2.
    if (m_wholeNumbers) v = Mathf::Clamp(Mathf::Round(v), std::ceil(lo), std::floor(hi));
    return v;
}

void Slider::Set(float value, bool notify) {
    if (!std::isfinite(value)) {
        Debug::LogWarningFormat("Slider '{}': value {} refused", name(), value);
        return;
    }
    const float v = Constrain(value);
    if (v == m_value) return;
    // Stored before the event fires, so handlers that read the slider see the new value.
    m_value = v;
    if (notify) onValueChanged.Invoke(m_value);
}

void Slider::setMinValue(float value) {
    if (!std::isfinite(value)) return;
    m_min = value;
    Set(m_value, true);
}

void Slider::setMaxValue(float value) {
    if (!std::isfinite(value)) return;
    m_max = value;
    Set(m_value, true);
}

void Slider::setWholeNumbers(bool value) {
    m_wholeNumbers = value;
    Set(m_value, true);
}

float Slider::normalizedValue() const {
    if (m_min == m_max) return 0.0f;
    return Mathf::InverseLerp(m_min, m_max, m_value);
}

void Slider::setNormalizedValue(float value) {
    if (!std::isfinite(value)) return;
    setValue(Mathf::Lerp(m_min, m_max, value));
}

bool Slider::SlideTo(float value) {
    if (!IsInteractable()) return false;
    setValue(value);
    return true;
}

}  // namespace engine
