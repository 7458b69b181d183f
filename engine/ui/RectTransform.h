#pragma once
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIRect.h"

namespace engine {

class Canvas;

/// The rectangle of an interface element, placed relative to its parent element's rectangle. Lives next to
/// the object's Transform; the Transform's position, rotation and scale are not used by the interface.
///
/// The anchors are fractions of the parent rectangle (0,0 bottom-left, 1,1 top-right). The element's size
/// is the anchors' span plus `sizeDelta`; its pivot (a fraction of its own size) sits at the anchor
/// reference point plus `anchoredPosition`. Sizes and positions are in canvas units: screen pixels divided
/// by the root canvas's scale factor.
class RectTransform final : public Component {
public:
    const Vector2& anchorMin() const { return m_anchorMin; }
    void setAnchorMin(Vector2 value) { m_anchorMin = value; }
    const Vector2& anchorMax() const { return m_anchorMax; }
    void setAnchorMax(Vector2 value) { m_anchorMax = value; }
    /// Both anchors at once.
    void SetAnchors(Vector2 min, Vector2 max) {
        m_anchorMin = min;
        m_anchorMax = max;
    }
    const Vector2& pivot() const { return m_pivot; }
    void setPivot(Vector2 value) { m_pivot = value; }
    /// Canvas units from the anchor reference point to the pivot.
    const Vector2& anchoredPosition() const { return m_anchoredPosition; }
    void setAnchoredPosition(Vector2 value) { m_anchoredPosition = value; }
    /// Canvas units added to the anchors' span.
    const Vector2& sizeDelta() const { return m_sizeDelta; }
    void setSizeDelta(Vector2 value) { m_sizeDelta = value; }

    /// Fills the parent: anchors (0,0)-(1,1), no offset, no extra size.
    void Stretch();

    /// The element's rectangle in screen pixels (origin bottom-left), from the parent chain up to the root
    /// canvas, whose rectangle is the whole screen (Screen). Without a canvas above, the screen at scale 1.
    UIRect GetWorldRect() const;
    /// The element's size in canvas units.
    Vector2 rectSize() const;
    /// Screen pixels per canvas unit for this element (the root canvas's scale factor).
    float pixelScale() const;

    /// The nearest element above this one (the parent chain's first RectTransform), or null.
    RectTransform* parentRect() const;
    /// The nearest canvas on this object or above it.
    Canvas* canvas() const;

private:
    struct Frame {
        UIRect rect;  // pixels
        float scale;  // pixels per canvas unit
    };
    Frame ComputeFrame() const;

    Vector2 m_anchorMin{0.5f, 0.5f};
    Vector2 m_anchorMax{0.5f, 0.5f};
    Vector2 m_pivot{0.5f, 0.5f};
    Vector2 m_anchoredPosition{0.0f, 0.0f};
    Vector2 m_sizeDelta{100.0f, 100.0f};
};

}  // namespace engine
