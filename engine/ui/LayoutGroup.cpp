/*
 * Turns a group's padding, spacing and child sizes into positions for its children. Enabled groups
 * are registered with the UISystem; each ApplyLayout gathers the eligible children in sibling
 * order, works out a top-left offset and size for each, and hands them to Place, which overwrites
 * the child's anchors, size and position. No placement is remembered between passes.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace engine {

namespace {

std::vector<RectTransform*> LaidOutChildren(const Transform& parent) {
    std::vector<RectTransform*> out;
    for (int i = 0; i < parent.childCount(); ++i) {
        GameObject& child = parent.GetChild(i)->gameObject();
        if (!child.activeSelf() || child.isDestroying()) continue;
        if (auto* rect = child.GetComponent<RectTransform>()) out.push_back(rect);
    }
    return out;
}

}  // namespace

void LayoutGroup::OnEnable() { world().System<UISystem>().AddLayoutGroup(*this); }

void LayoutGroup::OnDisable() {
    if (UISystem* ui = world().FindSystem<UISystem>()) ui->RemoveLayoutGroup(*this);
}

void LayoutGroup::Place(RectTransform& child, Vector2 offset, Vector2 size) {
    const Vector2 pivot = child.pivot();
    child.SetAnchors(Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f));
    child.setSizeDelta(size);
    // The offset runs downwards but anchored positions run upwards, hence the minus. Offset (10,
    // 20), size (100, 50) and a centred pivot give (60, -45).
    child.setAnchoredPosition(Vector2(offset.x + size.x * pivot.x, -(offset.y + size.y * (1.0f - pivot.y))));
}

void HorizontalOrVerticalLayoutGroup::ApplyLayout() {
    const auto* self = GetComponent<RectTransform>();
    if (!self) return;
    const Vector2 area = self->rectSize();
    const RectOffset& pad = padding();
    const float crossFree = m_vertical ? area.x - pad.left - pad.right : area.y - pad.top - pad.bottom;
    float along = m_vertical ? pad.top : pad.left;
    for (RectTransform* child : LaidOutChildren(transform())) {
        Vector2 size = child->rectSize();
        // Padding wider than the group would make the free width negative, so it stops at 0.
        if (m_controlCross) (m_vertical ? size.x : size.y) = std::max(0.0f, crossFree);
        const Vector2 offset = m_vertical ? Vector2(pad.left, along) : Vector2(along, pad.top);
        Place(*child, offset, size);
        along += (m_vertical ? size.y : size.x) + m_spacing;
    }
}

void GridLayoutGroup::ApplyLayout() {
    const auto* self = GetComponent<RectTransform>();
    if (!self) return;
    const RectOffset& pad = padding();
    int columns = m_columns;
    if (columns == 0) {
        const float free = self->rectSize().x - pad.left - pad.right;
        const float step = m_cellSize.x + m_spacing.x;
        // The last column needs no gap after it, so one spacing is added to the free width: 320
        // free, cells of 100 and gaps of 10 give 330 / 110 = 3 columns.
        columns = step > 0.0f ? static_cast<int>((free + m_spacing.x) / step) : 1;
        // A group narrower than one cell would yield 0, and the remainder and division below need
        // at least 1.
        columns = std::max(columns, 1);
    }
    int index = 0;
    for (RectTransform* child : LaidOutChildren(transform())) {
        const int column = index % columns;
        const int row = index / columns;
        const Vector2 offset(pad.left + column * (m_cellSize.x + m_spacing.x),
                             pad.top + row * (m_cellSize.y + m_spacing.y));
        Place(*child, offset, m_cellSize);
        ++index;
    }
}

}  // namespace engine
