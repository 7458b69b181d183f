#pragma once
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/Event.h"
#include "engine/ui/RectTransform.h"

namespace engine {

/// A scrolled view over a larger content element. Holds the scroll position; the drawing backend scrolls
/// the content by it (and writes back what the user scrolled).
class ScrollRect final : public Behaviour {
public:
    RectTransform* content() const { return m_content.get(); }
    void setContent(RectTransform* value) { m_content = value; }
    bool horizontal() const { return m_horizontal; }
    void setHorizontal(bool value) { m_horizontal = value; }
    bool vertical() const { return m_vertical; }
    void setVertical(bool value) { m_vertical = value; }

    /// 0 = bottom, 1 = top.
    float verticalNormalizedPosition() const { return m_position.y; }
    void setVerticalNormalizedPosition(float value) { SetPosition({m_position.x, value}); }
    /// 0 = left, 1 = right.
    float horizontalNormalizedPosition() const { return m_position.x; }
    void setHorizontalNormalizedPosition(float value) { SetPosition({value, m_position.y}); }
    Vector2 normalizedPosition() const { return m_position; }
    /// Clamps each axis to 0..1; onValueChanged fires when the position changed.
    void setNormalizedPosition(Vector2 value) { SetPosition(value); }
    Event<Vector2> onValueChanged;

private:
    void SetPosition(Vector2 value);

    Ref<RectTransform> m_content;
    bool m_horizontal = false;
    bool m_vertical = true;
    Vector2 m_position{0.0f, 1.0f};
};

}  // namespace engine
