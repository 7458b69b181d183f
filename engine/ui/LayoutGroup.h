#pragma once
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class RectTransform;

/// Space kept free inside a layout group's rectangle, in canvas units.
struct RectOffset {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
};

/// Places the active children of its object (those with a RectTransform) inside the object's rectangle.
/// Children are anchored to the group's top-left corner; their own pivots are respected. The UISystem runs
/// every enabled group before drawing (outer groups first); ApplyLayout runs one at once.
class LayoutGroup : public Behaviour {
public:
    const RectOffset& padding() const { return m_padding; }
    void setPadding(const RectOffset& value) { m_padding = value; }

    virtual void ApplyLayout() = 0;

protected:
    void OnEnable() override;
    void OnDisable() override;
    /// Places `child` with its top-left corner at `offset` (units right and down from the group's
    /// top-left corner) and the given size.
    static void Place(RectTransform& child, Vector2 offset, Vector2 size);

private:
    RectOffset m_padding;
};

/// Stacks children along one axis with `spacing` between them. Along the stacking axis each child keeps
/// its size; across it the child is stretched to the free width (or height) when `childControlsCrossSize`.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const { return m_spacing; }
    void setSpacing(float value) { m_spacing = value; }
    bool childControlsCrossSize() const { return m_controlCross; }
    void setChildControlsCrossSize(bool value) { m_controlCross = value; }
    void ApplyLayout() override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : m_vertical(vertical) {}

private:
    bool m_vertical;
    float m_spacing = 0.0f;
    bool m_controlCross = true;
};

/// Top to bottom.
class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

/// Left to right.
class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

/// Cells of one size, filled row by row from the top-left; `constraintCount` columns, or as many as fit
/// the width when it is 0.
class GridLayoutGroup final : public LayoutGroup {
public:
    const Vector2& cellSize() const { return m_cellSize; }
    void setCellSize(Vector2 value) { m_cellSize = value; }
    const Vector2& spacing() const { return m_spacing; }
    void setSpacing(Vector2 value) { m_spacing = value; }
    int constraintCount() const { return m_columns; }
    void setConstraintCount(int value) { m_columns = value < 0 ? 0 : value; }
    void ApplyLayout() override;

private:
    Vector2 m_cellSize{100.0f, 100.0f};
    Vector2 m_spacing{0.0f, 0.0f};
    int m_columns = 0;
};

}  // namespace engine
