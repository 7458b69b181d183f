/*
 * Gives the position setters one shared path that ignores non-finite input, clamps, and notifies
 * only on a change.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/math/Mathf.h"

namespace engine {

void ScrollRect::SetPosition(Vector2 value) {
    if (!value.isFinite()) return;
    const Vector2 clamped(Mathf::Clamp01(value.x), Mathf::Clamp01(value.y));
    if (ExactlyEqual(clamped, m_position)) return;
    m_position = clamped;
    onValueChanged.Invoke(m_position);
}

}  // namespace engine
