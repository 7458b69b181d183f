/*
 * Stores a line's points and works out where they lie, how wide the line is and which box encloses
 * it. SetPosition changes only points that already exist, so setPositionCount or SetPositions has
 * to make room first. Indexed reads go through the range check in GetPosition; GetWorldPosition
 * builds on it, and bounds builds on that.
 */
#include "engine/render/LineRenderer.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/scene/Transform.h"

namespace engine {

void LineRenderer::setPositionCount(int count) { m_positions.resize(static_cast<size_t>(std::max(count, 0))); }

void LineRenderer::SetPosition(int index, const Vector3& position) {
    if (index < 0 || index >= positionCount()) {
        Debug::LogErrorFormat("LineRenderer '{}': SetPosition index {} out of bounds (positionCount {})", name(), index,
                              positionCount());
        return;
    }
    m_positions[static_cast<size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) {
        Debug::LogErrorFormat("LineRenderer '{}': GetPosition index {} out of bounds (positionCount {})", name(), index,
                              positionCount());
        return Vector3::zero();
    }
    return m_positions[static_cast<size_t>(index)];
}

Vector3 LineRenderer::GetWorldPosition(int index) const {
    const Vector3 p = GetPosition(index);
    return m_useWorldSpace ? p : transform().TransformPoint(p);
}

// With start 1, end 3 and multiplier 2, the width at t = 0.5 is 2 * 2 = 4.
float LineRenderer::WidthAt(float t) const { return Mathf::Lerp(m_startWidth, m_endWidth, t) * m_widthMultiplier; }

Bounds LineRenderer::bounds() const {
    // Without points there is no index 0 to start the box from, so the transform's position stands
    // in.
    if (m_positions.empty()) return Bounds(transform().position(), Vector3::zero());
    Bounds out(GetWorldPosition(0), Vector3::zero());
    for (int i = 1; i < positionCount(); ++i) out.Encapsulate(GetWorldPosition(i));
    out.Expand(std::max(m_startWidth, m_endWidth) * m_widthMultiplier);
    return out;
}

}  // namespace engine
