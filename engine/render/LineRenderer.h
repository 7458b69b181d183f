#pragma once
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Renderer.h"

namespace engine {

/// A polyline drawn as a camera-facing strip. Positions are world space when useWorldSpace (default),
/// else local to the transform. Width and colour run from the start value to the end value along it.
class LineRenderer : public Renderer {
public:
    int positionCount() const { return static_cast<int>(m_positions.size()); }
    /// Grows (new points at the origin) or shrinks the point list; negative counts become 0.
    void setPositionCount(int count);
    /// Sets one point; an index outside [0, positionCount) is refused with an error.
    void SetPosition(int index, const Vector3& position);
    /// The point, or zero (with an error) for an index out of range.
    Vector3 GetPosition(int index) const;
    void SetPositions(std::vector<Vector3> positions) { m_positions = std::move(positions); }
    const std::vector<Vector3>& positions() const { return m_positions; }
    /// A point in world space (transformed when the line is local).
    Vector3 GetWorldPosition(int index) const;

    bool useWorldSpace() const { return m_useWorldSpace; }
    void setUseWorldSpace(bool value) { m_useWorldSpace = value; }
    /// Joins the last point back to the first.
    bool loop() const { return m_loop; }
    void setLoop(bool value) { m_loop = value; }
    float startWidth() const { return m_startWidth; }
    void setStartWidth(float metres) { m_startWidth = metres; }
    float endWidth() const { return m_endWidth; }
    void setEndWidth(float metres) { m_endWidth = metres; }
    float widthMultiplier() const { return m_widthMultiplier; }
    void setWidthMultiplier(float value) { m_widthMultiplier = value; }
    /// Width at fraction t (0 start, 1 end) of the line, in metres.
    float WidthAt(float t) const;
    const Color& startColor() const { return m_startColor; }
    void setStartColor(const Color& color) { m_startColor = color; }
    const Color& endColor() const { return m_endColor; }
    void setEndColor(const Color& color) { m_endColor = color; }
    Color ColorAt(float t) const { return Color::Lerp(m_startColor, m_endColor, t); }

    Bounds bounds() const override;

private:
    std::vector<Vector3> m_positions{Vector3::zero(), Vector3::forward()};
    bool m_useWorldSpace = true;
    bool m_loop = false;
    float m_startWidth = 1.0f;
    float m_endWidth = 1.0f;
    float m_widthMultiplier = 1.0f;
    Color m_startColor = Color::white();
    Color m_endColor = Color::white();
};

}  // namespace engine
